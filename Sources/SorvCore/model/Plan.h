#pragma once
// The preview of one tidy: for every item a setup's rules take, a `PlanItem` saying
// exactly what will happen to it, plus what is left alone and why and a few counts.
// Nothing on disk changes while a plan exists. It is what the user approves (after
// unticking items), what an automatic run checks against its limits, what the journal
// records (setup id, setup name and source folder) and what the executor carries out.
//
// Plans and their items are values: whoever holds a plan owns its copy. `Plan` has no
// equality; `PlanItem` compares every field. Any thread may use them.

#include "model/EngineErrors.h"
#include "model/FileItem.h"
#include "model/Profile.h"
#include "values/Uuid.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorv {

struct PlanItem {
    FileItem item;                         // as read when planning
    Uuid ruleID;                           // the rule that takes the item
    std::string ruleName;                  // kept for display and for the journal
    std::optional<std::string> moveTo;     // full new location (folder and final name); absent: stays
    std::optional<std::string> copyTo;     // full location of a copy to make
    std::optional<std::string> compressTo; // full location of a ZIP archive to make
    std::vector<std::string> addTags;      // tags the item lacks, each once, in action order
    bool trash = false;
    std::optional<std::string> replaces; // an existing item at moveTo that goes to the Trash first
    std::optional<std::string> note;     // how a clash was handled, why a duplicate goes
    std::string group;                   // heading to list the item under; may be empty
    bool include = true;                 // cleared when the user unticks the item

    /// The item's path: a plan holds each path at most once.
    const std::string& id() const { return item.url; }
    /// Trashed, or replacing an older item.
    bool isDestructive() const { return trash || replaces.has_value(); }
    /// One line telling what happens to the item ("→ Images/2026, tag Red, Work"); "" when
    /// nothing does. Folders are shown relative to `root` (the plan's root).
    std::string describe(const std::string& root) const;

    bool operator==(const PlanItem&) const = default;
};

struct Plan {
    std::optional<Uuid> profileID; // absent for a plan that no setup made (duplicates)
    std::string profileName;
    std::string source; // the folder being tidied ("~" expanded)
    std::string root;   // where destination patterns start (destination or source, plus a dated folder)
    std::vector<PlanItem> items;      // in the order the scanner listed them
    std::vector<SkippedItem> skipped; // the scanner's first, then the planner's
    int quietSkipped = 0;
    int unmatched = 0;
    int alreadyInPlace = 0;
    int stillArriving = 0;
    std::optional<std::string> warning;
    SorvOptions options;
    DateTime createdAt;
    int leftRecent = 0;

    int includedCount() const;
    int destructiveCount() const;
    /// The items to carry out, in plan order.
    std::vector<PlanItem> included() const;
    /// All items (included or not) grouped by `group`, or by rule name when that is empty;
    /// groups in order of first appearance, items in plan order.
    std::vector<std::pair<std::string, std::vector<PlanItem>>> groups() const;
    /// `groups` pointing into the plan's own items instead of copying them; valid while
    /// the plan's items are unchanged.
    std::vector<std::pair<std::string, std::vector<const PlanItem*>>> groupedItems() const;
};

namespace Planner {

/// The short form of a folder in plan texts and messages: the root's name for the root
/// itself, a path relative to the root inside it, else the path with "~" for the home
/// folder.
std::string display(const std::string& url, const std::string& root);

} // namespace Planner

} // namespace sorv
