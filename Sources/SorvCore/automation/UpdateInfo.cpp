/*
 * Converts update offers to and from JSON in two forms that share one writer and one reader. A
 * flag picks the form, and only the release date differs: ISO-8601 text in the manifest, the
 * DateTime type's own JSON elsewhere. Both directions must be given the same flag, and a field
 * added to one belongs in the other too.
 */
#include "automation/UpdateInfo.h"

namespace sorv {

namespace {

Json write(const UpdateInfo& u, bool isoDates) {
    Json out{{"product", u.product}, {"version", u.version}, {"url", u.url}};
    if (u.notes) out["notes"] = *u.notes;
    if (u.published) out["published"] = isoDates ? Json(u.published->iso8601()) : toJson(*u.published);
    // A present but empty list is written as an empty array, so it stays distinct from an absent
    // one.
    if (u.rulePacks) {
        Json packs = Json::array();
        for (const auto& p : *u.rulePacks)
            packs.push_back(toJson(p));
        out["rulePacks"] = packs;
    }
    return out;
}

UpdateInfo read(const Json& v, bool isoDates) {
    UpdateInfo u;
    u.product = json::required<std::string>(v, "product");
    u.version = json::required<std::string>(v, "version");
    u.url = json::required<std::string>(v, "url");
    u.notes = json::optional<std::string>(v, "notes");
    if (isoDates) {
        if (auto text = json::optional<std::string>(v, "published")) {
            u.published = DateTime::fromIso8601(*text);
            // Text that is no valid date throws instead of passing as a missing date.
            if (!u.published) throw JsonError("“" + *text + "” is not an ISO-8601 date.");
        }
    } else {
        u.published = json::optional<DateTime>(v, "published");
    }
    // An explicit null counts as absent, so it never reaches the array conversion.
    if (auto it = v.find("rulePacks"); it != v.end() && !it->is_null())
        u.rulePacks = json::arrayOf<RulePackInfo>(*it);
    return u;
}

} // namespace

Json toJson(const RulePackInfo& p) {
    return Json{{"name", p.name}, {"version", p.version}, {"url", p.url}};
}
Json toJson(const UpdateInfo& u) {
    return write(u, false);
}
Json toManifestJson(const UpdateInfo& u) {
    return write(u, true);
}
UpdateInfo updateInfoFromManifestJson(const Json& v) {
    return read(v, true);
}

namespace json {

template <> RulePackInfo as<RulePackInfo>(const Json& v) {
    return RulePackInfo{required<std::string>(v, "name"), required<std::string>(v, "version"),
                        required<std::string>(v, "url")};
}

template <> UpdateInfo as<UpdateInfo>(const Json& v) {
    return read(v, false);
}

} // namespace json

} // namespace sorv
