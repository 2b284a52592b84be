/*
 * Builds a process's identity text from what the kernel reports under /proc and checks a stored
 * text against a fresh one. `identity` joins `bootTime` and `startTime` through `format`, and
 * `isAlive` parses out just the pid, rebuilds the identity for it and compares the two texts. Any
 * change to how a part is computed or written therefore makes texts stored earlier compare as not
 * alive. Failed reads become absent values or 0, not exceptions.
 */
#include "journal/ProcessIdentity.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace sorv::ProcessIdentity {

namespace {

// Streams to the end of the file instead of asking for its size, because /proc files report a size
// of 0. An empty file gives an empty text, which the callers' own length checks then turn down.
std::optional<std::string> readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

} // namespace

std::optional<std::int64_t> startTime(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // The command name (field 2) may hold spaces and parentheses: fields 3 on follow the
    // last ")".
    auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    std::vector<std::string> rest; // field 3 onwards
    // Field n lands in `rest[n - 3]`, so reading stops at 20 entries, the last being field 22.
    for (std::string f; fields >> f && rest.size() < 20;)
        rest.push_back(f);
    if (rest.size() < 20) return std::nullopt;
    const std::string& state = rest[0];
    // An ended process keeps its stat entry until its parent reaps it, so a readable file alone
    // does not prove life.
    if (state == "Z" || state == "X" || state == "x") return std::nullopt;
    unsigned long long ticks = 0;
    const std::string& startField = rest[19]; // field 22
    auto [end, ec] = std::from_chars(startField.data(), startField.data() + startField.size(), ticks);
    if (ec != std::errc{} || end != startField.data() + startField.size()) return std::nullopt;
    long hz = sysconf(_SC_CLK_TCK);
    if (hz <= 0) hz = 100;
    // Whole seconds and the remaining ticks apart, so large tick counts cannot overflow.
    auto seconds = static_cast<std::int64_t>(ticks / static_cast<unsigned long long>(hz));
    auto remainder = static_cast<std::int64_t>(ticks % static_cast<unsigned long long>(hz));
    // With 100 ticks a second, 12345 ticks are 123 s and 45 ticks: 123,000,000 + 450,000 =
    // 123,450,000.
    return seconds * 1'000'000 + remainder * 1'000'000 / hz;
}

std::int64_t bootTime() {
    auto text = readSmallFile("/proc/sys/kernel/random/boot_id");
    if (!text) return 0;
    std::string hex;
    for (char c : *text) {
        // Skips the dashes of the id. Fifteen digits are 60 bits, so the value fits a signed
        // 64-bit integer and is never negative.
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
        if (hex.size() == 15) break;
    }
    if (hex.size() < 15) return 0;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (ec != std::errc{}) return 0;
    return value;
}

std::string format(std::int64_t boot, std::int32_t pid, std::int64_t start) {
    return std::to_string(boot) + ":" + std::to_string(pid) + ":" + std::to_string(start);
}

std::optional<std::string> identity(std::int32_t pid) {
    auto start = startTime(pid);
    if (!start) return std::nullopt;
    return format(bootTime(), pid, *start);
}

const std::string& current() {
    static const std::string kCurrent = [] {
        auto pid = static_cast<std::int32_t>(getpid());
        if (auto id = identity(pid)) return *id;
        return format(bootTime(), pid, 0);
    }();
    return kCurrent;
}

bool isAlive(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t colon = text.find(':', start);
        if (colon == std::string_view::npos) colon = text.size();
        // Empty pieces are dropped, so "1::2:3" also yields three; the exact comparison at the end
        // rejects it.
        if (colon > start) pieces.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    if (pieces.size() != 3) return false;
    std::string_view pidText = pieces[1];
    bool negative = false;
    if (!pidText.empty() && (pidText[0] == '+' || pidText[0] == '-')) {
        negative = pidText[0] == '-';
        pidText.remove_prefix(1);
    }
    if (pidText.empty()) return false;
    std::int64_t magnitude = 0;
    for (char c : pidText) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        // Checked at each digit so a long number cannot overflow. The extra 1 lets -2147483648
        // through, while +2147483648 fails the range test below.
        if (magnitude > std::int64_t{INT32_MAX} + 1) return false;
    }
    std::int64_t pid = negative ? -magnitude : magnitude;
    if (pid > INT32_MAX || pid < INT32_MIN) return false;
    auto now = identity(static_cast<std::int32_t>(pid));
    // A reused pid has another start and so another text. Spellings that `format` never writes,
    // such as "+12" or "012" for the pid, fail here too.
    return now && *now == text;
}

} // namespace sorv::ProcessIdentity
