/*
 * Converts folder setups between their C++ records, their JSON form and the texts shown for them.
 * Each enumeration has a table of stored texts and one of labels, and the JSON writers and readers
 * share the stored table, so what is written reads back. Records nest: a setup writes its rules,
 * options and automation through their own converters, and reading walks the same tree, filling
 * gaps from default-built records. The path methods work on text and leave the stored paths
 * unchanged.
 */
#include "model/Profile.h"

#include "model/BuiltInRules.h"
#include "values/EnumText.h"
#include "values/PathText.h"
#include "values/TextKey.h"

namespace sorv {

namespace {

// Tables are listed in the order of the enumerators, since a lookup gets just the table and the
// value; a new policy needs its entry at the same place in both.
constexpr std::array<std::string_view, 3> kClashRaw{"keepBoth", "skip", "replaceIfOlder"};
constexpr std::array<std::string_view, 3> kClashLabel{
    "Keep both (add a number)", "Leave the new item where it is", "Replace if older (old one goes to Trash)"};

constexpr std::array<std::string_view, 3> kLayoutRaw{"byKind", "byKindYear", "byKindMonth"};
constexpr std::array<std::string_view, 3> kLayoutLabel{"By kind (PDFs)", "By kind, then year (PDFs/2026)",
                                                       "By kind, then month (PDFs/2026-12)"};

constexpr std::array<std::string_view, 5> kScheduleRaw{"off", "hourly", "daily", "weekly", "atLogin"};
constexpr std::array<std::string_view, 5> kScheduleLabel{"Never", "Every hour", "Every day", "Every week",
                                                         "When I log in"};

// These texts are stored with journaled runs, so renaming one would make older records unreadable,
// while the labels below are free to change.
constexpr std::array<std::string_view, 6> kTriggerRaw{"manual", "watch",      "schedule",
                                                      "cli",    "duplicates", "service"};
constexpr std::array<std::string_view, 6> kTriggerLabel{
    "Tidy", "Automatic (new items)", "Scheduled", "Command line", "Duplicates", "File manager"};

} // namespace

// The result is optional, so the caller decides what a text outside the table means; the JSON
// reader below throws instead.
std::optional<ClashPolicy> clashPolicyFromRaw(std::string_view t) {
    return enumtext::fromRaw<ClashPolicy>(kClashRaw, t);
}
std::string_view raw(ClashPolicy p) {
    return enumtext::text(kClashRaw, p);
}
std::string_view label(ClashPolicy p) {
    return enumtext::text(kClashLabel, p);
}

std::optional<FolderLayout> folderLayoutFromRaw(std::string_view t) {
    return enumtext::fromRaw<FolderLayout>(kLayoutRaw, t);
}
std::string_view raw(FolderLayout l) {
    return enumtext::text(kLayoutRaw, l);
}
std::string_view label(FolderLayout l) {
    return enumtext::text(kLayoutLabel, l);
}

// The tokens are appended as plain text and not filled in here: "PDFs" with byKindMonth becomes
// "PDFs/{year}-{month}", and a base ending in "/" gets a double slash.
std::string folderTemplate(FolderLayout layout, std::string_view base) {
    std::string out(base);
    switch (layout) {
    case FolderLayout::byKind:
        break;
    case FolderLayout::byKindYear:
        out += "/{year}";
        break;
    case FolderLayout::byKindMonth:
        out += "/{year}-{month}";
        break;
    }
    return out;
}

std::optional<ScheduleKind> scheduleKindFromRaw(std::string_view t) {
    return enumtext::fromRaw<ScheduleKind>(kScheduleRaw, t);
}
std::string_view raw(ScheduleKind k) {
    return enumtext::text(kScheduleRaw, k);
}
std::string_view label(ScheduleKind k) {
    return enumtext::text(kScheduleLabel, k);
}

std::optional<RunTrigger> runTriggerFromRaw(std::string_view t) {
    return enumtext::fromRaw<RunTrigger>(kTriggerRaw, t);
}
std::string_view raw(RunTrigger t) {
    return enumtext::text(kTriggerRaw, t);
}
std::string_view label(RunTrigger t) {
    return enumtext::text(kTriggerLabel, t);
}

// The two bookmarks and lastRun are not parameters and start absent, so a caller that has them
// must set them afterwards.
Profile::Profile(Uuid id_, std::string name_, std::string sourcePath_,
                 std::optional<std::string> destinationPath_, std::vector<Rule> rules_, SorvOptions options_,
                 Automation automation_)
    : id(id_), name(std::move(name_)), sourcePath(std::move(sourcePath_)),
      destinationPath(std::move(destinationPath_)), rules(std::move(rules_)), options(options_),
      automation(automation_) {}

std::string Profile::sourceURL() const {
    return path::expandTilde(sourcePath);
}

std::string Profile::destinationURL() const {
    if (destinationPath && !destinationPath->empty()) return path::expandTilde(*destinationPath);
    return sourceURL();
}

bool Profile::tidiesInPlace() const {
    // Normalising to NFC makes a composed "é" equal to "e" plus an accent. Links are not followed,
    // so a destination that reaches the source through a link counts as another folder.
    return TextKey::nfc(path::standardize(destinationURL())) == TextKey::nfc(path::standardize(sourceURL()));
}

// Stores the raw text and not the label, so labels can be reworded without affecting saved setups.
Json toJson(ClashPolicy p) {
    return std::string(raw(p));
}
Json toJson(FolderLayout l) {
    return std::string(raw(l));
}
Json toJson(ScheduleKind k) {
    return std::string(raw(k));
}
Json toJson(RunTrigger t) {
    return std::string(raw(t));
}

// Every option is written, even at its default value, so a later change of defaults leaves saved
// setups as they were.
Json toJson(const SorvOptions& o) {
    return Json{
        {"includeSubfolders", o.includeSubfolders},
        {"skipTaggedItems", o.skipTaggedItems},
        {"onlyTaggedItems", o.onlyTaggedItems},
        {"skipBundleContents", o.skipBundleContents},
        {"skipHiddenFiles", o.skipHiddenFiles},
        {"removeEmptyFolders", o.removeEmptyFolders},
        {"datedOutputFolder", o.datedOutputFolder},
        {"revealWhenDone", o.revealWhenDone},
        {"onClash", toJson(o.onClash)},
        {"tokenDate", toJson(o.tokenDate)},
        {"layout", toJson(o.layout)},
        {"leaveRecentDays", o.leaveRecentDays},
    };
}

Json toJson(const Schedule& s) {
    return Json{{"kind", toJson(s.kind)}, {"hour", s.hour}, {"minute", s.minute}, {"weekday", s.weekday}};
}

Json toJson(const Automation& a) {
    Json out{
        {"watch", a.watch},
        {"schedule", toJson(a.schedule)},
        {"allowTrash", a.allowTrash},
        {"maxItemsWithoutPreview", a.maxItemsWithoutPreview},
        {"settleSeconds", a.settleSeconds},
        {"allowCloud", a.allowCloud},
    };
    // Left out when unset, so reading gives an absent date again rather than a made-up one.
    if (a.scheduleSince) out["scheduleSince"] = toJson(*a.scheduleSince);
    return out;
}

Json toJson(const Profile& p) {
    // Starts as an array so that a setup without rules writes [] and not null; null would be read
    // back as the built-in rules.
    Json rules = Json::array();
    for (const auto& r : p.rules)
        rules.push_back(toJson(r));
    Json out{
        {"id", toJson(p.id)},           {"name", p.name},
        {"sourcePath", p.sourcePath},   {"rules", rules},
        {"options", toJson(p.options)}, {"automation", toJson(p.automation)},
    };
    if (p.sourceBookmark) out["sourceBookmark"] = toJson(*p.sourceBookmark);
    if (p.destinationPath) out["destinationPath"] = *p.destinationPath;
    if (p.destinationBookmark) out["destinationBookmark"] = toJson(*p.destinationBookmark);
    if (p.lastRun) out["lastRun"] = toJson(*p.lastRun);
    return out;
}

namespace json {

template <> ClashPolicy as<ClashPolicy>(const Json& v) {
    return enumtext::fromJson<ClashPolicy>(kClashRaw, v, "clash policy");
}
template <> FolderLayout as<FolderLayout>(const Json& v) {
    return enumtext::fromJson<FolderLayout>(kLayoutRaw, v, "folder layout");
}
template <> ScheduleKind as<ScheduleKind>(const Json& v) {
    return enumtext::fromJson<ScheduleKind>(kScheduleRaw, v, "kind of schedule");
}
template <> RunTrigger as<RunTrigger>(const Json& v) {
    return enumtext::fromJson<RunTrigger>(kTriggerRaw, v, "run trigger");
}

template <> SorvOptions as<SorvOptions>(const Json& v) {
    // Supplies the fallbacks, so the member initialisers in the header stay the one place where
    // defaults are set; a missing key leaves its option at that value.
    const SorvOptions d;
    SorvOptions o;
    o.includeSubfolders = json::value(v, "includeSubfolders", d.includeSubfolders);
    o.skipTaggedItems = json::value(v, "skipTaggedItems", d.skipTaggedItems);
    o.onlyTaggedItems = json::value(v, "onlyTaggedItems", d.onlyTaggedItems);
    o.skipBundleContents = json::value(v, "skipBundleContents", d.skipBundleContents);
    o.skipHiddenFiles = json::value(v, "skipHiddenFiles", d.skipHiddenFiles);
    o.removeEmptyFolders = json::value(v, "removeEmptyFolders", d.removeEmptyFolders);
    o.datedOutputFolder = json::value(v, "datedOutputFolder", d.datedOutputFolder);
    o.revealWhenDone = json::value(v, "revealWhenDone", d.revealWhenDone);
    o.onClash = json::value(v, "onClash", d.onClash);
    o.tokenDate = json::value(v, "tokenDate", d.tokenDate);
    o.layout = json::value(v, "layout", d.layout);
    o.leaveRecentDays = json::value(v, "leaveRecentDays", d.leaveRecentDays);
    return o;
}

// Keys fall back one by one: {"kind":"daily"} alone becomes daily with hour 9, minute 0 and
// weekday 2.
template <> Schedule as<Schedule>(const Json& v) {
    const Schedule d;
    Schedule s;
    s.kind = json::value(v, "kind", d.kind);
    s.hour = json::value(v, "hour", d.hour);
    s.minute = json::value(v, "minute", d.minute);
    s.weekday = json::value(v, "weekday", d.weekday);
    return s;
}

template <> Automation as<Automation>(const Json& v) {
    const Automation d;
    Automation a;
    a.watch = json::value(v, "watch", d.watch);
    // The nested schedule has two levels of fallback: if "schedule" is missing it is off, and if
    // it is partial its own reader fills in the rest.
    a.schedule = json::value(v, "schedule", d.schedule);
    a.allowTrash = json::value(v, "allowTrash", d.allowTrash);
    a.maxItemsWithoutPreview = json::value(v, "maxItemsWithoutPreview", d.maxItemsWithoutPreview);
    a.settleSeconds = json::value(v, "settleSeconds", d.settleSeconds);
    a.scheduleSince = json::optional<DateTime>(v, "scheduleSince");
    a.allowCloud = json::value(v, "allowCloud", d.allowCloud);
    return a;
}

template <> Profile as<Profile>(const Json& v) {
    Profile p;
    // The record drew a random id when it was built, so a setup stored without one gets a
    // different id at each read until it is saved.
    p.id = json::value<Uuid>(v, "id", p.id);
    p.name = json::value<std::string>(v, "name", "Folder");
    p.sourcePath = json::value<std::string>(v, "sourcePath", "");
    p.sourceBookmark = json::optional<Bytes>(v, "sourceBookmark");
    p.destinationPath = json::optional<std::string>(v, "destinationPath");
    p.destinationBookmark = json::optional<Bytes>(v, "destinationBookmark");
    // Tested by hand because the fallback is not the empty list the record starts with: a plain
    // default could not tell a missing list from one left empty on purpose.
    if (auto it = v.find("rules"); it != v.end() && !it->is_null())
        p.rules = json::arrayOf<Rule>(*it);
    else
        p.rules = BuiltInRules::all();
    p.options = json::value(v, "options", SorvOptions{});
    p.automation = json::value(v, "automation", Automation{});
    p.lastRun = json::optional<DateTime>(v, "lastRun");
    return p;
}

} // namespace json

} // namespace sorv
