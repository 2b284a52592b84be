#pragma once
// Shared helpers for the tests: temporary folders, scoped environment variables, files,
// and running real programs.

#include <optional>
#include <string>
#include <vector>

namespace sorv::test {

/// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when destroyed.
class TempDir {
  public:
    explicit TempDir(const std::string& base = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& rel) const { return m_path + "/" + rel; }

  private:
    std::string m_path;
};

/// Sets (or with nullopt unsets) an environment variable for the scope, then restores it.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};

/// Writes a file, creating its parent folders.
void writeFile(const std::string& path, const std::string& content = {});
std::string readFile(const std::string& path);
bool exists(const std::string& path); // lstat: a dangling link exists
void makeDirs(const std::string& path);
/// The names in a folder, sorted, without "." and ".."; empty when it cannot be opened.
std::vector<std::string> namesIn(const std::string& folder);
/// Removes a tree (links are removed, never followed).
void removeTree(const std::string& path);

struct ProcessResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

/// Runs a program with arguments, optional extra environment ("NAME=value") and standard
/// input text; waits for it and captures both outputs.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {}, const std::string& input = {});

/// Path of a helper program built from Tests/helpers/NAME.cpp.
std::string helperPath(const std::string& name);
/// Path of the built command-line tool.
std::string cliPath();

/// A small file system made in an image file and mounted through a loop device, for the
/// tests of disks unlike the one the tests run on; unmounted and removed when destroyed.
/// Needs root and loop devices: `mounted()` is false (with `why()`) where it cannot be had.
class LoopMount {
  public:
    /// `mkfs` is the program and its options; the image's path is added last. With
    /// `fuseDriver` (such as "/sbin/mount.exfat-fuse"), the image is mounted through that
    /// program on a loop device instead of by the kernel's own driver.
    LoopMount(const std::vector<std::string>& mkfs, int megabytes, const std::string& fuseDriver = {});
    ~LoopMount();
    /// Unmounts and mounts again, as after a restart: a FUSE driver then numbers the items
    /// afresh. False (with `why()`) when the mount cannot be had again.
    bool remount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;
    bool mounted() const { return m_mounted; }
    const std::string& why() const { return m_why; }
    const std::string& path() const { return m_point; }
    std::string operator/(const std::string& rel) const { return m_point + "/" + rel; }

  private:
    bool mount();
    TempDir m_dir;
    std::string m_point;
    std::string m_fuseDriver;
    std::string m_loopDevice; // attached for a FUSE driver
    bool m_mounted = false;
    std::string m_why;
};

/// True when the two paths lie on different file systems (for cross-volume tests).
bool onDifferentDevices(const std::string& a, const std::string& b);

} // namespace sorv::test
