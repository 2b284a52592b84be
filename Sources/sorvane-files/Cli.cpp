/*
 * Runs one invocation from the raw arguments to the exit status. `run` clears the output state,
 * has the words parsed and passes them to `dispatch`, which opens the engine and picks the command
 * by its first word. Failures on the way travel as `Failure` exceptions up to `run`, the one place
 * here that writes them to standard error and turns them into a status.
 */
#include "Cli.h"

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliOutput.h"

#include "facade/Sorvane.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::cli {

namespace {

// Descriptions start at column 45: "  sorvane-files list" is 20 characters and gets 25 spaces. A
// command that already fills the column gets no padding.
std::string usageLine(std::string_view command, std::string_view description) {
    std::string line = "  " + std::string(command);
    if (line.size() < 45) line.append(45 - line.size(), ' ');
    return line + std::string(description);
}

} // namespace

std::string usageText() {
    std::string u = "Sorvane File command line\n\n";
    u += usageLine("sorvane-files list", "Folder setups made in the app") + "\n";
    u += usageLine("sorvane-files preview <setup|folder>", "Show what a tidy would do (changes nothing)") +
         "\n";
    u += usageLine("sorvane-files tidy <setup|folder> [--yes]", "Tidy (asks first unless --yes)") + "\n";
    // With its indent this command is exactly 45 characters long, so `usageLine` would print the
    // description right against it; it goes on a line of its own instead.
    u += "  sorvane-files undo <run-id|last> [--rename]\n";
    u += std::string(45, ' ') + "Put a tidy back (--rename: restore clashing names as \"name (restored)\")\n";
    u += usageLine("sorvane-files history [count]", "Recent tidies") + "\n";
    u += usageLine("sorvane-files where <name>", "Find where a file was moved") + "\n\n";
    u += "A folder that has no setup is tidied with the built-in rules, into subfolders of itself.";
    return u;
}

namespace {

int dispatch(const Invocation& inv) {
    // Answered before the engine is opened, so the help text appears even when the data can't be
    // read.
    if (wantsUsage(inv)) {
        printLine(usageText());
        return 0;
    }
    std::unique_ptr<Sorvane> engine;
    try {
        engine = std::make_unique<Sorvane>(Store::defaultFolder());
    } catch (const std::exception& e) {
        fail("Couldn\u2019t open Sorvane File data: " + escaped(e.what()));
    }
    const Context context{inv, *engine};
    const std::string& command = inv.args.front();
    try {
        if (command == "list") return listCommand(context);
        if (command == "preview") return previewCommand(context);
        if (command == "tidy") return tidyCommand(context);
        if (command == "undo") return undoCommand(context);
        if (command == "history") return historyCommand(context);
        if (command == "where") return whereCommand(context);
    } catch (const Failure&) {
        // `Failure` is itself a `std::exception`; without this clause the last handler would catch
        // it, escape its message a second time and replace its code with 1.
        throw;
    } catch (const SQLiteError& e) {
        // Only reads reach here (the engine's journal writes throw its own errors): a
        // damaged journal must not pass for an empty one.
        fail("Couldn\u2019t read Sorvane File data: " + escaped(e.what()));
    } catch (const std::exception& e) {
        // The engine's errors carry the sentence for the user.
        fail(escaped(e.what()));
    }
    // Reached when no command matched, as the branches above return or throw. `escaped` covers the
    // typed word alone, since the usage text needs its line ends.
    fail("Unknown command \u201c" + escaped(command) + "\u201d.\n\n" + usageText());
}

} // namespace

int run(int argc, char** argv) {
    resetOutput();
    const auto report = [](const char* message) {
        std::fputs(message, stderr);
        std::fputc('\n', stderr);
    };
    try {
        // Skips the program's path. An `argc` of 0 gives an empty range, where a fixed step of 1
        // would start past its end.
        const int status =
            dispatch(parseArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)));
        // Results that never reached their reader are a failure, whatever the command did.
        if (const auto problem = outputFailure()) {
            // This replaces the command's own status, even a 2 for a partly failed tidy.
            report(problem->c_str());
            return 1;
        }
        return status;
    } catch (const Failure& failure) {
        // Results still buffered go out before the message, which keeps the order right when both
        // streams share a terminal.
        std::fflush(stdout);
        report(failure.what());
        return failure.code;
    }
}

} // namespace sorv::cli
