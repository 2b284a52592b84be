#pragma once
// What the command-line tests share: a temporary home and data folder, the real binary run
// with them (and a pinned locale and time zone), and folder setups stored beforehand.
// Header-only so each command-line test program can use it.

#include "Terminal.h"
#include "TestSupport.h"
#include "journal/Store.h"
#include "model/BuiltInRules.h"
#include "model/IgnoreList.h"
#include "model/Plan.h"
#include "values/PathText.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace sorv::test {

class CliFixture : public ::testing::Test {
  protected:
    CliFixture() { makeDirs(home()); }

    std::string home() const { return m_dir / "home"; }
    std::string data() const { return m_dir / "data"; }
    std::string inHome(const std::string& rel) const { return home() + "/" + rel; }

    std::vector<std::string> environment() const {
        return {"HOME=" + home(),
                "XDG_DATA_HOME=" + home() + "/.local/share",
                "XDG_CONFIG_HOME=" + home() + "/.config",
                "SORVANE_FILES_DATA=" + data(),
                "LC_ALL=" + m_locale,
                "TZ=UTC"};
    }

    ProcessResult cli(const std::vector<std::string>& args, const std::string& input = {}) const {
        return runProcess(cliPath(), args, environment(), input);
    }

    /// The binary run from `folder` as its current directory.
    ProcessResult cliIn(const std::string& folder, const std::vector<std::string>& args) const {
        std::vector<std::string> shellArgs{"-c", "cd \"$0\" && exec \"$@\"", folder, cliPath()};
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        return runProcess("/bin/sh", shellArgs, environment());
    }

    TerminalResult cliOnTerminal(const std::vector<std::string>& args, const std::string& typed,
                                 TerminalStreams streams = {}, const std::string& waitFor = {}) const {
        return runInTerminal(cliPath(), args, environment(), typed, streams, waitFor);
    }

    /// A stored setup of the folder with the built-in rules that tidies brand-new items too.
    Profile storeSetup(const std::string& folder, const std::string& name) const {
        Store store(data());
        Profile p = BuiltInRules::recommendedProfile(folder);
        p.name = name;
        p.options.leaveRecentDays = 0;
        store.save(p);
        return p;
    }

    /// Every file and folder under `root` (relative paths) with the contents of the files.
    static std::map<std::string, std::string> tree(const std::string& root) {
        std::map<std::string, std::string> out;
        walk(root, "", out);
        return out;
    }

    std::string m_locale = "en_US.UTF-8";
    TempDir m_dir;

  private:
    static void walk(const std::string& root, const std::string& rel,
                     std::map<std::string, std::string>& out);
};

inline void CliFixture::walk(const std::string& root, const std::string& rel,
                             std::map<std::string, std::string>& out) {
    const std::string here = rel.empty() ? root : root + "/" + rel;
    DIR* d = opendir(here.c_str());
    if (!d) return;
    std::vector<std::string> entries;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") entries.push_back(name);
    }
    closedir(d);
    for (const std::string& name : entries) {
        const std::string relPath = rel.empty() ? name : rel + "/" + name;
        struct stat st {};
        if (lstat((root + "/" + relPath).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            out[relPath + "/"] = "";
            walk(root, relPath, out);
        } else {
            out[relPath] = readFile(root + "/" + relPath);
        }
    }
}

} // namespace sorv::test
