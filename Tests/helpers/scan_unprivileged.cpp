// Scans a folder as a user without special file rights, for tests of permission failures:
// root reads every folder whatever its mode bits, so a root test process cannot see them.
// Usage: scan_unprivileged FOLDER [recursive]
// Prints "ERROR <message>" when the scan throws, else one "SKIP <reason>|<path>" line per
// skipped item and one "ITEM <path>" line per item.

#include "engine/Scanner.h"
#include "model/IgnoreList.h"
#include "model/Profile.h"

#include <grp.h>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (geteuid() == 0) {
        const gid_t nobodyGroup = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobodyGroup) != 0 || setuid(65534) != 0) {
            std::cerr << "cannot drop privileges\n";
            return 3;
        }
    }
    sorv::Profile profile;
    profile.sourcePath = argv[1];
    profile.options.includeSubfolders = argc > 2 && std::string(argv[2]) == "recursive";
    try {
        const auto result = sorv::Scanner::scan(profile, sorv::IgnoreList({}));
        for (const auto& s : result.skipped)
            std::cout << "SKIP " << s.reason << "|" << s.url << "\n";
        for (const auto& item : result.items)
            std::cout << "ITEM " << item.url << "\n";
    } catch (const std::exception& e) {
        std::cout << "ERROR " << e.what() << "\n";
    }
    return 0;
}
