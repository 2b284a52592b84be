// Floors for the command-line benchmark (bench/cli.sh): the least work a preview, a tidy and
// an undo of a flat folder must do, written as plain system calls, plus the folder generator.
//
//   CliFloor make DIR COUNT   creates COUNT small files of mixed kinds, added a week ago
//   CliFloor list DIR         lists DIR and reads each entry's status and tags (preview floor)
//   CliFloor move DIR         moves each file into a subfolder per extension (tidy floor)
//   CliFloor back DIR         moves them back and removes the subfolders (undo floor)

#include "platform/FileDates.h"
#include "values/DateTime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
    }
    closedir(d);
    return out;
}

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "none" : name.substr(dot + 1);
}

int make(const std::string& dir, int count) {
    static const char* kExtensions[] = {"jpg", "png", "pdf", "docx", "zip",
                                        "mp3", "mov", "txt", "py",   "xlsx"};
    mkdir(dir.c_str(), 0755);
    const sorv::DateTime weekAgo = sorv::DateTime::now().adding(-7 * 86400.0);
    for (int i = 0; i < count; ++i) {
        const std::string path = dir + "/file " + std::to_string(i) + "." + kExtensions[i % 10];
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return 1;
        if (write(fd, "sample\n", 7) != 7) return 1;
        close(fd);
        (void)sorv::FileDates::setAdded(path, weekAgo);
    }
    return 0;
}

int list(const std::string& dir) {
    long total = 0;
    for (const auto& name : names(dir)) {
        const std::string path = dir + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) total += st.st_size;
        char buf[256];
        (void)lgetxattr(path.c_str(), "user.xdg.tags", buf, sizeof buf);
        (void)lgetxattr(path.c_str(), "user.sorvane.added", buf, sizeof buf);
    }
    std::printf("%ld\n", total);
    return 0;
}

int move(const std::string& dir) {
    std::set<std::string> made;
    for (const auto& name : names(dir)) {
        const std::string from = dir + "/" + name;
        struct stat st {};
        if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::string folder = dir + "/" + extensionOf(name);
        if (made.insert(folder).second) mkdir(folder.c_str(), 0755);
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, (folder + "/" + name).c_str(), RENAME_NOREPLACE) != 0)
            return 1;
    }
    return 0;
}

int back(const std::string& dir) {
    for (const auto& folderName : names(dir)) {
        const std::string folder = dir + "/" + folderName;
        struct stat st {};
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        for (const auto& name : names(folder)) {
            if (renameat2(AT_FDCWD, (folder + "/" + name).c_str(), AT_FDCWD, (dir + "/" + name).c_str(),
                          RENAME_NOREPLACE) != 0)
                return 1;
        }
        rmdir(folder.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) return make(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return list(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "move") == 0) return move(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "back") == 0) return back(argv[2]);
    std::fputs("usage: CliFloor make DIR COUNT | list DIR | move DIR | back DIR\n", stderr);
    return 64;
}
