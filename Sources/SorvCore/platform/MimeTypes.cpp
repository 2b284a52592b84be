/*
 * Answers which content type a file name has and which broader types that type descends from,
 * using tables loaded from the MIME folders on disk. `shared` picks the data folders, the
 * constructor hands them to `readDir` in order of precedence, and `readDir` sorts each pattern
 * into a hash table or a list for `fnmatch`. `typeForName` gathers candidates from these three
 * places, keeps the best by `better` and passes it through `canonical`; `lineage` walks the parent
 * table. The const lookups rely on the tables staying unchanged after construction.
 */
#include "platform/MimeTypes.h"

#include "values/PathText.h"

#include <cstdlib>
#include <fnmatch.h>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace sorv {

namespace {

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool hasWildcard(std::string_view s) {
    return s.find_first_of("*?[") != std::string_view::npos;
}

// Empty fields between colons are kept, so positions stay fixed: "50:text/plain:*.txt" gives
// weight, type and pattern at 0, 1 and 2, and a flags field would be at 3.
std::vector<std::string> splitColons(const std::string& line) {
    std::vector<std::string> parts;
    std::string piece;
    std::istringstream in(line);
    while (std::getline(in, piece, ':'))
        parts.push_back(piece);
    return parts;
}

constexpr std::string_view kGeneric = "application/octet-stream";

} // namespace

const MimeTypes& MimeTypes::shared() {
    // A function-local static is initialised once even when several threads arrive together, so
    // the loading needs no lock. Later changes to the environment variables have no effect on it.
    static const MimeTypes db = [] {
        std::vector<std::string> dirs;
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        if (dataHome && dataHome[0] == '/')
            dirs.push_back(dataHome);
        else
            dirs.push_back(path::appending(path::homeDirectory(), ".local/share"));
        const char* dataDirs = std::getenv("XDG_DATA_DIRS");
        std::string list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
        std::istringstream in(list);
        std::string d;
        while (std::getline(in, d, ':'))
            if (!d.empty() && d[0] == '/') dirs.push_back(d);
        return MimeTypes(dirs);
    }();
    return db;
}

MimeTypes::MimeTypes(const std::vector<std::string>& dataDirs) {
    int order = 0;
    for (const auto& d : dataDirs)
        readDir(path::appending(d, "mime"), order++);
}

// Weight decides first, then pattern length: at equal weight "*.tar.gz" beats "*.gz". A full tie
// returns false, so whichever pattern was held first stays.
bool MimeTypes::better(const Glob& a, const Glob& b) {
    if (a.weight != b.weight) return a.weight > b.weight;
    return a.pattern.size() > b.pattern.size();
}

void MimeTypes::readDir(const std::string& mimeDir, int order) {
    // A folder read earlier takes precedence: a pattern, alias or parent list it already
    // defined is not replaced by a later folder's.
    if (std::ifstream globs(mimeDir + "/globs2"); globs) {
        std::string line;
        while (std::getline(globs, line)) {
            if (line.empty() || line[0] == '#') continue;
            auto parts = splitColons(line);
            if (parts.size() < 3) continue;
            Glob g;
            g.weight = std::atoi(parts[0].c_str());
            g.order = order;
            g.type = parts[1];
            g.caseSensitive = parts.size() > 3 && parts[3].find("cs") != std::string::npos;
            g.pattern = g.caseSensitive ? parts[2] : asciiLower(parts[2]);
            if (g.type.empty() || g.pattern.empty() || g.pattern == "__NOGLOBS__") continue;
            if (!g.caseSensitive && g.pattern[0] == '*' &&
                !hasWildcard(std::string_view(g.pattern).substr(1))) {
                // The key is the pattern without its star, ".tar.gz" for "*.tar.gz", so
                // `typeForName` can find it by hashing the tail of a name instead of running
                // `fnmatch`.
                const std::string suffix = g.pattern.substr(1);
                // A better pattern replaces the stored one only within the same folder. An entry
                // from an earlier folder stays even when a later folder gives the same suffix more
                // weight.
                auto it = m_suffix.find(suffix);
                if (it == m_suffix.end())
                    m_suffix.emplace(suffix, g);
                else if (it->second.order == order && better(g, it->second))
                    it->second = g;
            } else if (!g.caseSensitive && !hasWildcard(g.pattern)) {
                auto it = m_literal.find(g.pattern);
                if (it == m_literal.end())
                    m_literal.emplace(g.pattern, g);
                else if (it->second.order == order && better(g, it->second))
                    it->second = g;
            } else {
                m_other.push_back(g);
            }
        }
    }
    if (std::ifstream aliases(mimeDir + "/aliases"); aliases) {
        std::string alias, canonical;
        while (aliases >> alias >> canonical)
            m_alias.emplace(alias, canonical);
    }
    if (std::ifstream subclasses(mimeDir + "/subclasses"); subclasses) {
        // Parents are collected per file first, because a child with several parents has one line
        // for each. Emplacing the finished list then keeps an earlier folder's list whole; lists
        // from two folders are not merged.
        std::unordered_map<std::string, std::vector<std::string>> here;
        std::string child, parent;
        while (subclasses >> child >> parent)
            here[child].push_back(parent);
        for (auto& [c, ps] : here)
            m_parents.emplace(c, std::move(ps));
    }
}

std::optional<std::string> MimeTypes::typeForName(std::string_view name) const {
    const std::string lower = asciiLower(name);
    const Glob* best = nullptr;
    auto consider = [&](const Glob& g) {
        if (!best || better(g, *best)) best = &g;
    };
    if (auto it = m_literal.find(lower); it != m_literal.end()) consider(it->second);
    // Tries each tail of the name: "a.tar.gz" looks up "a.tar.gz", ".tar.gz", "tar.gz", ".gz" and
    // so on. The longest hit does not win outright, since a shorter one may have more weight.
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (auto it = m_suffix.find(lower.substr(i)); it != m_suffix.end()) consider(it->second);
    }
    const std::string original(name);
    for (const auto& g : m_other) {
        // Case-sensitive patterns kept their case when loaded, so they are compared with the name
        // as given; the others were lower-cased and need the lowered name.
        const std::string& subject = g.caseSensitive ? original : lower;
        if (fnmatch(g.pattern.c_str(), subject.c_str(), 0) == 0) consider(g);
    }
    if (!best) return std::nullopt;
    std::string type = canonical(best->type);
    if (type == kGeneric) return std::nullopt;
    return type;
}

std::string MimeTypes::canonical(std::string_view type) const {
    auto it = m_alias.find(std::string(type));
    return it == m_alias.end() ? std::string(type) : it->second;
}

std::vector<std::string> MimeTypes::lineage(std::string_view type) const {
    std::vector<std::string> out{canonical(type)};
    std::unordered_set<std::string> seen{out.front()};
    // `out` is both the result and the queue of a breadth-first walk. The loop uses an index
    // because `push_back` may move the elements, and `seen` keeps shared parents from repeating
    // and cycles from running forever.
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto it = m_parents.find(out[i]);
        if (it == m_parents.end()) continue;
        for (const auto& p : it->second) {
            std::string c = canonical(p);
            if (seen.insert(c).second) out.push_back(std::move(c));
        }
    }
    return out;
}

} // namespace sorv
