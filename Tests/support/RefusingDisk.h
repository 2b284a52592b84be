#pragma once
// Plays, for the scope, a file system that cannot rename without replacing (FAT and exFAT
// through FUSE): the no-replace flag gives EINVAL and a hard link EPERM. With `renames`
// off, a plain rename is refused too, so every move fails.

#include "platform/FileOps.h"

#include <cerrno>
#include <sys/stat.h>

namespace sorv::test {

class RefusingDisk {
  public:
    explicit RefusingDisk(bool renames = true) : m_saved(FileOps::calls()) {
        s_renames = renames;
        FileOps::calls() = {refuse<EINVAL>, refuse<EPERM>, plain};
    }
    ~RefusingDisk() { FileOps::calls() = m_saved; }
    RefusingDisk(const RefusingDisk&) = delete;
    RefusingDisk& operator=(const RefusingDisk&) = delete;

  private:
    template <int E> static int refuse(const char*, const char*) {
        errno = E;
        return -1;
    }
    // A rename that will not replace a folder, as some of these disks answer.
    static int plain(const char* from, const char* to) {
        struct stat st {};
        if (!s_renames) return refuse<EPERM>(from, to);
        if (::lstat(to, &st) == 0 && S_ISDIR(st.st_mode)) return refuse<EEXIST>(from, to);
        return ::rename(from, to);
    }

    FileOps::Calls m_saved;
    static inline bool s_renames = true;
};

} // namespace sorv::test
