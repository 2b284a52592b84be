/*
 * Turns rules, and optionally a whole setup, into the JSON text of a rule file and back, and
 * merges a read file into another setup. Writing goes from the two-argument constructor to
 * encoded(); reading goes through decode() and then importRules(), which gets its list from
 * importableRules(). The setup inside keeps the database's JSON form except for its dates, so the
 * two date helpers must stay mirror images and cover the same members.
 */
#include "model/RuleFile.h"

#include <cmath>

namespace sorv {

namespace {

// Setups write their dates as seconds since 2001 (the database's form); a rule file holds
// them as ISO-8601 texts instead. These are the only date members a setup has.
void datesToIso(Json& obj, std::string_view key) {
    auto it = obj.find(key);
    // Only a number is rewritten, so an unset date, absent or null, passes through unchanged.
    if (it != obj.end() && it->is_number()) *it = DateTime{it->get<double>()}.iso8601();
}

void datesFromIso(Json& obj, std::string_view key) {
    auto it = obj.find(key);
    // Absent and null both mean no date. Any other value must be a text: a bare number, the
    // database's own form, is refused.
    if (it == obj.end() || it->is_null()) return;
    if (!it->is_string()) throw JsonError("A date is not an ISO-8601 text.");
    auto d = DateTime::fromIso8601(it->get<std::string>());
    if (!d) throw JsonError("A date is not an ISO-8601 text.");
    *it = toJson(*d);
}

Json profileForFile(const Profile& p) {
    Json j = toJson(p);
    datesToIso(j, "lastRun");
    datesToIso(j["automation"], "scheduleSince");
    return j;
}

// Takes its own copy because the dates are put back in place before the database's reader sees
// them, while decode() holds its document const.
Profile profileFromFile(Json j) {
    json::object(j);
    datesFromIso(j, "lastRun");
    if (auto it = j.find("automation"); it != j.end() && it->is_object()) datesFromIso(*it, "scheduleSince");
    return json::as<Profile>(j);
}

} // namespace

RuleFile::ImportError RuleFile::ImportError::tooNew(std::int64_t version) {
    return ImportError(Code::tooNew, version,
                       "This rule file was made by a newer version of Sorvane File (format " +
                           std::to_string(version) + "). Update the app to open it.");
}

RuleFile::ImportError RuleFile::ImportError::notARuleFile() {
    return ImportError(Code::notARuleFile, 0, "This isn\u2019t a Sorvane File rule file.");
}

RuleFile::RuleFile(std::vector<Rule> rules_, std::optional<Profile> setup)
    // Whole seconds, as the file keeps them, so a written file reads back equal.
    : exported(DateTime{std::floor(DateTime::now().sinceReference)}), rules(std::move(rules_)),
      profile(std::move(setup)) {
    if (profile) {
        profile->sourceBookmark.reset();
        profile->destinationBookmark.reset();
        profile->lastRun.reset();
    }
}

std::string RuleFile::encoded() const {
    Json rulesJson = Json::array();
    for (const auto& r : rules)
        rulesJson.push_back(toJson(r));
    Json doc{
        {"exported", exported.iso8601()},
        {"format", format},
        {"rules", rulesJson},
        {"version", version},
    };
    if (profile) doc["profile"] = profileForFile(*profile);
    return json::dump(doc, 2);
}

RuleFile RuleFile::decode(std::string_view bytes) {
    RuleFile file;
    try {
        const Json doc = json::parse(bytes);
        auto exported = DateTime::fromIso8601(json::required<std::string>(doc, "exported"));
        if (!exported) throw JsonError("bad date");
        file.exported = *exported;
        file.format = json::required<std::string>(doc, "format");
        file.rules = json::arrayOf<Rule>(doc.at("rules"));
        file.version = json::required<std::int64_t>(doc, "version");
        if (auto it = doc.find("profile"); it != doc.end() && !it->is_null())
            file.profile = profileFromFile(*it);
    } catch (const std::exception&) {
        // JsonError, or the library's own out_of_range for a missing "rules".
        throw ImportError::notARuleFile();
    }
    // Both checks stay outside the try block: ImportError is a std::exception, so a tooNew thrown
    // inside would be caught and turned into notARuleFile. The format goes first, so a foreign
    // document with a high version is not called too new.
    if (file.format != kFormat) throw ImportError::notARuleFile();
    if (file.version > kCurrentVersion) throw ImportError::tooNew(file.version);
    return file;
}

std::vector<Rule> RuleFile::importableRules(const RuleFile& file) {
    std::vector<Rule> out;
    for (const auto& r : file.rules) {
        if (r.builtIn) continue;
        Rule copy = r;
        // A fresh id keeps a rule imported twice, or back into its own setup, from sharing an id
        // with the one already there.
        copy.id = Uuid::random();
        out.push_back(std::move(copy));
    }
    return out;
}

std::size_t RuleFile::importRules(const RuleFile& file, Profile& setup) {
    std::vector<Rule> added = importableRules(file);
    const std::size_t n = added.size();
    setup.rules.insert(setup.rules.begin(), std::make_move_iterator(added.begin()),
                       std::make_move_iterator(added.end()));
    return n;
}

} // namespace sorv
