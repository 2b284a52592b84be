/*
 * Decides whether a path may be touched and, if not, says why in one sentence. refusal() brings
 * the path and the chosen roots into resolved form with full(), tests whole areas (system folders,
 * hidden data in the home folder, Library, folders managed by apps), then walks the components
 * below the nearest base for hidden folders and packages. The first test that refuses supplies the
 * answer, so the order decides the wording. Lookups that may cost file system work share the
 * memo().
 */
#include "Guard.h"

#include "PathText.h"
#include "Paths.h"
#include "Safety.h"
#include "TextKey.h"
#include "platform/Packages.h"

#include <cstdlib>
#include <deque>
#include <sys/stat.h>

namespace sorv::Guard {

namespace {

constexpr std::string_view kOpen = "\u201C";
constexpr std::string_view kClose = "\u201D";

// Splits on "/" and drops empty pieces, so "/a//b/" gives "a" and "b". refusal() relies on this
// when it reads front() of a component without testing for empty text.
std::vector<std::string> components(std::string_view p) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string_view::npos) j = p.size();
        if (j > i) out.emplace_back(p.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string lowerExt(std::string_view name) { return TextKey::lower(path::pathExtension(name)); }

bool exists(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0;
}

// Folders an app keeps its data in when the user has pointed them somewhere of their own.
bool inAppDataFolder(const std::string& full, const std::string& home) {
    if (Safety::isUnder(full, path::appending(home, "snap"))) return true;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const char* v = std::getenv(var);
        if (v && v[0] == '/' && Safety::isUnder(full, memo().value(std::string("xdg|") + v, [&] { return Safety::resolved(v); })))
            return true;
    }
    return false;
}

// `full` without a leading `base` and the "/" after it.
std::string relativeTo(const std::string& full, const std::string& base) {
    // Only lengths are compared, so the caller must already know that `full` lies under `base`.
    // With "/a/b/c" and "/a" the cut is at 3 and leaves "b/c"; with base "/" it is at 1.
    if (base.size() >= full.size()) return {};
    const size_t cut = (!base.empty() && base.back() == '/') ? base.size() : base.size() + 1;
    return cut < full.size() ? full.substr(cut) : std::string();
}

} // namespace

const std::unordered_set<std::string>& packageExtensions() {
    static const std::unordered_set<std::string> s = {
        "app",       "framework", "bundle",      "plugin",      "kext",       "xpc",      "appex",
        "qlgenerator", "mdimporter", "prefpane", "saver",       "component",  "vst",      "vst3",
        "au",        "dext",      "systemextension", "driver",  "lproj",      "nib",      "storyboardc",
        "xcodeproj", "xcworkspace", "xcarchive", "playground",  "docset",     "wdgt",     "workflow",
        "action"};
    return s;
}

const std::vector<std::string>& managedFolders() {
    static const std::vector<std::string> v = {"Music/Music",
                                               "Music/iTunes",
                                               "Movies/TV",
                                               "Music/GarageBand",
                                               "Pictures/Photo Booth Library",
                                               "Movies/iMovie Library.imovielibrary",
                                               "Movies/iMovie Theater.theater"};
    return v;
}

// One memo serves the whole process. Keys carry a prefix for the question asked ("root|", "home|",
// "pkg|", "xdg|"), because one path can have a different answer to each.
ShortMemo& memo() {
    static ShortMemo m(2.0);
    return m;
}

// The last component is set aside before the parent is resolved, so a link is judged by where it
// lies. Missing parents are set aside too, so a path not yet created can be judged: for "/a/b/c/d"
// with only "/a" present, "d", "c" and "b" are queued and put back in order behind the resolved
// "/a".
std::string full(const std::string& p) {
    std::string url = path::standardize(p);
    std::deque<std::string> trailing{path::lastComponent(url)};
    std::string parent = path::deletingLastComponent(url);
    while (!parent.empty() && parent != "/" && !exists(parent)) {
        trailing.push_front(path::lastComponent(parent));
        parent = path::deletingLastComponent(parent);
    }
    if (parent.empty()) parent = "/";
    std::string out = Paths::resolvedFolder(parent);
    for (const auto& t : trailing)
        if (!t.empty() && t != "/") out = path::appending(out, t);
    if (out.size() >= 2 && out.back() == '/') out.pop_back();
    return out;
}

// Takes the components below the home folder and leaves the first for the caller to check. A third
// component is needed: Library/CloudStorage/Work counts, Library/CloudStorage alone does not.
bool cloudArea(const std::vector<std::string>& c) {
    if (c.size() < 3) return false;
    const std::string second = TextKey::lower(c[1]);
    if (second == "cloudstorage" && !c[2].empty() && c[2].front() != '.') return true;
    return second == "mobile documents" && TextKey::lower(c[2]) == "com~apple~clouddocs";
}

std::optional<std::string> refusal(const std::string& p, const std::vector<std::string>& roots) {
    const std::string f = full(p);
    std::vector<std::string> fullRoots;
    fullRoots.reserve(roots.size());
    for (const auto& r : roots) fullRoots.push_back(memo().value("root|" + r, [&] { return full(r); }));

    // Resolving the home folder walks its links; one answer serves the many items of a plan.
    const std::string home = memo().value("home|" + path::homeDirectory(), [] { return Safety::homeFolder(); });
    const bool insideHome = Safety::isUnder(f, home) && !Safety::isSame(f, home);
    // With nested roots the longest one holding the path wins, so the walk further down starts
    // nearest the item.
    std::optional<std::string> bestRoot;
    for (const auto& r : fullRoots)
        if (Safety::isUnder(f, r) && (!bestRoot || r.size() > bestRoot->size())) bestRoot = r;
    const std::string belowHome = insideHome ? relativeTo(f, home) : std::string();
    const std::vector<std::string> below = components(belowHome);

    for (const auto& e : Safety::exactOnly())
        if (Safety::isSame(f, e)) return "That is a top-level system folder.";
    if (!bestRoot && !insideHome) return "It is outside your home folder and outside the folders you chose.";
    for (const auto& prefix : Safety::systemPrefixes()) {
        if (!Safety::isUnder(f, prefix)) continue;
        bool allowed = false;
        for (const auto& a : Safety::allowedUnderPrivate()) allowed = allowed || Safety::isUnder(f, a);
        if (!allowed) return "It is a system folder.";
    }
    if (insideHome && !below.empty() && below.front().front() == '.')
        return "It is hidden app or system data in your home folder (" + below.front() + ").";
    // Cloud folders lie inside Library; they are let through only when a chosen root holds the
    // path.
    const bool library = insideHome && !below.empty() && TextKey::lower(below.front()) == "library" &&
                         !(cloudArea(below) && bestRoot);
    if (library || inAppDataFolder(f, home)) return "It is in your Library folder, which holds app data, keychains and settings.";
    if (insideHome) {
        for (const auto& m : managedFolders())
            if (Safety::isUnder(belowHome, m))
                return "It belongs to the " + path::lastComponent(m) + " library, which its app manages.";
    }

    // The walk starts below the longer of the home folder and the chosen root. The root's own
    // components are not tested, so a root that lies in a hidden folder does not fail the hidden
    // test below.
    std::string base = insideHome ? home : std::string();
    if (bestRoot && bestRoot->size() > base.size()) base = *bestRoot;
    const std::vector<std::string> rel = components(relativeTo(f, base));
    std::string current = base;
    for (size_t i = 0; i < rel.size(); ++i) {
        const std::string& c = rel[i];
        current = path::appending(current.empty() ? "/" : current, c);
        const std::string ext = lowerExt(c);
        // The item itself is tested only as a library: with base "/data", "/data/Tool.app" passes
        // as a whole, while "/data/Tool.app/Contents" is refused in the first round, where
        // "Tool.app" is a parent.
        if (i + 1 == rel.size()) {
            if (Safety::libraryPackages().count(ext))
                return std::string(kOpen) + c + std::string(kClose) +
                       " is an app library; moving it would break the app that uses it.";
            break;
        }
        if (c.front() == '.') return "It is inside the hidden folder " + std::string(kOpen) + c + std::string(kClose) + ".";
        // The extension sets are asked first, so Packages::isPackage is needed only for folders
        // they do not know.
        const bool package = packageExtensions().count(ext) || Safety::libraryPackages().count(ext) ||
                             memo().value("pkg|" + current, [&] { return Packages::isPackage(current) ? "1" : ""; }) == "1";
        if (package)
            return "It is inside " + std::string(kOpen) + c + std::string(kClose) +
                   ", and things inside apps and packages are never changed.";
    }
    return std::nullopt;
}

} // namespace sorv::Guard
