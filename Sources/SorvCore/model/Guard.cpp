#include "model/Guard.h"

#include "model/Paths.h"
#include "model/Safety.h"
#include "platform/FileOps.h"
#include "platform/Packages.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace sorv::Guard {

namespace {

constexpr std::string_view kOpen = "\u201C";
constexpr std::string_view kClose = "\u201D";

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

// Letter case ignored the way the rest of the checks ignore it; names are mostly ASCII,
// whose lower case needs no Unicode tables.
std::string lowerText(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return TextKey::lower(s);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string lowerExt(std::string_view name) {
    return lowerText(path::pathExtension(name));
}

// Whether a name (one component) has an app library's extension: `lowerExt` without
// making the name again.
bool isLibraryName(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    return Packages::libraryPackages().count(lowerText(name.substr(dot + 1))) > 0;
}

std::vector<std::string> loweredAll(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const auto& p : paths)
        out.push_back(Safety::lowered(p));
    return out;
}

bool underAny(std::string_view lowPath, const std::vector<std::string>& lowRoots) {
    for (const auto& r : lowRoots)
        if (Safety::isUnderLowered(lowPath, r)) return true;
    return false;
}

// The fixed lists, lowered once for the process.
const std::vector<std::string>& lowExactOnly() {
    static const std::vector<std::string> v = loweredAll(Safety::exactOnly());
    return v;
}
const std::vector<std::string>& lowSystemPrefixes() {
    static const std::vector<std::string> v = loweredAll(Safety::systemPrefixes());
    return v;
}
const std::vector<std::string>& lowAllowedUnderPrivate() {
    static const std::vector<std::string> v = loweredAll(Safety::allowedUnderPrivate());
    return v;
}
const std::vector<std::string>& lowManagedFolders() {
    static const std::vector<std::string> v = loweredAll(managedFolders());
    return v;
}

// Folders an app keeps its data in when the user has pointed them somewhere of their own.
std::vector<std::string> appDataFolders(const std::string& home) {
    std::vector<std::string> out{path::appending(home, "snap")};
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const char* v = std::getenv(var);
        if (v && v[0] == '/')
            out.push_back(memo().value(std::string("xdg|") + v, [&] { return Safety::resolved(v); }));
    }
    return out;
}

// `full` without a leading `base` and the "/" after it.
std::string relativeTo(const std::string& full, const std::string& base) {
    if (base.size() >= full.size()) return {};
    const size_t cut = (!base.empty() && base.back() == '/') ? base.size() : base.size() + 1;
    return cut < full.size() ? full.substr(cut) : std::string();
}

// The full form of a standardized folder: its nearest existing ancestor resolved, the
// missing rest kept as written.
std::string fullFolder(std::string parent) {
    std::deque<std::string> trailing;
    while (!parent.empty() && parent != "/" && !FileOps::existsFollowing(parent)) {
        trailing.push_front(path::lastComponent(parent));
        parent = path::deletingLastComponent(parent);
    }
    if (parent.empty()) parent = "/";
    std::string out = Paths::resolvedFolder(parent);
    for (const auto& t : trailing)
        if (!t.empty() && t != "/") out = path::appending(out, t);
    return out;
}

// A standardized path's full form, given the full form of its folder.
std::string withLast(std::string folderFull, const std::string& last) {
    if (!last.empty() && last != "/") folderFull = path::appending(folderFull, last);
    if (folderFull.size() >= 2 && folderFull.back() == '/') folderFull.pop_back();
    return folderFull;
}

} // namespace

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

ShortMemo& memo() {
    static ShortMemo m(2.0);
    return m;
}

std::string full(const std::string& p) {
    const std::string url = path::standardize(p);
    return withLast(fullFolder(path::deletingLastComponent(url)), path::lastComponent(url));
}

bool cloudArea(const std::vector<std::string>& c) {
    if (c.size() < 3) return false;
    const std::string second = TextKey::lower(c[1]);
    if (second == "cloudstorage" && !c[2].empty() && c[2].front() != '.') return true;
    return second == "mobile documents" && TextKey::lower(c[2]) == "com~apple~clouddocs";
}

std::optional<std::string> refusal(const std::string& p, const std::vector<std::string>& roots) {
    return Checker(roots).refusal(p);
}

Checker::Checker(const std::vector<std::string>& roots) {
    m_roots.reserve(roots.size());
    // A root is a folder and is resolved whole: a folder named through a link is the
    // folder it leads to, which is where its items' paths lead too.
    for (const auto& r : roots)
        m_roots.push_back(memo().value("root|" + r, [&] { return fullFolder(path::standardize(r)); }));
    m_lowRoots = loweredAll(m_roots);
    // Resolving the home folder walks its links; one answer serves the many items of a plan.
    m_home = memo().value("home|" + path::homeDirectory(), [] { return Safety::homeFolder(); });
    m_lowHome = Safety::lowered(m_home);
    m_lowAppData = loweredAll(appDataFolders(m_home));
    m_lowOwnData = loweredAll(Safety::ownDataFolders());
    m_lowDemo = Safety::lowered(
        memo().value("demo|" + Safety::demoFolder(), [] { return full(Safety::demoFolder()); }));

    auto named = [&](std::string low) {
        while (low.size() > 1 && low.back() == '/')
            low.pop_back();
        m_lowNamedParents.insert(path::deletingLastComponent(low));
    };
    using List = const std::vector<std::string>*;
    for (List list : {List{&lowExactOnly()}, List{&m_lowOwnData}, List{&m_lowRoots},
                      List{&lowSystemPrefixes()}, List{&lowAllowedUnderPrivate()}, List{&m_lowAppData}})
        for (const auto& low : *list)
            named(low);
    for (const auto& low : lowManagedFolders())
        named(m_lowHome + "/" + low);
    named(m_lowHome);
    named(m_lowDemo);
}

bool Checker::nameMatters(const std::string& lowFolder) const {
    if (m_lowNamedParents.count(lowFolder) || lowFolder == "/") return true;
    // A name right below the home folder is judged by itself (a hidden folder, the Library),
    // and so is a name three levels below it (a cloud drive's folder in the Library).
    if (lowFolder == m_lowHome) return true;
    if (!Safety::isUnderLowered(lowFolder, m_lowHome)) return false;
    const std::string below = relativeTo(lowFolder, m_lowHome);
    return std::count(below.begin(), below.end(), '/') == 1;
}

std::optional<std::string> Checker::refusal(const std::string& p) {
    // Asked of every path a plan or a run touches, nearly all standard: their folder and
    // name are then the text either side of the last "/".
    const size_t slash = p.rfind('/');
    const bool plain = slash != std::string::npos && slash > 0 && path::isStandard(p);
    std::string standardized, parentText, lastText;
    const std::string& url = plain ? p : (standardized = path::standardize(p));
    std::string_view parent, last;
    if (plain) {
        parent = std::string_view(p).substr(0, slash);
        last = std::string_view(p).substr(slash + 1);
    } else {
        parent = parentText = path::deletingLastComponent(url);
        last = lastText = path::lastComponent(url);
    }
    auto known = m_folders.find(parent);
    if (known == m_folders.end())
        known =
            m_folders.emplace(std::string(parent), Folder{fullFolder(std::string(parent)), nullptr}).first;
    Folder& folder = known->second;
    if (last.empty() || last == "/" || url == parent) return judge(withLast(folder.full, std::string(last)));

    // Items of one folder are told the same, unless the folder holds a place the checks
    // name: what the folder earns is worked out once, for a name that is nothing special,
    // and only the item's own name (an app library) is looked at for each.
    if (!folder.verdict) {
        auto verdict = m_verdicts.find(folder.full);
        if (verdict == m_verdicts.end()) {
            std::optional<std::optional<std::string>> v;
            if (!nameMatters(Safety::lowered(folder.full))) v = judge(withLast(folder.full, "probe"));
            verdict = m_verdicts.emplace(folder.full, std::move(v)).first;
        }
        folder.verdict = &verdict->second;
    }
    const auto& verdict = *folder.verdict;
    if (!verdict) return judge(withLast(folder.full, std::string(last)));
    if (*verdict) return *verdict;
    if (isLibraryName(last))
        return std::string(kOpen) + std::string(last) + std::string(kClose) +
               " is an app library; moving it would break the app that uses it.";
    return std::nullopt;
}

std::optional<std::string> Checker::judge(const std::string& f) {
    const std::string lf = Safety::lowered(f);

    const bool insideHome = Safety::isUnderLowered(lf, m_lowHome) && lf != m_lowHome;
    const std::string* bestRoot = nullptr;
    for (size_t i = 0; i < m_roots.size(); ++i)
        if (Safety::isUnderLowered(lf, m_lowRoots[i]) && (!bestRoot || m_roots[i].size() > bestRoot->size()))
            bestRoot = &m_roots[i];
    const std::string belowHome = insideHome ? relativeTo(f, m_home) : std::string();
    const std::vector<std::string> below = components(belowHome);

    for (const auto& e : lowExactOnly())
        if (lf == e) return "That is a top-level system folder.";
    for (const auto& data : m_lowOwnData) {
        if (lf == data) return kOwnDataFolder;
        if (Safety::isUnderLowered(lf, data)) return kInOwnDataFolder;
    }
    if (!bestRoot && !insideHome) return "It is outside your home folder and outside the folders you chose.";
    // The demo folder lies in the session's runtime folder or the cache folder on purpose.
    const bool demo = Safety::isUnderLowered(lf, m_lowDemo);
    if (!demo && underAny(lf, lowSystemPrefixes()) && !underAny(lf, lowAllowedUnderPrivate()))
        return "It is a system folder.";
    if (!demo && insideHome && !below.empty() && below.front().front() == '.')
        return "It is hidden app or system data in your home folder (" + below.front() + ").";
    const bool library = insideHome && !below.empty() && lowerText(below.front()) == "library" &&
                         !(cloudArea(below) && bestRoot);
    if (!demo && library)
        return "It is in your Library folder, which holds app data, keychains and settings.";
    // Where the user pointed the base folders of app data (or snap keeps its own): no
    // Library folder on this system, so the sentence says what the folder is for.
    if (!demo && underAny(lf, m_lowAppData))
        return "It is in a folder where apps keep their settings, keyrings and data.";
    if (insideHome) {
        const std::string lowBelow = Safety::lowered(belowHome);
        for (size_t i = 0; i < managedFolders().size(); ++i)
            if (Safety::isUnderLowered(lowBelow, lowManagedFolders()[i]))
                return "It belongs to the " + path::lastComponent(managedFolders()[i]) +
                       " library, which its app manages.";
    }

    std::string base = insideHome ? m_home : std::string();
    if (bestRoot && bestRoot->size() > base.size()) base = *bestRoot;
    const std::vector<std::string> rel = components(relativeTo(f, base));
    std::string current = base;
    for (size_t i = 0; i < rel.size(); ++i) {
        const std::string& c = rel[i];
        current = path::appending(current.empty() ? "/" : current, c);
        const std::string ext = lowerExt(c);
        if (i + 1 == rel.size()) {
            if (Packages::libraryPackages().count(ext))
                return std::string(kOpen) + c + std::string(kClose) +
                       " is an app library; moving it would break the app that uses it.";
            break;
        }
        if (c.front() == '.')
            return "It is inside the hidden folder " + std::string(kOpen) + c + std::string(kClose) + ".";
        const bool package =
            Packages::packageExtensions().count(ext) || Packages::libraryPackages().count(ext) ||
            memo().value("pkg|" + current, [&] { return Packages::isPackage(current) ? "1" : ""; }) == "1";
        if (package)
            return "It is inside " + std::string(kOpen) + c + std::string(kClose) +
                   ", and things inside apps and packages are never changed.";
    }
    return std::nullopt;
}

} // namespace sorv::Guard
