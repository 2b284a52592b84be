/*
 * Grants at most one claim per key by pairing a set of busy keys with a file lock, and ties both
 * to a movable guard whose destruction gives them back.
 */
#include "engine/FolderClaim.h"

#include "platform/Hashing.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace sorv {

FolderClaims::FolderClaims(std::string lockFolder) : m_lockFolder(std::move(lockFolder)) {}

FolderClaims::~FolderClaims() {
    for (const auto& [key, fd] : m_lockFiles)
        ::close(fd);
}

std::string FolderClaims::lockFileName(std::string_view key) {
    return Hashing::sha256Text(TextKey::lower(key)) + ".lock";
}

std::optional<FolderClaim> FolderClaims::claim(const std::string& key) {
    std::lock_guard guard(m_lock);
    if (m_busy.count(key)) return std::nullopt;

    const std::string file = path::appending(m_lockFolder, lockFileName(key));
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Without a lock file the claim still keeps this process's runs apart.
        m_busy.insert(key);
        return FolderClaim(*this, key);
    }
    // Only an interrupted call is retried; any other failure, a held lock included, refuses the
    // claim. With "/a/Docs" claimed, "/a/docs" passes the busy check but opens the same lock file
    // anew, so it is refused here even within one process.
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return std::nullopt;
    }
    m_lockFiles[key] = fd;
    m_busy.insert(key);
    return FolderClaim(*this, key);
}

bool FolderClaims::isClaimed(const std::string& key) const {
    std::lock_guard guard(m_lock);
    return m_busy.count(key) > 0;
}

void FolderClaims::release(const std::string& key) {
    // Held across both steps, so no claim can find the key free while its descriptor still holds
    // the lock.
    std::lock_guard guard(m_lock);
    m_busy.erase(key);
    if (auto it = m_lockFiles.find(key); it != m_lockFiles.end()) {
        ::close(it->second); // closing drops the file lock
        m_lockFiles.erase(it);
    }
}

// The emptied owner keeps the moved-from guard's destructor from releasing the claim.
FolderClaim::FolderClaim(FolderClaim&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_key(std::move(other.m_key)) {}

FolderClaim& FolderClaim::operator=(FolderClaim&& other) noexcept {
    if (this != &other) {
        // The claim held so far must go first, or its key would stay busy.
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_key = std::move(other.m_key);
    }
    return *this;
}

FolderClaim::~FolderClaim() {
    release();
}

void FolderClaim::release() {
    if (m_owner) std::exchange(m_owner, nullptr)->release(m_key);
}

} // namespace sorv
