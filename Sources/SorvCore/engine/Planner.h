#pragma once
// Turns a folder setup and the items the scanner listed into a plan: for every item, what
// happens to it, or why it is left alone. Changes nothing on disk; it only looks at the
// disk to see whether names are taken and to read an item that is in the way.
//
// Each item is decided on its own, in scan order; the first test that applies settles it:
// protected paths, leave-alone lessons, recent items, items still arriving (automatic runs
// only), no matching enabled rule, keep-out lessons, the automatic-run Trash guard, and
// otherwise the first matching enabled rule's actions. Placing the item and handling name
// clashes is the Placer's work.
//
// Stateless between calls; several builds may run at once on different threads.

#include "journal/Lesson.h"
#include "model/FileItem.h"
#include "model/FolderPattern.h"
#include "model/IgnoreList.h"
#include "model/Plan.h"
#include "model/Profile.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace sorv {

namespace Planner {

/// The plan for `items` (the scanner's items, in scan order). `lessons` are the learner's
/// lessons to obey; `cantMove` holds canonical paths of items whose earlier move failed for
/// want of a Trash on their disk; `now` is the moment conditions, recent and still-arriving
/// items are judged against, and whose date and time name a dated output folder. Never fails.
/// Under "replace if older" a move replaces none of `items` that the plan acts on or that
/// a test leaves alone (protected, named by a lesson, recent, still arriving); one that no
/// rule takes, or that its rule leaves just as it is, may be replaced when older.
[[nodiscard]] Plan build(const Profile& profile, const std::vector<FileItem>& items,
                         const std::vector<Lesson>& lessons, const std::unordered_set<std::string>& cantMove,
                         RunTrigger trigger, DateTime now);
/// The same, taking the items over (the list is left empty): large plans need no second copy.
[[nodiscard]] Plan build(const Profile& profile, std::vector<FileItem>&& items,
                         const std::vector<Lesson>& lessons, const std::unordered_set<std::string>& cantMove,
                         RunTrigger trigger, DateTime now);

/// Checks the setup's folders, scans and builds in one call; nor are the items the scanner
/// left out ever replaced. Throws
/// `SorvError::protectedFolder` for a protected source or destination folder, and whatever
/// `Scanner::scan` throws.
[[nodiscard]] Plan plan(const Profile& profile, const IgnoreList& ignore, const std::vector<Lesson>& lessons,
                        const std::unordered_set<std::string>& cantMove, RunTrigger trigger, DateTime now,
                        const std::function<bool()>& isCancelled = {});

} // namespace Planner
} // namespace sorv
