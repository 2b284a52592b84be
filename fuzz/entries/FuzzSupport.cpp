/*
 * Gives several entries their common ground: scratch folders, one fixed clock, a few made-up items
 * and the checks on rules and folder patterns. A decoded rule is prepared once, then run over the
 * sample items, and each of its action values is expanded as a folder pattern and as a name
 * pattern. A broken promise leaves as a Finding through check(), while a scratch folder that
 * cannot be made aborts the process.
 */
#include "FuzzSupport.h"

#include "FuzzEntries.h"

#include "model/FileItem.h"
#include "model/FolderPattern.h"
#include "model/Matcher.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

namespace sorv::fuzz {

namespace {

struct ScratchFolder {
    std::string path;
    explicit ScratchFolder(std::string_view name) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("sorv-fuzz-" + std::string(name) + "-XXXXXX"))
                .string();
        // mkdtemp overwrites the trailing XXXXXX in place, so the buffer must be writable and
        // holds the real name afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const DateTime kNow = DateTime::fromUnix(1772703660); // 2026-03-05T09:41:00Z

std::vector<FileItem> sampleItems() {
    const DateTime added = kNow.adding(-3 * 86400.0);
    FileItem pdf("/nonexistent-sorv-fuzz/Downloads/Invoice 2024-03.PDF", std::nullopt, std::nullopt,
                 FileKind::pdf, 1234567, false, false, false, added, added.adding(-86400.0),
                 added.adding(-3600.0), std::nullopt, {"Red", "work"}, {"https://example.org/a"});
    FileItem folder("/nonexistent-sorv-fuzz/Downloads/Photos 2", std::nullopt, std::nullopt, FileKind::folder,
                    0, true, false, false, added);
    FileItem plain("/nonexistent-sorv-fuzz/Downloads/.bashrc", std::nullopt, std::nullopt, FileKind::other, 0,
                   false, false, false);
    return {pdf, folder, plain};
}

} // namespace

DateTime asWrittenInIso(DateTime date) {
    const double u = std::floor(date.unix());
    // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would
    // hand it back unchanged.
    if (std::isnan(u)) return DateTime::fromUnix(DateTime::kEarliestIsoUnix);
    return DateTime::fromUnix(std::clamp(u, DateTime::kEarliestIsoUnix, DateTime::kLatestIsoUnix));
}

const std::string& scratchFolder(std::string_view name) {
    static std::map<std::string, std::unique_ptr<ScratchFolder>, std::less<>> folders;
    auto it = folders.find(name);
    if (it == folders.end())
        it = folders.emplace(std::string(name), std::make_unique<ScratchFolder>(name)).first;
    return it->second->path;
}

void checkFolder(std::string_view pattern, const std::string& root, const std::string& result) {
    check(result == path::standardize(result), "a folder pattern gives a path that is not standardized");
    const std::string_view p = TextKey::trimBlanks(pattern);
    const bool home = p == "~" || p.starts_with("~/");
    const std::string base = path::standardize(home ? path::homeDirectory() : root);
    // The slash test keeps siblings out: with base /home/u/Downloads, /home/u/Downloads2 shares
    // the prefix but fails. A base of "/" already ends in the slash, so the test is skipped there.
    check(result == base || (result.starts_with(base) && result[base.size()] == '/') || base == "/",
          "a folder pattern climbs above its base");
}

void exerciseRule(const Rule& rule) {
    static const std::vector<FileItem> items = sampleItems();
    const Matcher::Prepared prepared(rule, kNow);
    for (const auto& item : items) {
        check(prepared.matches(item) == Matcher::matches(rule, item, kNow),
              "the prepared matcher and the plain one disagree");
        for (const auto& action : rule.actions) {
            const std::string root = "/nonexistent-sorv-fuzz/Downloads";
            checkFolder(action.value, root, Planner::folder(action.value, root, item, kNow, 2));
            (void)Planner::expand(action.value, item, kNow, 2);
        }
    }
}

} // namespace sorv::fuzz
