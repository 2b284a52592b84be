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

/// The count operand: a whole decimal number of at least 1, else the default. (A count of
/// 0 would claim "Nothing tidied yet." over a full journal, and a negative one would be
/// no limit at all in SQL.)
int historyCount(const std::optional<std::string>& word) {
    if (!word || word->empty()) return kDefaultHistoryCount;
    const char* begin = word->data();
    const char* end = begin + word->size();
    if (*begin == '+') ++begin;
    // A whole 64-bit number counts, however large; no journal holds more runs than an int.
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || value < 1) return kDefaultHistoryCount;
    return static_cast<int>(std::min<std::int64_t>(value, INT_MAX));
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
