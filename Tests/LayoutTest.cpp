// The core's folders stack: a file may include its own folder and the folders below it,
// never one above. A cycle between folders would make "which part am I in" meaningless.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::array kLayers{"values", "platform", "model", "journal", "engine", "automation", "facade"};

int layerOf(const std::string& folder) {
    for (size_t i = 0; i < kLayers.size(); ++i)
        if (folder == kLayers[i]) return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(LayoutTest, CoreFoldersIncludeOnlyTheirOwnAndLowerFolders) {
    const fs::path core = fs::path(SORV_SOURCE_DIR) / "Sources" / "SorvCore";
    const std::regex include(R"re(^#include "(\w+)/\w+\.h")re");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(core)) {
        const auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp") continue;
        const auto folder = entry.path().parent_path().filename().string();
        const int own = layerOf(folder);
        ASSERT_GE(own, 0) << entry.path() << " lies in no known folder";
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const int target = layerOf(m[1]);
            EXPECT_GE(target, 0) << entry.path() << ": " << line;
            EXPECT_LE(target, own) << entry.path().filename() << " (" << folder << ") includes " << m[1];
        }
    }
    EXPECT_GT(files, 0);
}

namespace {

// The app's folders stack as ports -> model -> viewmodels -> app; the theme stands beside
// the model and the view models: it reads ports only, and only the app reads it.
int appLayerOf(const std::string& folder) {
    if (folder == "ports") return 0;
    if (folder == "model") return 1;
    if (folder == "viewmodels") return 2;
    if (folder == "app") return 3;
    return -1;
}

bool mayInclude(const std::string& from, const std::string& to) {
    if (from == "theme") return to == "theme" || to == "ports";
    if (to == "theme") return from == "app";
    const int own = appLayerOf(from), target = appLayerOf(to);
    return own >= 0 && target >= 0 && target <= own;
}

} // namespace

TEST(LayoutTest, AppFoldersIncludeOnlyTheirOwnAndLowerFolders) {
    const fs::path app = fs::path(SORV_SOURCE_DIR) / "Sources" / "SorvaneFiles";
    const std::regex include(R"re(^#include "((\w+)/[\w/]+\.h)")re");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(app)) {
        const auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp") continue;
        const fs::path relative = fs::relative(entry.path(), app);
        if (relative.begin() == relative.end() || std::next(relative.begin()) == relative.end())
            continue; // main.cpp calls into the app and is no part of any folder
        const std::string folder = relative.begin()->string();
        ASSERT_TRUE(folder == "theme" || appLayerOf(folder) >= 0) << relative << " lies in no known folder";
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            // Core headers share folder names with the app ("model/Profile.h"): only a
            // header that lies in the app is the app's.
            if (!fs::exists(app / m[1].str())) continue;
            const std::string target = m[2];
            EXPECT_TRUE(mayInclude(folder, target)) << relative << " (" << folder << ") includes " << m[1];
            const std::string header = m[1];
            if (header.starts_with("ports/fakes/"))
                ADD_FAILURE() << relative << " includes a fake: " << header;
            // The Linux implementations are chosen in one place.
            if (header.starts_with("ports/linux/") && !relative.string().starts_with("ports/linux/")) {
                EXPECT_EQ(relative.string(), "model/AppServices.cpp") << "includes " << header;
            }
        }
    }
    EXPECT_GT(files, 0);
}
