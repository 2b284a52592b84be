// The core's folders stack: a file may include its own folder and the folders below it,
// never one above. A cycle between folders would make "which part am I in" meaningless.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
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
