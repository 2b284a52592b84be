#pragma once
// How the command-line program talks: result lines on standard output, failures on
// standard error (always with status 1 through `fail`), the confirmation prompt, and the
// progress display of a tidy. Every name or path from the disk or the journal is printed
// through `escaped`, so a file name can never move the cursor, rewrite the screen or
// forge a line of output.

#include "values/DateTime.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorv::cli {

/// Thrown by `fail`; `run` writes the message and a line end to standard error and ends
/// the invocation with `code`.
struct Failure : std::runtime_error {
    Failure(const std::string& message, int code) : std::runtime_error(message), code(code) {}
    int code;
};

/// Ends the invocation with a message on standard error and status 1 (or `code`).
[[noreturn]] void fail(const std::string& message, int code = 1);

/// The text with control characters made visible: C0 controls, DEL and C1 controls become
/// "\x1b"-style escapes (two lower-case hex digits of the code point), and so does every
/// byte that is not part of valid UTF-8; the invisible and bidirectional format characters
/// (U+061C, U+200B, U+200E, U+200F, U+2028 to U+202E, U+2066 to U+2069, U+FEFF) become
/// "\u202e"-style escapes (four digits). Other text is unchanged.
std::string escaped(std::string_view text);

/// The path with the home folder written as "~", only on a whole-component boundary
/// ("/home/ana2" is not inside "/home/ana").
std::string abbreviatingHome(std::string_view path);

/// A path as printed: home abbreviated, control characters escaped.
std::string shown(std::string_view path);

/// Writes the text and one line end to standard output. A failed write is remembered for
/// `outputFailure`.
void printLine(std::string_view text);

/// Forgets earlier write failures; called when an invocation begins.
void resetOutput();

/// Flushes standard output and gives the sentence for the user when anything written to it
/// since `resetOutput` was lost (a full disk, a closed file), else nothing.
std::optional<std::string> outputFailure();

/// The date in the short date style and short time style of the user's locale (LC_ALL,
/// else LC_TIME, else LANG), in the local time zone.
std::string shortDateTime(DateTime date);

/// Asks on standard output (flushed before reading) and reads one line of standard input,
/// without its line end and untrimmed. True only for "y" or "yes" in any letter case; end
/// of input counts as no. Fails when the question could not be written.
bool confirm(const std::string& prompt);

/// The running count of a tidy on standard error, written only while standard error is a
/// terminal and at most every half second.
class ProgressDisplay {
  public:
    ProgressDisplay();
    void update(int done, int total);
    /// Erases the count line (only on a terminal).
    void finish();

  private:
    bool m_terminal;
    std::chrono::steady_clock::time_point m_last;
};

} // namespace sorv::cli
