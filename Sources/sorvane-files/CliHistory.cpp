#include "Cli.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "facade/Sorvane.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <sys/stat.h>

namespace sorv::cli {

namespace {

constexpr int kDefaultHistoryCount = 20;

/// The count operand: digits only, worth at least 1 (a larger number than any journal
/// holds runs counts as all of them); absent, the default. Anything else is a usage error:
/// a count of 0 would claim "Nothing tidied yet." over a full journal, and a sign or a word
/// read as some other number would list what was not asked for.
int historyCount(const std::optional<std::string>& word) {
    if (!word) return kDefaultHistoryCount;
    const bool digits = !word->empty() &&
                        std::all_of(word->begin(), word->end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool positive = digits && word->find_first_not_of('0') != std::string::npos;
    if (!positive) fail("A count is a whole number of at least 1, such as 5.\n\n" + usageText());
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(word->data(), word->data() + word->size(), value);
    if (ec == std::errc::result_out_of_range || value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

bool existsFollowingLinks(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

int historyCommand(const Context& context) {
    const std::vector<RunRecord> runs =
        context.engine.store().checked().runs(historyCount(context.operand()));
    if (runs.empty()) {
        printLine("Nothing tidied yet.");
        return 0;
    }
    for (const RunRecord& run : runs) {
        printLine(escaped(run.id) + "  " + shortDateTime(run.started) + "  " +
                  std::string(label(run.status)) + "  " + std::string(label(run.trigger)) + "  " +
                  escaped(run.summary()));
    }
    return 0;
}

int whereCommand(const Context& context) {
    const auto& args = context.invocation.args;
    std::string query;
    for (size_t i = 1; i < args.size(); ++i)
        query += (i > 1 ? " " : "") + args[i];
    if (query.empty()) fail("Give part of the file\u2019s name.");

    const std::vector<Store::Found> hits = context.engine.store().checked().search(query, 100);
    if (hits.empty()) {
        printLine("No recorded moves of \u201c" + escaped(query) + "\u201d.");
        return 0;
    }
    for (const Store::Found& hit : hits) {
        const std::string now = existsFollowingLinks(hit.nowAt) ? shown(hit.nowAt) : "not found";
        printLine(shown(hit.op.src) + "\n  now: " + now + "  (tidy " + escaped(hit.run.id) + ")");
    }
    return 0;
}

} // namespace sorv::cli
