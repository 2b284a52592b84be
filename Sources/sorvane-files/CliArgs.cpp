/*
 * Sorts the words into flags and operands in one pass from left to right, then tells whether the
 * result asks for help.
 */
#include "CliArgs.h"

#include "CliOutput.h"

namespace sorv::cli {

Invocation parseArguments(const std::vector<std::string>& words) {
    Invocation inv;
    for (const std::string& word : words) {
        // Tested first so that nothing after "--" is read as an option: `tidy -- -old --yes` gives
        // the operands "-old" and "--yes" and leaves `yes` false.
        if (inv.endOfOptions) {
            inv.args.push_back(word);
        } else if (word == "--") {
            inv.endOfOptions = true;
        } else if (word == "--yes" || word == "-y") {
            inv.yes = true;
        } else if (word == "--rename") {
            inv.rename = true;
        } else if (word == "--help" || word == "-h") {
            inv.args.push_back("help");
        } else if (word.size() >= 2 && word[0] == '-' && !inv.args.empty()) {
            fail("Unknown option “" + escaped(word) + "”. Put -- before a folder name that starts with “-”.");
        } else {
            inv.args.push_back(word);
        }
    }
    return inv;
}

bool wantsUsage(const Invocation& inv) {
    if (inv.args.empty()) return true;
    const std::string& first = inv.args.front();
    // `parseArguments` turns the help options into "help"; the two spellings with dashes arrive
    // here when they follow "--".
    return first == "help" || first == "--help" || first == "-h";
}

} // namespace sorv::cli
