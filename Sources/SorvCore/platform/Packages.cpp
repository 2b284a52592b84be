#include "platform/Packages.h"

#include "Guard.h"
#include "PathText.h"
#include "Safety.h"
#include "TextKey.h"

#include <sys/stat.h>

namespace sorv::Packages {

bool isPackageExtension(std::string_view lowerExt) {
    if (lowerExt.empty()) return false;
    static constexpr std::string_view kDocumentPackages[] = {"rtfd", "pages", "numbers", "key"};
    for (auto e : kDocumentPackages)
        if (e == lowerExt) return true;
    const std::string ext(lowerExt);
    return Guard::packageExtensions().count(ext) > 0 || Safety::libraryPackages().count(ext) > 0;
}

bool isPackage(const std::string& path) {
    const std::string ext = path::pathExtension(path);
    if (ext.empty()) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return isPackageExtension(TextKey::lower(ext));
}

} // namespace sorv::Packages
