// Folder setups: stored as JSON, one row each, in the user's order.
#include "journal/Store.h"

#include "model/BuiltInRules.h"

namespace sorv {

std::vector<Profile> Store::profiles() const {
    try {
        return profilesOrThrow();
    } catch (const SQLiteError&) {
        return {};
    }
}

std::vector<Profile> Store::profilesOrThrow() const {
    std::vector<Profile> out;
    for (const auto& row : m_db->query("SELECT json FROM profiles ORDER BY position, rowid")) {
        auto text = row.string("json");
        if (!text) continue;
        try {
            Profile p = json::as<Profile>(json::parse(*text));
            // Built-in rules stored by an older version come back up to date; the row
            // itself is left as it is.
            p.rules = BuiltInRules::reconcile(p.rules);
            out.push_back(std::move(p));
        } catch (const std::exception&) {
            // A row that no longer decodes is passed over and kept.
        }
    }
    return out;
}

void Store::save(const Profile& profile) {
    const std::string text = json::dump(toJson(profile));
    const std::string id = profile.id.text();
    auto existing = m_db->query("SELECT position FROM profiles WHERE id=?", {id});
    auto next = m_db->query("SELECT COALESCE(MAX(position),0)+1 AS p FROM profiles");
    std::int64_t position =
        !existing.empty() ? existing[0].integer("position") : (next.empty() ? 1 : next[0].integer("p"));
    m_db->run("INSERT OR REPLACE INTO profiles (id, position, json) VALUES (?,?,?)", {id, position, text});
}

void Store::deleteProfile(const Uuid& id) {
    m_db->run("DELETE FROM profiles WHERE id=?", {id.text()});
}

void Store::reorderProfiles(const std::vector<Uuid>& ids) {
    m_db->transaction([&] {
        for (size_t i = 0; i < ids.size(); ++i)
            m_db->run("UPDATE profiles SET position=? WHERE id=?",
                      {static_cast<std::int64_t>(i), ids[i].text()});
    });
}

} // namespace sorv
