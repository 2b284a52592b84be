/*
 * Carries the program's text to the terminal and remembers whether it got there. `printLine` and
 * `confirm` record the first failed write in one global errno, which `resetOutput` clears at the
 * start of an invocation and `outputFailure` reports after a flush. Failures leave as exceptions,
 * while the progress count bypasses stdio and goes straight to descriptor 2.
 */
#include "CliOutput.h"

#include "values/PathText.h"
#include "values/VisibleText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unistd.h>

namespace sorv::cli {

namespace {

std::string userLocaleName() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as unset, so the next one is tried.
        if (!v || !*v) continue;
        std::string id = v;
        // Drops the encoding and modifier: "de_DE.UTF-8" becomes "de_DE", and "C.UTF-8" becomes
        // "C", which the next line maps to the POSIX locale.
        id = id.substr(0, id.find_first_of(".@"));
        if (id == "C" || id == "POSIX") return "en_US_POSIX";
        return id;
    }
    return "en_US_POSIX";
}

} // namespace

void fail(const std::string& message, int code) {
    throw Failure(message, code);
}

std::string escaped(std::string_view text) {
    return visibleText(text);
}

std::string abbreviatingHome(std::string_view path) {
    const std::string home = path::standardize(path::homeDirectory());
    // With "/" as home there is no useful prefix to shorten, so paths stay whole.
    if (home.empty() || home == "/") return std::string(path);
    if (path == home) return "~";
    if (path.size() > home.size() && path.substr(0, home.size()) == home && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

std::string shown(std::string_view path) {
    return escaped(abbreviatingHome(path));
}

namespace {
// The first failed write to standard output since the invocation began (its errno).
int g_outputErrno = 0;

void noteOutputResult(bool ok) {
    // Keeps the first cause, since later writes may fail for a secondary reason. EIO stands in
    // when errno is 0, because 0 means "no failure" here.
    if (!ok && g_outputErrno == 0) g_outputErrno = errno ? errno : EIO;
}
} // namespace

void printLine(std::string_view text) {
    noteOutputResult(std::fwrite(text.data(), 1, text.size(), stdout) == text.size());
    noteOutputResult(std::fputc('\n', stdout) != EOF);
}

void resetOutput() {
    std::clearerr(stdout);
    g_outputErrno = 0;
}

std::optional<std::string> outputFailure() {
    // Buffered text can fail as late as this flush, so the result isn't known before it. The
    // recorded error stays set, and a second call reports it again.
    noteOutputResult(std::fflush(stdout) == 0);
    if (std::ferror(stdout)) noteOutputResult(false);
    if (g_outputErrno == 0) return std::nullopt;
    return "Couldn\u2019t write to standard output: " + std::string(std::strerror(g_outputErrno)) + ".";
}

std::string shortDateTime(DateTime date) {
    const icu::Locale locale(userLocaleName().c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kShort, locale));
    if (!format) return date.iso8601();
    icu::UnicodeString text;
    // ICU counts dates in milliseconds, hence the factor of 1000.
    format->format(date.unix() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool confirm(const std::string& prompt) {
    // The prompt has no line end and may sit in the buffer; the `outputFailure` call below also
    // flushes it to the screen.
    noteOutputResult(std::fwrite(prompt.data(), 1, prompt.size(), stdout) == prompt.size());
    // A question nobody can see must not be answered by a reply typed for something else.
    if (const auto problem = outputFailure()) fail(*problem);
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    std::string lower = line;
    // Lowers ASCII letters alone, which is enough for the two accepted answers and doesn't depend
    // on the locale.
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return lower == "y" || lower == "yes";
}

// The clock starts at construction, so a tidy that finishes within half a second shows no count.
ProgressDisplay::ProgressDisplay() : m_terminal(::isatty(2) == 1), m_last(std::chrono::steady_clock::now()) {}

namespace {
void writeError(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        // A write may take part of the bytes, so the loop goes on from where it stopped. An error
        // ends it silently: a lost count must not end a tidy.
        const ssize_t n = ::write(2, bytes.data() + off, bytes.size() - off);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}
} // namespace

void ProgressDisplay::update(int done, int total) {
    if (!m_terminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last <= std::chrono::milliseconds(500)) return;
    m_last = now;
    // The carriage return puts the new count over the old one on the same line.
    writeError("\r" + std::to_string(done) + "/" + std::to_string(total));
}

void ProgressDisplay::finish() {
    if (m_terminal) writeError("\r\x1b[K");
}

} // namespace sorv::cli
