/*
 * Decides whether a folder counts as one indivisible item, by looking its extension up in fixed
 * sets. `isPackage` takes the extension from the path, confirms on disk that the item is a folder
 * and hands the lower-cased extension to `isPackageExtension`, which consults a short local list
 * and then the two exported sets.
 */
#include "platform/Packages.h"

#include "values/PathText.h"
#include "values/TextKey.h"

#include <sys/stat.h>

namespace sorv::Packages {

const std::unordered_set<std::string>& packageExtensions() {
    static const std::unordered_set<std::string> s = {
        "app",         "framework",   "bundle",          "plugin",     "kext",      "xpc",  "appex",
        "qlgenerator", "mdimporter",  "prefpane",        "saver",      "component", "vst",  "vst3",
        "au",          "dext",        "systemextension", "driver",     "lproj",     "nib",  "storyboardc",
        "xcodeproj",   "xcworkspace", "xcarchive",       "playground", "docset",    "wdgt", "workflow",
        "action"};
    return s;
}

const std::unordered_set<std::string>& libraryPackages() {
    static const std::unordered_set<std::string> s = {"photoslibrary", "photolibrary", "migratedphotolibrary",
                                                      "aplibrary",     "musiclibrary", "tvlibrary",
                                                      "imovielibrary", "fcpbundle",    "theater",
                                                      "logicx",        "band",         "lrcat",
                                                      "lrdata",        "vmwarevm",     "pvm",
                                                      "utm",           "sparsebundle"};
    return s;
}

bool isPackageExtension(std::string_view lowerExt) {
    if (lowerExt.empty()) return false;
    // These four are in neither exported set, so code that looks only at the sets does not see
    // them.
    static constexpr std::string_view kDocumentPackages[] = {"rtfd", "pages", "numbers", "key"};
    for (auto e : kDocumentPackages)
        if (e == lowerExt) return true;
    const std::string ext(lowerExt);
    return packageExtensions().count(ext) > 0 || libraryPackages().count(ext) > 0;
}

bool isPackage(const std::string& path) {
    // The extension is tested first, so a path without one costs no disk access.
    const std::string ext = path::pathExtension(path);
    if (ext.empty()) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // The sets hold lower-case entries and compare exactly, so "Old.APP" matches only once it is
    // lowered to "app".
    return isPackageExtension(TextKey::lower(ext));
}

} // namespace sorv::Packages
