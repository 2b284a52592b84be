/*
 * Runs the binary without arguments and with each spelling of help, and compares its whole output.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sorv::test;

TEST(CliUsageTest, PrintsTheUsageForNoCommandOrHelp) {
    // Compared in full, spaces and line breaks included, so a change to the program's text has to
    // be made here too.
    const std::string expected =
        "Sorvane File command line\n"
        "\n"
        "  sorvane-files list                         Folder setups made in the app\n"
        "  sorvane-files preview <setup|folder>       Show what a tidy would do (changes nothing)\n"
        "  sorvane-files tidy <setup|folder> [--yes]  Tidy (asks first unless --yes)\n"
        "  sorvane-files undo <run-id|last> [--rename]\n"
        "                                             Put a tidy back (--rename: restore clashing names as "
        "\"name (restored)\")\n"
        "  sorvane-files history [count]              Recent tidies\n"
        "  sorvane-files where <name>                 Find where a file was moved\n"
        "\n"
        "A folder that has no setup is tidied with the built-in rules, into subfolders of itself.\n";
    // The first entry names its type; from bare braces alone the compiler could not deduce the
    // list's element type.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"help"}, {"--help"}, {"-h"}}) {
        const auto r = runProcess(cliPath(), args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
    }
}
