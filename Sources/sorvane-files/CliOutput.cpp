#include "CliOutput.h"

#include "values/PathText.h"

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

void appendEscape(std::string& out, unsigned value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += value <= 0xff ? "\\x" : "\\u";
    for (int shift = value <= 0xff ? 4 : 12; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xf];
}

/// Characters that print as nothing or reorder the text around them, so that a name can
/// pass for another ("rlo\u202egpj.pdf" reads as ending in ".jpg"): the bidirectional
/// controls, the line and paragraph separators, the zero-width space and the byte-order mark.
bool isDeceptiveFormat(unsigned cp) {
    return cp == 0x061c || cp == 0x200b || cp == 0x200e || cp == 0x200f || (cp >= 0x2028 && cp <= 0x202e) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xfeff;
}

/// Length of the valid UTF-8 sequence at `i` and its code point, or 0 when invalid.
size_t utf8Sequence(std::string_view s, size_t i, unsigned& codePoint) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = b(i);
    size_t length;
    unsigned min;
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2, min = 0x80, codePoint = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3, min = 0x800, codePoint = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4, min = 0x10000, codePoint = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((b(i + k) & 0xc0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (b(i + k) & 0x3f);
    }
    if (codePoint < min || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return 0;
    return length;
}

std::string userLocaleName() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        std::string id = v;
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
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            appendEscape(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            unsigned cp = 0;
            const size_t length = utf8Sequence(text, i, cp);
            if (length == 0) {
                appendEscape(out, c); // a stray byte could start an 8-bit control sequence
                ++i;
            } else if (cp <= 0x9f || isDeceptiveFormat(cp)) {
                appendEscape(out, cp); // C1 controls (such as the one-byte CSI U+009B) and the above
                i += length;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
        }
    }
    return out;
}

std::string abbreviatingHome(std::string_view path) {
    const std::string home = path::standardize(path::homeDirectory());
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
    format->format(date.unix() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool confirm(const std::string& prompt) {
    noteOutputResult(std::fwrite(prompt.data(), 1, prompt.size(), stdout) == prompt.size());
    // A question nobody can see must not be answered by a reply typed for something else.
    if (const auto problem = outputFailure()) fail(*problem);
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    std::string lower = line;
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return lower == "y" || lower == "yes";
}

ProgressDisplay::ProgressDisplay() : m_terminal(::isatty(2) == 1), m_last(std::chrono::steady_clock::now()) {}

namespace {
void writeError(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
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
    writeError("\r" + std::to_string(done) + "/" + std::to_string(total));
}

void ProgressDisplay::finish() {
    if (m_terminal) writeError("\r\x1b[K");
}

} // namespace sorv::cli
