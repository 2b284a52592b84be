#pragma once
// The command line as the program reads it: options may stand anywhere and apply to the
// whole invocation; "--" makes every later word an operand.

#include <string>
#include <vector>

namespace sorv::cli {

struct Invocation {
    std::vector<std::string> args; // the command word first, then its operands
    bool yes = false;              // "--yes" or "-y"
    bool rename = false;           // "--rename"
    bool endOfOptions = false;     // "--" was given
};

/// Reads the words after the program's path. A word that starts with "-" (and is not "-"
/// alone) after the first word fails through `fail`; as the first word it becomes the command
/// word and later fails as a command that does not exist.
Invocation parseArguments(const std::vector<std::string>& words);

/// Whether the invocation only asks for the usage text (no command, or "help").
bool wantsUsage(const Invocation& invocation);

} // namespace sorv::cli
