// Every kept finding of the fuzz targets (fuzz/regressions/<target>/) and every seed of their
// corpus (fuzz/corpus/<target>/) goes once more through the target's own entry, so a mended
// fault stays mended without a fuzzer.
#include "FuzzEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path kFuzzDir = fs::path(SORV_SOURCE_DIR) / "fuzz";

// A missing folder is skipped, so a target without kept findings still runs its corpus. Directory
// order is unspecified, and sorting makes the runs repeatable.
std::vector<fs::path> inputsOf(std::string_view target) {
    std::vector<fs::path> out;
    for (const char* kind : {"regressions", "corpus"}) {
        const fs::path dir = kFuzzDir / kind / target;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Binary mode keeps each byte as stored. An empty file gives an empty string, which is a valid
// input too.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> targetNames() {
    std::vector<std::string> names;
    for (const auto& t : sorv::fuzz::targets())
        names.emplace_back(t.name);
    return names;
}

class FuzzReplayTest : public testing::TestWithParam<std::string> {};

} // namespace

// Runs once per target. A failing input is recorded and the loop goes on, so one run shows every
// bad file. Having no inputs fails as well, since the loop would otherwise pass without testing
// anything.
TEST_P(FuzzReplayTest, KeptInputsFindNothing) {
    const auto* target = sorv::fuzz::target(GetParam());
    ASSERT_NE(target, nullptr);
    const auto inputs = inputsOf(GetParam());
    EXPECT_FALSE(inputs.empty()) << "no seed corpus for " << GetParam();
    for (const auto& file : inputs) {
        try {
            target->run(bytesOf(file));
        } catch (const sorv::fuzz::Finding& finding) {
            ADD_FAILURE() << file << ": " << finding.what;
        } catch (const std::exception& e) {
            ADD_FAILURE() << file << ": escaped " << e.what();
        }
    }
}

// Uses the target's name as the test's suffix, so names must be unique and hold only letters,
// digits and underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, testing::ValuesIn(targetNames()),
                         [](const auto& info) { return info.param; });

TEST(FuzzTargetsTest, EveryTargetHasACorpusAndEveryCorpusATarget) {
    // The fuzz build makes one program per corpus folder.
    std::vector<std::string> folders;
    for (const auto& e : fs::directory_iterator(kFuzzDir / "corpus"))
        if (e.is_directory()) folders.push_back(e.path().filename().string());
    std::sort(folders.begin(), folders.end());
    auto names = targetNames();
    std::sort(names.begin(), names.end());
    // Comparing the sorted lists catches a gap on either side.
    EXPECT_EQ(folders, names);
    // Checked one way only: a regression folder needs a target, but a target may have no
    // regressions yet.
    for (const char* kind : {"regressions"}) {
        if (!fs::is_directory(kFuzzDir / kind)) continue;
        for (const auto& e : fs::directory_iterator(kFuzzDir / kind))
            EXPECT_NE(sorv::fuzz::target(e.path().filename().string()), nullptr) << e.path();
    }
}
