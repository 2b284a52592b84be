/*
 * Finds the setup a command is to work on and prints the list of setups. `resolveProfile` tries
 * names first, then the folder behind the operand, and ends with a setup built from the built-in
 * rules. Names are compared by a case-folded key and folders by their path with links resolved, so
 * different spellings of either can match. Both functions read the setups from the store afresh.
 */
#include "CliCommands.h"
#include "CliOutput.h"

#include "Cli.h"
#include "facade/Sorvane.h"
#include "model/BuiltInRules.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

namespace sorv::cli {

namespace {

// Compared composed, as every other text comparison: a name typed on another system may
// arrive decomposed ("Cafe" and a combining accent) and must still find "Café". Folding
// may itself give decomposed text, so the folded text is composed again.
std::string caseKey(const std::string& text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(TextKey::nfc(text));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    std::string folded;
    u.toUTF8String(folded);
    return TextKey::nfc(folded);
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return caseKey(a) == caseKey(b);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    // `stat` follows links, so a link to a folder passes; a missing or unreadable path counts as
    // no folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string currentDirectory() {
    std::string buffer(4096, '\0');
    while (!::getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the buffer is too small, so it is doubled and tried again. Any other error,
        // such as a deleted working directory, falls back to the root.
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    // Going through `c_str()` cuts the result at the first NUL; returning the buffer itself would
    // keep its zero padding in the path.
    return buffer.c_str();
}

std::string resolved(const std::string& path) {
    return path::resolvingSymlinks(path::standardize(path));
}

} // namespace

std::optional<std::string> Context::operand(size_t index) const {
    // The command word holds place 0, hence the shift by one: for `history 5`, index 0 gives "5"
    // and index 1 gives nothing.
    if (invocation.args.size() <= index + 1) return std::nullopt;
    return invocation.args[index + 1];
}

Profile resolveProfile(const Context& context, const std::optional<std::string>& word) {
    if (!word || word->empty()) fail("Name a folder setup or a folder path.\n\n" + usageText());
    const std::vector<Profile> profiles = context.engine.store().checked().profiles();
    // Names win over folders: with a setup called "Downloads", that word picks the setup even
    // where a folder of the same name exists. Writing "./Downloads" asks for the folder. If
    // several names match, the first in the store's order is taken.
    for (const Profile& p : profiles)
        if (sameIgnoringCase(p.name, *word)) return p;

    std::string folder = path::expandTilde(*word);
    // The tilde is expanded before this test; otherwise "~/Music" would be taken as relative and
    // put under the current directory.
    if (folder.empty() || folder[0] != '/') folder = path::appending(currentDirectory(), folder);
    folder = path::standardize(folder);
    if (!isFolder(folder))
        fail("No folder setup or folder called \u201c" + escaped(*word) +
             "\u201d. Run `sorvane-files list` to see setups.");

    // Both sides are resolved, so a setup is also found when the operand reaches its folder
    // through a link. This form serves the comparison alone: the made-up setup below gets the
    // folder as the user named it.
    const std::string wanted = resolved(folder);
    for (const Profile& p : profiles)
        if (resolved(p.sourceURL()) == wanted) return p;
    return BuiltInRules::recommendedProfile(folder);
}

int listCommand(const Context& context) {
    const std::vector<Profile> profiles = context.engine.store().checked().profiles();
    if (profiles.empty()) {
        printLine("No folder setups yet. Add one in the app, or tidy a folder path directly.");
        return 0;
    }
    for (const Profile& p : profiles) {
        // A tab sets off the folder, and another one the automation part, which is left out when
        // neither kind of automation is on.
        std::string line = escaped(p.name) + "\t" + shown(p.sourcePath);
        std::vector<std::string> tags;
        if (p.automation.watch) tags.push_back("new items");
        if (p.automation.schedule.kind != ScheduleKind::off) {
            std::string kind(label(p.automation.schedule.kind));
            // Lowers the label to match "new items"; bytes outside A to Z stay as they are.
            for (char& c : kind)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            tags.push_back(kind);
        }
        if (!tags.empty()) {
            line += "\tautomatic: ";
            for (size_t i = 0; i < tags.size(); ++i)
                line += (i ? ", " : "") + tags[i];
        }
        printLine(line);
    }
    return 0;
}

} // namespace sorv::cli
