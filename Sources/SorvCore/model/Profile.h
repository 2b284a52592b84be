#pragma once
// A folder setup (`Profile`): which folder is tidied, where tidied items go, the ordered
// rules, the tidy options and the automatic-tidying settings; plus `RunTrigger`, what
// started a run.
//
// Setups are stored as JSON in the journal database and carried in rule files. Reading is
// lenient about missing keys (every one has a default; a setup without "rules" starts with
// the built-in rules) and strict about types and enumeration texts: any wrong value throws
// JsonError and nothing of the setup is read. Keys the records do not know are dropped on
// the next write. Dates and bytes take the enclosing document's form (here: seconds since
// 2001 and Base64; rule files convert dates to ISO-8601 themselves).
// Plain values: a caller works on its own copy; any thread may use them.

#include "model/Rule.h"
#include "values/Json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

enum class ClashPolicy { keepBoth, skip, replaceIfOlder };
inline constexpr std::array allClashPolicies{ClashPolicy::keepBoth, ClashPolicy::skip,
                                             ClashPolicy::replaceIfOlder};
std::optional<ClashPolicy> clashPolicyFromRaw(std::string_view text);
std::string_view raw(ClashPolicy policy);
std::string_view label(ClashPolicy policy);

enum class FolderLayout { byKind, byKindYear, byKindMonth };
inline constexpr std::array allFolderLayouts{FolderLayout::byKind, FolderLayout::byKindYear,
                                             FolderLayout::byKindMonth};
std::optional<FolderLayout> folderLayoutFromRaw(std::string_view text);
std::string_view raw(FolderLayout layout);
std::string_view label(FolderLayout layout);
/// The folder pattern a built-in rule's move target becomes under the layout: the base,
/// then "/{year}" or "/{year}-{month}". The base is taken as it is (not trimmed).
std::string folderTemplate(FolderLayout layout, std::string_view base);

enum class ScheduleKind { off, hourly, daily, weekly, atLogin };
inline constexpr std::array allScheduleKinds{ScheduleKind::off, ScheduleKind::hourly, ScheduleKind::daily,
                                             ScheduleKind::weekly, ScheduleKind::atLogin};
std::optional<ScheduleKind> scheduleKindFromRaw(std::string_view text);
std::string_view raw(ScheduleKind kind);
std::string_view label(ScheduleKind kind);

/// What started a run; stored with every journaled run. No picker lists triggers, so
/// there is no list of all of them.
enum class RunTrigger { manual, watch, schedule, cli, duplicates, service };
std::optional<RunTrigger> runTriggerFromRaw(std::string_view text);
std::string_view raw(RunTrigger trigger);
std::string_view label(RunTrigger trigger);

struct SorvOptions {
    bool includeSubfolders = false;
    bool skipTaggedItems = false;
    bool onlyTaggedItems = false;
    bool skipBundleContents = true; // kept and carried; the scan treats bundles as single items regardless
    bool skipHiddenFiles = true;
    bool removeEmptyFolders = true;
    bool datedOutputFolder = false;
    bool revealWhenDone = false;
    ClashPolicy onClash = ClashPolicy::keepBoth;
    ConditionField tokenDate = ConditionField::dateAdded; // non-date fields count as dateAdded
    FolderLayout layout = FolderLayout::byKind;
    std::int64_t leaveRecentDays = 0; // 0 or less: off

    bool operator==(const SorvOptions&) const = default;
};

/// No range checks: values are kept as read (the scheduler decides what they mean).
struct Schedule {
    ScheduleKind kind = ScheduleKind::off;
    std::int64_t hour = 9;
    std::int64_t minute = 0;
    std::int64_t weekday = 2; // 1 is Sunday

    bool operator==(const Schedule&) const = default;
};

struct Automation {
    bool watch = false;
    Schedule schedule;
    bool allowTrash = false;
    std::int64_t maxItemsWithoutPreview = 500;
    std::int64_t settleSeconds = 5;
    std::optional<DateTime> scheduleSince; // a schedule counts from the later of this and lastRun
    bool allowCloud = false;

    bool isOn() const { return watch || schedule.kind != ScheduleKind::off; }

    bool operator==(const Automation&) const = default;
};

struct Profile {
    Uuid id = Uuid::random();
    std::string name = "Folder";
    std::string sourcePath;                     // a leading "~" stands for the home folder
    std::optional<Bytes> sourceBookmark;        // opaque to the core
    std::optional<std::string> destinationPath; // absent or empty: tidy in place
    std::optional<Bytes> destinationBookmark;
    std::vector<Rule> rules; // tried in order
    SorvOptions options;
    Automation automation;
    std::optional<DateTime> lastRun;

    Profile() = default;
    Profile(Uuid id, std::string name, std::string sourcePath, std::optional<std::string> destinationPath,
            std::vector<Rule> rules, SorvOptions options, Automation automation);

    /// The source folder with a leading tilde expanded; nothing else is normalised.
    std::string sourceURL() const;
    /// The destination folder when one is set (any non-empty text), else the source folder.
    std::string destinationURL() const;
    /// Same folder after lexical standardisation; letter case counts, normalisation form does not.
    bool tidiesInPlace() const;

    bool operator==(const Profile&) const = default;
};

Json toJson(ClashPolicy policy);
Json toJson(FolderLayout layout);
Json toJson(ScheduleKind kind);
Json toJson(RunTrigger trigger);
Json toJson(const SorvOptions& options);
Json toJson(const Schedule& schedule);
Json toJson(const Automation& automation);
Json toJson(const Profile& profile);

namespace json {
template <> ClashPolicy as<ClashPolicy>(const Json& value);
template <> FolderLayout as<FolderLayout>(const Json& value);
template <> ScheduleKind as<ScheduleKind>(const Json& value);
template <> RunTrigger as<RunTrigger>(const Json& value);
template <> SorvOptions as<SorvOptions>(const Json& value);
template <> Schedule as<Schedule>(const Json& value);
template <> Automation as<Automation>(const Json& value);
/// A missing or null "rules" gives BuiltInRules::all(); a present list (even empty) is kept.
template <> Profile as<Profile>(const Json& value);
} // namespace json

} // namespace sorv
