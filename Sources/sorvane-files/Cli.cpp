#include "Cli.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace sorv::cli {

namespace {

std::string usageLine(std::string_view command, std::string_view description) {
    std::string line = "  " + std::string(command);
    if (line.size() < 45) line.append(45 - line.size(), ' ');
    return line + std::string(description);
}

std::string usageText() {
    std::string u = "Sorvane File command line\n\n";
    u += usageLine("sorvane-files list", "Folder setups made in the app") + "\n";
    u += usageLine("sorvane-files preview <setup|folder>", "Show what a tidy would do (changes nothing)") + "\n";
    u += usageLine("sorvane-files tidy <setup|folder> [--yes]", "Tidy (asks first unless --yes)") + "\n";
    u += "  sorvane-files undo <run-id|last> [--rename]\n";
    u += std::string(45, ' ') + "Put a tidy back (--rename: restore clashing names as \"name (restored)\")\n";
    u += usageLine("sorvane-files history [count]", "Recent tidies") + "\n";
    u += usageLine("sorvane-files where <name>", "Find where a file was moved") + "\n\n";
    u += "A folder that has no setup is tidied with the built-in rules, into subfolders of itself.";
    return u;
}

} // namespace

int run(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc <= 1 || first == "help" || first == "--help" || first == "-h") {
        std::fputs((usageText() + "\n").c_str(), stdout);
        return 0;
    }
    std::fputs("This command is not available yet.\n", stderr);
    return 1;
}

} // namespace sorv::cli
