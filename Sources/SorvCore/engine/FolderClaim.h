#pragma once
// Folder claims: no two runs (tidy or undo) work on one folder at the same time, whether
// they come from this process or another one (the app and the command-line tool, or two
// command-line runs).
//
// Inside a process a claim is an entry in a set of busy keys. Between processes it is an
// exclusive, non-blocking `flock` on a lock file in the data folder's "locks" subfolder,
// one file per folder that has ever been claimed:
//
//   name     lower-case hex SHA-256 of the UTF-8 claim key lower-cased, then ".lock"
//   content  none; the file is never written
//   open     O_RDWR | O_CREAT | O_CLOEXEC, mode 0600 when created
//   lifetime the lock lasts from a successful claim until the release closes the
//            descriptor; the file itself is never deleted (deleting it would let a second
//            process lock a fresh file of the same name while the first still holds the old)
//
// Because the file name comes from the lower-cased key, two spellings of one folder that
// differ only in letter case share one lock between processes. Inside the process the
// exact key text counts. When the lock file cannot be opened (no "locks" folder, no
// permission) a claim still keeps runs of this process apart, but not runs of two processes.
// The operating system drops the locks of a process that ends, however it ends.
//
// Thread safety: every member may be called from any thread; the mutex is held only while
// claiming and releasing, never across a run.

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace sorv {

class FolderClaim;

/// The claims of one process on the folders of one data folder.
class FolderClaims {
  public:
    /// `lockFolder` is the "locks" folder; it is not created here.
    explicit FolderClaims(std::string lockFolder);
    /// Closes any descriptor still held. Claims should all have been released by then.
    ~FolderClaims();
    FolderClaims(const FolderClaims&) = delete;
    FolderClaims& operator=(const FolderClaims&) = delete;

    /// Takes the claim of `key`; absent when this process already holds it or another
    /// process holds its lock file. The claim lasts as long as the returned guard.
    [[nodiscard]] std::optional<FolderClaim> claim(const std::string& key);

    /// Whether this process holds the claim of `key` (locks of other processes are not seen).
    bool isClaimed(const std::string& key) const;

    const std::string& lockFolder() const { return m_lockFolder; }

    /// The lock file's name for a claim key: SHA-256 of the lower-cased key, then ".lock".
    static std::string lockFileName(std::string_view key);

  private:
    friend class FolderClaim;
    void release(const std::string& key);

    mutable std::mutex m_lock;
    std::set<std::string> m_busy;
    std::map<std::string, int> m_lockFiles;
    std::string m_lockFolder;
};

/// One held claim; releasing it (on destruction, on every way out) frees the folder. A guard
/// must not outlive the `FolderClaims` that issued it.
class FolderClaim {
  public:
    FolderClaim(FolderClaim&& other) noexcept;
    FolderClaim& operator=(FolderClaim&& other) noexcept;
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;
    ~FolderClaim();

    const std::string& key() const { return m_key; }
    /// Releases now instead of at destruction; a second call does nothing.
    void release();

  private:
    friend class FolderClaims;
    FolderClaim(FolderClaims& owner, std::string key) : m_owner(&owner), m_key(std::move(key)) {}

    FolderClaims* m_owner;
    std::string m_key;
};

} // namespace sorv
