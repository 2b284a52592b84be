#pragma once
// The offer of a newer version: the payload of the signed update manifest, and what the
// app keeps under the settings key "updateFound" and shows.
//
// It travels in two JSON forms that differ only in dates: the manifest writes `published`
// as an ISO-8601 text ("2026-03-01T09:30:00Z"), the settings table as seconds since 2001
// like every other date kept in the database. Reading requires "product", "version" and
// "url"; a missing one, or any value of the wrong type, throws JsonError. Unknown keys are
// ignored; absent optional fields are not written. Whether an offer is acceptable (product,
// https address, signature) is the update check's business, not this record's.
// Plain values: any thread may use them.

#include "values/DateTime.h"
#include "values/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace sorv {

/// One rule-pack entry of a manifest; kept with the offer, nothing acts on it.
struct RulePackInfo {
    std::string name;
    std::string version;
    std::string url;

    bool operator==(const RulePackInfo&) const = default;
};

struct UpdateInfo {
    std::string product; // only "sorvane-files" is accepted by the check
    std::string version; // dotted numbers
    std::string url;     // where the user downloads it
    std::optional<std::string> notes;
    std::optional<DateTime> published;
    std::optional<std::vector<RulePackInfo>> rulePacks;

    bool operator==(const UpdateInfo&) const = default;
};

Json toJson(const RulePackInfo& pack);
/// Settings-table form: `published` as seconds since 2001.
Json toJson(const UpdateInfo& info);
/// Manifest form: `published` as an ISO-8601 text in UTC, whole seconds.
Json toManifestJson(const UpdateInfo& info);
/// Reads the manifest form; a `published` in any other form than "YYYY-MM-DDThh:mm:ssZ"
/// throws JsonError.
UpdateInfo updateInfoFromManifestJson(const Json& value);

namespace json {
template <> RulePackInfo as<RulePackInfo>(const Json& value);
/// Reads the settings-table form.
template <> UpdateInfo as<UpdateInfo>(const Json& value);
} // namespace json

} // namespace sorv
