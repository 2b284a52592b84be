// Patterns people type or the learner makes: folder and name patterns of actions, shell
// globs of names, and the learner's generalised names.
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "journal/Learner.h"
#include "journal/Lesson.h"
#include "model/FolderPattern.h"
#include "model/Glob.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <algorithm>

namespace sorv::fuzz {

void folderPattern(std::string_view input) {
    // pattern NUL name NUL ext NUL source: the pattern as written and the values of one item.
    const auto p = pieces(input, 4);
    Planner::TokenValues values{.kindFolder = "PDFs",
                                .ext = p.size() > 2 ? std::string(p[2]) : "pdf",
                                .name = p.size() > 1 ? std::string(p[1]) : "Invoice",
                                .source = p.size() > 3 ? std::optional<std::string>(p[3]) : std::nullopt};
    const DateTime date = DateTime::fromUnix(1772703660);
    const int counter = static_cast<int>(input.size() % 7);
    const std::string root = "/home/u/Downloads";
    const std::string folder = Planner::folder(p[0], root, values, date, counter);
    checkFolder(p[0], root, folder);
    // Token values never add folder levels: the pattern with its tokens alone fixes how deep
    // the folder lies.
    const std::string bare = Planner::folder(p[0], root, Planner::TokenValues{"k", "e", "n", "s"}, date, 1);
    check(std::count(folder.begin(), folder.end(), '/') <= std::count(bare.begin(), bare.end(), '/'),
          "a token's value adds a folder level");
    // As a name pattern (rename), the way the planner uses it.
    std::string name = Planner::expand(p[0], values, date, counter);
    std::replace(name.begin(), name.end(), '/', '-');
    (void)TextKey::trimBlanks(name);
}

void glob(std::string_view input) {
    // pattern NUL name
    const auto p = pieces(input, 2);
    const std::string_view pattern = p[0];
    const std::string_view name = p.size() > 1 ? p[1] : p[0];
    (void)Glob::matches(pattern, name);
    (void)Lesson::patternMatches(pattern, name);
    if (path::isValidUtf8(name) && name.find('\0') == std::string_view::npos) {
        check(Glob::matches(Learner::escape(name), name), "an escaped name does not match itself");
        check(Glob::matches("*", name), "\"*\" does not match a name");
    }
}

void learnerPattern(std::string_view input) {
    if (!path::isValidUtf8(input) || input.find('\0') != std::string_view::npos) return;
    const std::string pattern = Learner::pattern(input);
    check(Lesson::patternMatches(pattern, input),
          "a learned pattern does not match the name it was made from");
}

} // namespace sorv::fuzz
