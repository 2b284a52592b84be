#pragma once
// The commands of the program, one function each. They print their results, end failures
// through `fail`, and give the exit status of a command that ran.

#include "CliArgs.h"

#include <optional>
#include <string>

namespace sorv {
class Sorvane;
struct Plan;
struct Profile;
} // namespace sorv

namespace sorv::cli {

/// What every command is handed: the parsed command line and the open engine.
struct Context {
    const Invocation& invocation;
    Sorvane& engine;

    /// The operand at `index` (0 is the first after the command word), when present.
    std::optional<std::string> operand(size_t index = 0) const;
};

/// Turns an operand into a folder setup: a setup by name (letter case ignored), else the
/// setup of that folder, else a made-up setup of the folder with the built-in rules (used
/// for this one command and never saved). Fails when the operand names neither.
Profile resolveProfile(const Context& context, const std::optional<std::string>& word);

/// Prints a plan: its warning, its groups (at most 200 lines each), what it leaves alone
/// (at most 50 lines) and the summary line.
void show(const Plan& plan);

int listCommand(const Context& context);
int historyCommand(const Context& context);
int whereCommand(const Context& context);
int previewCommand(const Context& context);
int tidyCommand(const Context& context);
int undoCommand(const Context& context);

} // namespace sorv::cli
