/*
 * Looks up fuzz entry functions by name in one fixed table, and gives the entries helpers to
 * report a finding and split an input.
 */
#include "FuzzEntries.h"

namespace sorv::fuzz {

const std::vector<Target>& targets() {
    static const std::vector<Target> all{
        {"ruleFile", ruleFile},
        {"setupJson", setupJson},
        {"ruleJson", ruleJson},
        {"lessons", lessons},
        {"updateManifest", updateManifest},
        {"appLink", appLink},
        {"folderPattern", folderPattern},
        {"glob", glob},
        {"learnerPattern", learnerPattern},
        {"archive", archive},
        {"journalRows", journalRows},
        {"settings", settings},
        {"date", date},
        {"uuid", uuid},
        {"base64", base64},
    };
    return all;
}

// The pointer stays valid because the table is a const static; an unknown name gives null.
const Target* target(std::string_view name) {
    for (const auto& t : targets())
        if (t.name == name) return &t;
    return nullptr;
}

void fail(std::string what) {
    throw Finding{std::move(what)};
}

std::vector<std::string_view> pieces(std::string_view input, std::size_t count) {
    std::vector<std::string_view> out;
    // Stops one short of count so the last piece keeps the rest, NULs included: "a\0b\0c" with
    // count 2 gives "a" and "b\0c".
    while (out.size() + 1 < count) {
        const size_t nul = input.find('\0');
        if (nul == std::string_view::npos) break;
        out.push_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    // Added even when empty, so there is at least one piece, but too few NULs give fewer than
    // count.
    out.push_back(input);
    return out;
}

} // namespace sorv::fuzz
