/*
 * Checks how a setup's rules and options, the lessons, the run trigger and the items found become
 * a plan of moves, copies, tags and skipped items. Most tests hand in-memory items to
 * Planner::build with a fixed time, and read the outcome through fate() and rel(). The tests that
 * depend on scanning or on a name already taken write real files below a temporary home, and some
 * of them go through Planner::plan, which checks the folders and scans before it builds. HOME and
 * TZ are pinned, because source paths start with ~ and dates end up in folder and file names.
 */
#include "engine/Planner.h"
#include "journal/Lesson.h"
#include "model/BuiltInRules.h"
#include "model/EngineErrors.h"
#include "model/IgnoreList.h"
#include "model/Matcher.h"
#include "model/Paths.h"
#include "model/Safety.h"
#include "values/PathText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// What the value means depends on the kind: a folder for move, copy and compress, a name pattern
// for rename, the tag's text for tag. Trash is used without one.
RuleAction act(ActionKind kind, std::string value = {}) {
    RuleAction a;
    a.kind = kind;
    a.value = std::move(value);
    return a;
}

// A rule without conditions takes every item it is offered.
Rule takeAll(std::string name, std::vector<RuleAction> actions) {
    Rule r;
    r.name = std::move(name);
    r.actions = std::move(actions);
    return r;
}

// Items with another extension fall through to the rules after this one, so several of these can
// share one setup.
Rule extensionRule(std::string name, std::string ext, std::vector<RuleAction> actions) {
    Rule r = takeAll(std::move(name), std::move(actions));
    Condition c;
    c.field = ConditionField::fileExtension;
    c.op = ConditionOp::is;
    c.value = std::move(ext);
    r.conditions = {c};
    return r;
}

// The pattern is a full path for a leave-alone lesson and a name pattern such as "*.pdf" for a
// keep-out one, which also needs the name of the rule it holds back. The setup's id comes last
// here, unlike in the Lesson constructor, so that most callers can leave it out.
Lesson lesson(Lesson::Kind kind, std::string pattern, std::optional<std::string> ruleName = std::nullopt,
              std::optional<Uuid> profileID = std::nullopt) {
    return Lesson(kind, profileID, std::move(ruleName), std::move(pattern), "You moved these back yourself");
}

// The name is compared with its extension, as in "new.txt". This aims a rule at a single item, so
// that two items of one plan can meet different fates.
Rule nameRule(std::string name, std::string itemName, std::vector<RuleAction> actions) {
    Rule r = takeAll(std::move(name), std::move(actions));
    Condition c;
    c.field = ConditionField::name;
    c.op = ConditionOp::is;
    c.value = std::move(itemName);
    r.conditions = {c};
    return r;
}

// Sets the access and modification times alike; for a symbolic link the link itself is dated, not
// its target. A failed ASSERT leaves only this helper, so the calling test is marked as failed but
// runs on.
void setModified(const std::string& p, time_t unixSeconds) {
    const timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// Members are initialised in the order they are declared, so home has to stay above homeEnv and
// src, which both read it. The time zone is UTC so that expected dates and times do not depend on
// the machine.
class PlannerTest : public ::testing::Test {
  protected:
    TempDir home;
    ScopedEnv homeEnv{"HOME", home.path()};
    ScopedEnv tz{"TZ", "UTC"};
    std::string src = home / "Downloads";
    const DateTime now = *DateTime::fromIso8601("2026-03-05T09:41:00Z");

    void SetUp() override { makeDirs(src); }

    // The source path keeps its ~, so each plan also depends on the planner expanding it against
    // the pinned HOME.
    Profile setup(std::vector<Rule> rules) {
        Profile p;
        p.name = "Downloads";
        p.sourcePath = "~/Downloads";
        p.rules = std::move(rules);
        return p;
    }

    // An item in the source folder (not on disk), added and modified a week before `now`.
    FileItem item(const std::string& name, FileKind kind = FileKind::document) {
        FileItem i(src + "/" + name, std::nullopt, std::nullopt, kind, 100, kind == FileKind::folder, false,
                   kind == FileKind::alias);
        // All three dates become 2026-02-26 09:41 UTC. That is where the "2026-02-26" and
        // "2026-02" in expected names come from, while `now` itself lies in March.
        i.dateAdded = i.dateCreated = i.dateModified = now.adding(-7 * 86400.0);
        return i;
    }

    // Passes the items straight to the planner with no scan, and uses the fixture's fixed time. A
    // test that needs another time calls Planner::build itself.
    Plan build(const Profile& p, const std::vector<FileItem>& items, const std::vector<Lesson>& lessons = {},
               RunTrigger trigger = RunTrigger::manual) {
        return Planner::build(p, items, lessons, {}, trigger, now);
    }

    // What happened to the one item of a plan: its reason, "planned", "in place" or "arriving".
    static std::string fate(const Plan& plan) {
        // Meant for plans made from one item: with several, a single skipped item would hide the
        // planned ones. Items in place or still arriving are only counted, so they are looked for
        // after both lists.
        if (!plan.skipped.empty()) return plan.skipped.front().reason;
        if (!plan.items.empty()) return "planned";
        if (plan.alreadyInPlace) return "in place";
        if (plan.stillArriving) return "arriving";
        return "nothing";
    }

    static std::string rel(const Plan& plan, const std::optional<std::string>& p) {
        if (!p) return "-";
        // The slash is part of the comparison, so a sibling folder whose name merely begins like
        // the root is not cut. A path outside the root comes back whole.
        return p->starts_with(plan.root + "/") ? p->substr(plan.root.size() + 1) : *p;
    }
};

// Items that several steps would take: the first step in the order decides.
TEST_F(PlannerTest, TheFirstApplicableStepDecides) {
    // The rule takes everything, so an outcome other than "planned" means that another step held
    // the item back.
    Profile p = setup({takeAll("Everything", {act(ActionKind::move, "Sorted")})});
    p.options.leaveRecentDays = 1;
    FileItem outside("/usr/share/doc/readme.pdf", std::nullopt, std::nullopt, FileKind::pdf, 1, false, false,
                     false);
    outside.dateAdded = now;
    FileItem fresh = item("fresh.pdf");
    // An hour old, so inside the one day set above, while old.pdf with its week-old dates is not.
    fresh.dateAdded = now.adding(-3600);
    FileItem old = item("old.pdf");

    struct Case {
        const char* what;
        FileItem item;
        std::vector<Lesson> lessons;
        std::string expected;
    } cases[] = {
        {"protected, named by a lesson, recent and matched",
         outside,
         {lesson(Lesson::Kind::leaveAlone, "/usr/share/doc/readme.pdf")},
         "Protected: "},
        // A leave-alone lesson of another setup, its path in other letter case, still counts.
        {"lesson, recent and matched",
         fresh,
         {lesson(Lesson::Kind::leaveAlone, src + "/FRESH.PDF", std::nullopt, Uuid::random())},
         "You chose to always leave this alone"},
        {"recent and matched", fresh, {}, "New: added in the last day, so it stays for now"},
        {"blocked by a keep-out lesson",
         old,
         {lesson(Lesson::Kind::keepOut, "*.pdf", "Everything")},
         "Learned: you moved these back yourself, so \u201cEverything\u201d leaves items like this alone "
         "(Settings \u203a Learned)"},
        {"a keep-out lesson of another setup",
         old,
         {lesson(Lesson::Kind::keepOut, "*.pdf", "Everything", Uuid::random())},
         "planned"},
        {"matched", old, {}, "planned"},
    };
    for (const auto& c : cases) {
        const Plan plan = build(p, {c.item}, c.lessons);
        // Only the beginning is compared, because the "Protected: " reason goes on with text that
        // is not spelled out here.
        EXPECT_TRUE(fate(plan).starts_with(c.expected)) << c.what << ": " << fate(plan);
        // The count rises only when the recent step made the decision: fresh.pdf held by a lesson
        // leaves it at 0, although it is just as new.
        EXPECT_EQ(plan.leftRecent, c.expected.starts_with("New:") ? 1 : 0) << c.what;
    }
}

// A value of 0 turns the check off, so an item added a minute ago is planned. With 1, a day and a
// minute is already too old; with 3, two days is recent and four is not. In UTC each of these days
// has 24 hours, so the effect of a clock change is left to the next test.
TEST_F(PlannerTest, RecentItemsAreCountedInCalendarDays) {
    struct Case {
        std::int64_t days;
        double addedAgo;
        bool useCreated;
        std::string expected;
    } cases[] = {
        {0, 60, false, "planned"},
        {1, 60, false, "New: added in the last day, so it stays for now"},
        {1, 86400 + 60, false, "planned"},
        {3, 2 * 86400, false, "New: added in the last 3 days, so it stays for now"},
        {3, 2 * 86400, true, "New: added in the last 3 days, so it stays for now"}, // no date added: created
        {3, 4 * 86400, false, "planned"},
    };
    for (const auto& c : cases) {
        Profile p = setup({takeAll("All", {act(ActionKind::move, "Sorted")})});
        p.options.leaveRecentDays = c.days;
        FileItem i = item("a.txt");
        if (c.useCreated) {
            // With the date added gone, the planner has to fall back on the creation date, which
            // is set to two days ago.
            i.dateAdded.reset();
            i.dateCreated = now.adding(-c.addedAgo);
        } else {
            i.dateAdded = now.adding(-c.addedAgo);
        }
        EXPECT_EQ(fate(build(p, {i})), c.expected) << c.days << " " << c.addedAgo;
    }
    // Neither date: never recent.
    Profile p = setup({takeAll("All", {act(ActionKind::move, "Sorted")})});
    // The item keeps its modification date of a week ago, well inside these 30 days, so the result
    // also shows that this date is not used as a substitute.
    p.options.leaveRecentDays = 30;
    FileItem undated = item("u.txt");
    undated.dateAdded.reset();
    undated.dateCreated.reset();
    EXPECT_EQ(fate(build(p, {undated})), "planned");
}

TEST_F(PlannerTest, TheRecentCutOffCountsDaysAsTheRulesDo) {
    // Replaces the fixture's UTC for this test, since a day of 25 hours is needed to tell calendar
    // days from blocks of 24 hours.
    ScopedEnv berlin("TZ", "Europe/Berlin");
    // 02:30 on 28 October 2024; the day before, 02:30 happened twice (summer time first).
    const DateTime night = *DateTime::fromIso8601("2024-10-28T01:30:00Z");
    Condition addedToday;
    addedToday.field = ConditionField::dateAdded;
    addedToday.op = ConditionOp::withinLast;
    addedToday.value = "1";
    Rule rule = takeAll("Added today", {act(ActionKind::move, "Sorted")});
    rule.conditions = {addedToday};
    // One calendar day back from 02:30 is the first 02:30 of 27 October, at 00:30 UTC, and so 25
    // hours earlier. Items 23.5 and 24.5 hours old are therefore recent and one of 25.5 hours is
    // not. A plain 24-hour cut-off would get the middle one wrong.
    for (const double addedAgo : {3600.0 * 23.5, 3600.0 * 24.5, 3600.0 * 25.5}) {
        FileItem i = item("a.txt");
        i.dateAdded = night.adding(-addedAgo);
        // The matcher is asked directly, so that "within the last 1 day" in a rule and
        // leaveRecentDays = 1 are held to the same cut-off.
        const bool rulesCallItRecent = Matcher::matches(rule, i, night);
        Profile p = setup({rule});
        p.options.leaveRecentDays = 1;
        const Plan plan = Planner::build(p, {i}, {}, {}, RunTrigger::manual, night);
        EXPECT_EQ(plan.leftRecent == 1, rulesCallItRecent) << addedAgo / 3600 << " hours ago";
        EXPECT_EQ(rulesCallItRecent, addedAgo < 3600.0 * 25) << addedAgo / 3600 << " hours ago";
    }
}

TEST_F(PlannerTest, OnlyAutomaticRunsWaitForItemsStillArriving) {
    // Ages are seconds before `now`, so a negative one lies in the future. With -3600 and 1 the
    // later date is an hour ahead, and the item is planned although it was added a second ago;
    // with the modification date absent, the same added date makes it arriving. The rows with 2
    // and 5 seconds bracket the settle time.
    struct Case {
        RunTrigger trigger;
        std::optional<double> modifiedAgo; // absent: no modification date
        std::optional<double> addedAgo;
        std::string expected;
    } cases[] = {
        {RunTrigger::watch, 2, 3600, "arriving"},
        {RunTrigger::schedule, 3600, 2, "arriving"}, // the later of the two dates counts
        {RunTrigger::watch, 5, 3600, "planned"},     // quiet for the whole settle time
        {RunTrigger::manual, 2, 2, "planned"},
        {RunTrigger::cli, 0, 0, "planned"},
        {RunTrigger::watch, std::nullopt, std::nullopt, "planned"},
        // Dates in the future are no sign of an item arriving; waiting would last for ever.
        {RunTrigger::watch, -3600, -3600, "planned"},
        {RunTrigger::watch, -3600, 1, "planned"}, // the later date is the one that counts
        {RunTrigger::watch, std::nullopt, 1, "arriving"},
    };
    for (const auto& c : cases) {
        Profile p = setup({takeAll("All", {act(ActionKind::move, "Sorted")})});
        FileItem i = item("a.txt");
        // The optional type is spelled out because a DateTime and std::nullopt have no common type
        // for the conditional operator.
        i.dateModified = c.modifiedAgo ? std::optional<DateTime>(now.adding(-*c.modifiedAgo)) : std::nullopt;
        i.dateAdded = c.addedAgo ? std::optional<DateTime>(now.adding(-*c.addedAgo)) : std::nullopt;
        const Plan plan = build(p, {i}, {}, c.trigger);
        EXPECT_EQ(fate(plan), c.expected) << raw(c.trigger) << " " << c.modifiedAgo.value_or(-1);
        // An arriving item is counted but gets no entry with a reason, so automatic runs do not
        // report it as skipped.
        EXPECT_TRUE(plan.skipped.empty());
    }
}

TEST_F(PlannerTest, UnmatchedItemsGetAReasonByKind) {
    Rule disabled = takeAll("Off", {act(ActionKind::move, "X")});
    // This rule has no conditions and stands first, so if it were consulted while off, it would
    // take all four items and none would be left unmatched.
    disabled.enabled = false;
    const Profile p = setup({disabled, extensionRule("PDFs", "pdf", {act(ActionKind::move, "PDFs")})});
    const Plan plan = build(p, {item("Projects", FileKind::folder), item("shortcut", FileKind::alias),
                                item("notes.txt", FileKind::text), item("a.pdf", FileKind::pdf)});
    // The reasons come in the order of the items; a.pdf is missing here because the second rule
    // takes it.
    ASSERT_EQ(plan.skipped.size(), 3u);
    EXPECT_EQ(plan.skipped[0].reason, "Folders stay put unless the \u201cFolders\u201d rule is on");
    EXPECT_EQ(plan.skipped[1].reason, "Aliases stay put unless the \u201cAliases\u201d rule is on");
    EXPECT_EQ(plan.skipped[2].reason, "No rule is on for this kind of item");
    EXPECT_EQ(plan.unmatched, 3);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].ruleName, "PDFs");
}

TEST_F(PlannerTest, AnItemItsRuleMayNotTakeIsNotOfferedToALaterRule) {
    // The second rule would accept x.tmp as well, so if a refused item were passed on, it would
    // show up as "planned" instead of giving the guard's reason.
    const Profile p = setup({extensionRule("Junk", "tmp", {act(ActionKind::trash)}),
                             takeAll("Everything else", {act(ActionKind::move, "Other")})});
    const std::string guard = "\u201cJunk\u201d moves to Trash, which only happens when you tidy by hand";
    struct Case {
        RunTrigger trigger;
        bool allowTrash;
        std::string expected;
    } cases[] = {
        {RunTrigger::watch, false, guard},
        {RunTrigger::schedule, false, guard},
        {RunTrigger::watch, true, "planned"},
        {RunTrigger::manual, false, "planned"},
    };
    for (const auto& c : cases) {
        Profile q = p;
        // The switch matters for automatic runs only: the manual case leaves it off and the item
        // still goes to the Trash.
        q.automation.allowTrash = c.allowTrash;
        const Plan plan = build(q, {item("x.tmp")}, {}, c.trigger);
        EXPECT_EQ(fate(plan), c.expected) << raw(c.trigger);
        // In the refused cases the list is empty, so the first item may be read only after this
        // check.
        if (!plan.items.empty()) {
            EXPECT_TRUE(plan.items[0].trash);
        }
    }
    // A keep-out lesson on the first rule does not hand the item to the second.
    const Plan plan = build(p, {item("x.tmp")}, {lesson(Lesson::Kind::keepOut, "x.*", "Junk")});
    EXPECT_TRUE(fate(plan).starts_with("Learned: ")) << fate(plan);
}

TEST_F(PlannerTest, EachRuleCountsItsOwnItems) {
    // The counters run separately: a, c and d become Photo 1, 2 and 3, and b becomes Image 1. A
    // shared counter would give Image 2, Photo 3 and Photo 4 instead.
    const Profile p = setup({extensionRule("Numbered", "jpg", {act(ActionKind::rename, "Photo {counter}")}),
                             extensionRule("Others", "png", {act(ActionKind::rename, "Image {counter}")})});
    const Plan plan = build(p, {item("a.jpg"), item("b.png"), item("c.jpg"), item("d.jpg")});
    std::vector<std::string> names;
    for (const auto& i : plan.items)
        names.push_back(path::lastComponent(*i.moveTo));
    EXPECT_EQ(names, (std::vector<std::string>{"Photo 1.jpg", "Image 1.png", "Photo 2.jpg", "Photo 3.jpg"}));
}

TEST_F(PlannerTest, ActionsWorkInTheirOrder) {
    // Each action works on the name and folder left by the ones before it, so the same rename
    // reaches a later copy but not an earlier one. The copy's folder is still taken from the root,
    // not from where the item was moved. A blank compress folder means the item's new folder, and
    // the archive swaps .pdf for .zip. {date} and {year} come from the item's own dates, hence
    // 2026-02-26 and not 5 March.
    struct Case {
        const char* what;
        std::vector<RuleAction> actions;
        // A "-" stands for a path that is absent, as rel() returns it.
        std::string moveTo, copyTo, compressTo;
    } cases[] = {
        {"rename then copy names the copy after the new name",
         {act(ActionKind::rename, "{date} {name}"), act(ActionKind::copy, "Backup")},
         "2026-02-26 report.pdf",
         "Backup/2026-02-26 report.pdf",
         "-"},
        {"copy before rename keeps the old name",
         {act(ActionKind::copy, "Backup"), act(ActionKind::rename, "New")},
         "New.pdf",
         "Backup/report.pdf",
         "-"},
        {"compress without folder goes beside the moved item",
         {act(ActionKind::move, "Docs/{year}"), act(ActionKind::compress, " ")},
         "Docs/2026/report.pdf",
         "-",
         "Docs/2026/report.zip"},
        {"compress into a folder", {act(ActionKind::compress, "Zips")}, "-", "-", "Zips/report.zip"},
        {"an empty copy folder is the root", {act(ActionKind::copy, "")}, "-", "report.pdf", "-"},
        {"a slash in the new name becomes a dash", {act(ActionKind::rename, " a/b ")}, "a-b.pdf", "-", "-"},
        {"move and Trash: only the Trash",
         {act(ActionKind::move, "Docs"), act(ActionKind::trash)},
         "-",
         "-",
         "-"},
    };
    for (const auto& c : cases) {
        const Plan plan = build(setup({takeAll("R", c.actions)}), {item("report.pdf", FileKind::pdf)});
        ASSERT_EQ(plan.items.size(), 1u) << c.what << ": " << fate(plan);
        const PlanItem& i = plan.items[0];
        EXPECT_EQ(rel(plan, i.moveTo), c.moveTo) << c.what;
        EXPECT_EQ(rel(plan, i.copyTo), c.copyTo) << c.what;
        EXPECT_EQ(rel(plan, i.compressTo), c.compressTo) << c.what;
    }
}

TEST_F(PlannerTest, RenamesKeepTheExtensionOfFilesAndPackagesOnly) {
    // The ".2024" belongs to the folder's name, so nothing is carried over and the result is plain
    // "New".
    FileItem folder = item("Photos.2024", FileKind::folder);
    // item() marks only the folder kind as a directory, so the two flags that make this a package
    // are set by hand below.
    FileItem package = item("Thing.app", FileKind::application);
    package.isDirectory = package.isPackage = true;
    const Plan plan = build(setup({takeAll("R", {act(ActionKind::rename, "New")})}),
                            {folder, package, item("a.PDF", FileKind::pdf)});
    ASSERT_EQ(plan.items.size(), 3u);
    EXPECT_EQ(path::lastComponent(*plan.items[0].moveTo), "New");
    EXPECT_EQ(path::lastComponent(*plan.items[1].moveTo), "New.app");
    // The extension that is kept is also put in lower case: a.PDF becomes New.pdf.
    EXPECT_EQ(path::lastComponent(*plan.items[2].moveTo), "New.pdf");
}

TEST_F(PlannerTest, ItemsWithNothingToDoAreAlreadyInPlace) {
    FileItem tagged = item("tagged.txt");
    tagged.tags = {"Red"};
    // The text is tidied before it is compared: " Red " equals the tag already there, and a new
    // name of spaces or dots comes to nothing, so no rename is left. An empty move folder means
    // the root, where the item already lies.
    struct Case {
        const char* what;
        std::vector<RuleAction> actions;
        FileItem item;
        std::string expected;
    } cases[] = {
        {"no actions", {}, item("a.txt"), "in place"},
        {"a tag it carries", {act(ActionKind::tag, " Red ")}, tagged, "in place"},
        {"a new tag", {act(ActionKind::tag, "Blue")}, tagged, "planned"},
        {"a rename to nothing but spaces", {act(ActionKind::rename, "  \t ")}, item("a.txt"), "in place"},
        {"a rename to dots", {act(ActionKind::rename, "..")}, item("a.txt"), "in place"},
        {"a move into its own folder", {act(ActionKind::move, "")}, item("a.txt"), "in place"},
    };
    for (const auto& c : cases) {
        const Plan plan = build(setup({takeAll("R", c.actions)}), {c.item});
        EXPECT_EQ(fate(plan), c.expected) << c.what;
    }
}

TEST_F(PlannerTest, TagsAreAddedOnceInActionOrder) {
    FileItem i = item("a.txt");
    i.tags = {"Red"};
    // Red is dropped because the item carries it, the second Work because it is already being
    // added, and the empty tag because it has no text. "red" stays, since tags that differ in
    // letter case count as different.
    const Plan plan = build(setup({takeAll("R", {act(ActionKind::tag, "Work"), act(ActionKind::tag, "Red"),
                                                 act(ActionKind::tag, "Work"), act(ActionKind::tag, ""),
                                                 act(ActionKind::tag, "red")})}),
                            {i});
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].addTags, (std::vector<std::string>{"Work", "red"}));
    // Tagging alone leaves the item where it is, so no target path is set.
    EXPECT_FALSE(plan.items[0].moveTo);
}

TEST_F(PlannerTest, BuiltInRulesFollowTheLayoutAndGroupByKindFolder) {
    Profile p = setup(BuiltInRules::all());
    p.options.layout = FolderLayout::byKindMonth;
    FileItem photo = item("photo.jpg", FileKind::image);
    Rule mine = extensionRule("My PDFs", "pdf", {act(ActionKind::move, "Papers")});
    // Placed in front because the first matching rule takes the item, so a.pdf reaches this rule
    // before any built-in one.
    p.rules.insert(p.rules.begin(), mine);
    const Plan plan = build(p, {photo, item("a.pdf", FileKind::pdf)});
    ASSERT_EQ(plan.items.size(), 2u) << fate(plan);
    // The month is that of the item's dates, February, not of the run in March.
    EXPECT_EQ(rel(plan, plan.items[0].moveTo), "Images/2026-02/photo.jpg");
    // The group is the kind's folder without the month, so photos from different months would
    // still be listed together. The user's own rule groups under its name, not under its folder
    // "Papers".
    EXPECT_EQ(plan.items[0].group, "Images");
    EXPECT_EQ(rel(plan, plan.items[1].moveTo), "Papers/a.pdf"); // no layout for the user's own rule
    EXPECT_EQ(plan.items[1].group, "My PDFs");
}

TEST_F(PlannerTest, TheDatedOutputFolderNamesTheRootAndTheDestinationIsTheBase) {
    Profile p = setup({takeAll("R", {act(ActionKind::move, "Docs")})});
    p.destinationPath = "~/Sorted";
    p.options.datedOutputFolder = true;
    const Plan plan = build(p, {item("a.txt")});
    // The time is written with a dot, 09.41, and follows the time zone, which is why the fixture
    // pins it. The root is this dated folder, and the rule's "Docs" is placed below it.
    EXPECT_EQ(plan.root, home / "Sorted/Tidied 2026-03-05 at 09.41");
    EXPECT_EQ(plan.source, src);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(*plan.items[0].moveTo, plan.root + "/Docs/a.txt");
    EXPECT_EQ(plan.profileID, p.id);
    EXPECT_EQ(plan.profileName, "Downloads");
}

TEST_F(PlannerTest, TheHomeFolderIsReachedOnlyByThePatternAsWritten) {
    // Here {name} fills in as "~", making the target "~/…". If the ~ were expanded after the
    // pattern is filled in, the item would land in the home folder; it has to become a folder
    // literally called "~" below the source.
    FileItem tilde = item("~.pdf", FileKind::pdf);
    tilde.whereFrom = {"https://~/x"};
    const Plan plan = build(setup({takeAll("R", {act(ActionKind::move, "{name}/{source}")})}), {tilde});
    ASSERT_EQ(plan.items.size(), 1u) << fate(plan);
    EXPECT_TRUE(plan.items[0].moveTo->starts_with(src + "/~/")) << *plan.items[0].moveTo;
}

// Under "replace if older" the item in the way goes to the Trash and the newcomer takes its
// name. The one in the way is never an item of this tidy: not one a later rule moves (the
// executor would carry the newcomer off in its stead and trash the original), nor one the
// user said to leave alone, ignores, or the scan leaves out. A newer "new.txt" is renamed
// onto an older item already in the folder; both must stay.
TEST_F(PlannerTest, ReplacingIfOlderNeverTrashesAnItemOfTheSameTidy) {
    // The trace prints these as numbers in the order declared, so 0 in a failure message is
    // movedByALaterRule.
    enum class Old { movedByALaterRule, leftAloneByALesson, onTheIgnoreList, hiddenAndLeftOutQuietly };
    const struct {
        Old old;
        std::string oldName;
        std::string renameTo;
    } cases[] = {{Old::movedByALaterRule, "a.txt", "a"},
                 {Old::leftAloneByALesson, "a.txt", "a"},
                 {Old::onTheIgnoreList, "a.txt", "a"},
                 {Old::hiddenAndLeftOutQuietly, ".a.txt", ".a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.old));
        // Each case starts afresh; otherwise the a.txt of the earlier cases would still lie beside
        // .a.txt in the last one. writeFile brings the folder back.
        removeTree(src);
        const std::string old = src + "/" + c.oldName;
        writeFile(old, "old");
        writeFile(src + "/new.txt", "new");
        // The item in the way is the older one, so by dates alone the policy would replace it.
        // Only its part in this tidy can prevent that.
        setModified(old, 1'600'000'000);
        setModified(src + "/new.txt", 1'700'000'000);

        // The rename keeps .txt, so "a" aims at a.txt and ".a" at .a.txt, exactly the name already
        // taken. Standing first, this rule also keeps new.txt from the general rule added below.
        std::vector<Rule> rules{nameRule("Rename", "new.txt", {act(ActionKind::rename, c.renameTo)})};
        if (c.old == Old::movedByALaterRule)
            rules.push_back(takeAll("Texts", {act(ActionKind::move, "Docs")}));
        std::vector<Lesson> lessons;
        if (c.old == Old::leftAloneByALesson)
            lessons.push_back(lesson(Lesson::Kind::leaveAlone, Paths::canonical(old)));
        std::vector<std::string> ignored;
        if (c.old == Old::onTheIgnoreList) ignored.push_back(old);
        Profile p = setup(std::move(rules));
        p.options.onClash = ClashPolicy::replaceIfOlder;

        // Planner::plan is needed here, because ignored and hidden items are left out by the scan
        // and Planner::build on its own would not be given them.
        const Plan plan = Planner::plan(p, IgnoreList(ignored), lessons, {}, RunTrigger::manual, now);
        // Looked up by its original name, since the plan may also hold the older item.
        const auto renamed = std::find_if(plan.items.begin(), plan.items.end(),
                                          [](const PlanItem& pi) { return pi.item.name == "new.txt"; });
        ASSERT_NE(renamed, plan.items.end());
        // The streamed value is evaluated only if the check fails, and then the optional does hold
        // a path.
        EXPECT_FALSE(renamed->replaces) << *renamed->replaces;
        // The number goes before the extension: a.txt gives "a 2.txt" and .a.txt gives ".a 2.txt".
        const std::string kept = src + "/" + path::deletingPathExtension(c.oldName) + " 2.txt";
        EXPECT_EQ(renamed->moveTo.value_or("-"), kept);
    }

    // An older item outside the tidy is still replaced.
    removeTree(src);
    writeFile(src + "/new.txt", "new");
    writeFile(src + "/Docs/new.txt", "old");
    setModified(src + "/Docs/new.txt", 1'600'000'000);
    setModified(src + "/new.txt", 1'700'000'000);
    Profile p = setup({takeAll("Texts", {act(ActionKind::move, "Docs")})});
    p.options.onClash = ClashPolicy::replaceIfOlder;
    const Plan plan = Planner::plan(p, IgnoreList({}), {}, {}, RunTrigger::manual, now);
    // The rule has no conditions, yet the folder Docs itself does not appear as a planned item.
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].replaces.value_or("-"), src + "/Docs/new.txt");
}

// What the tidy does with the older item decides whether a newer one may replace it: an
// item it acts on, or one a test protects, keeps its place (the newcomer is numbered); one
// that no rule takes, or that its rule leaves just as it is, is replaced. The older item
// comes after the newcomer in scan order, so it must be decided first.
TEST_F(PlannerTest, ReplacingIfOlderSparesExactlyWhatMustNotBeTouched) {
    // Only the last two are replaced. Tagging counts as acting on the item even though it stays in
    // its place.
    enum class Old {
        movedByItsRule,
        trashedByItsRule,
        taggedInPlace,
        leftAloneByALesson,
        keptOutByALesson,
        recent,
        stillArriving,
        matchedByNoRule,
        alreadyInPlace,
    };
    const struct {
        Old old;
        bool replaced;
    } cases[] = {
        {Old::movedByItsRule, false},     {Old::trashedByItsRule, false}, {Old::taggedInPlace, false},
        {Old::leftAloneByALesson, false}, {Old::keptOutByALesson, false}, {Old::recent, false},
        {Old::stillArriving, false},      {Old::matchedByNoRule, true},   {Old::alreadyInPlace, true},
    };
    // One pair of files serves all cases, since planning moves nothing and b.txt is still there
    // for the next round.
    const std::string oldPath = src + "/b.txt";
    writeFile(src + "/a.txt", "new");
    writeFile(oldPath, "old");
    setModified(oldPath, 1'600'000'000);
    setModified(src + "/a.txt", 1'700'000'000);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.old));
        FileItem newer = item("a.txt");
        // The dates in memory repeat those on disk, so a.txt is the newer one whichever of the two
        // is read.
        newer.dateModified = DateTime::fromUnix(1'700'000'000);
        FileItem older = item("b.txt");
        older.dateModified = DateTime::fromUnix(1'600'000'000);

        std::vector<Rule> rules{nameRule("Rename", "a.txt", {act(ActionKind::rename, "b")})};
        // Adds to `rules` by reference, so it may be called only before the list is moved into the
        // setup after the switch.
        const auto ruleForOld = [&](std::vector<RuleAction> actions) {
            rules.push_back(nameRule("Texts", "b.txt", std::move(actions)));
        };
        std::vector<Lesson> lessons;
        Profile p = setup({});
        RunTrigger trigger = RunTrigger::manual;
        switch (c.old) {
        case Old::movedByItsRule:
            ruleForOld({act(ActionKind::move, "Docs")});
            break;
        case Old::trashedByItsRule:
            ruleForOld({act(ActionKind::trash)});
            break;
        case Old::taggedInPlace:
            ruleForOld({act(ActionKind::tag, "Old")});
            break;
        case Old::leftAloneByALesson:
            lessons.push_back(lesson(Lesson::Kind::leaveAlone, Paths::canonical(oldPath)));
            break;
        case Old::keptOutByALesson:
            // A keep-out lesson works through the rule it names, so b.txt must first match "Texts"
            // for the lesson to hold it back.
            ruleForOld({act(ActionKind::move, "Docs")});
            lessons.push_back(lesson(Lesson::Kind::keepOut, "b.*", "Texts"));
            break;
        case Old::recent:
            // The option covers both items, but a.txt was added a week ago and is still renamed;
            // only b.txt, an hour old, is held.
            p.options.leaveRecentDays = 1;
            older.dateAdded = now.adding(-3600);
            break;
        case Old::stillArriving:
            trigger = RunTrigger::watch;
            // Replacing sends the older item to the Trash, which an automatic run may be barred
            // from doing. Allowing it leaves the item's arrival as the reason for the numbered
            // name.
            p.automation.allowTrash = true;
            older.dateAdded = now.adding(-1);
            break;
        // The only rule in this case names a.txt, so nothing takes b.txt.
        case Old::matchedByNoRule:
            break;
        case Old::alreadyInPlace:
            // A rule without actions takes the item and changes nothing, which is what makes it
            // already in place.
            ruleForOld({});
            break;
        }
        p.rules = std::move(rules);
        p.options.onClash = ClashPolicy::replaceIfOlder;

        const Plan plan = Planner::build(p, {newer, older}, lessons, {}, trigger, now);
        const auto renamed = std::find_if(plan.items.begin(), plan.items.end(),
                                          [](const PlanItem& pi) { return pi.item.name == "a.txt"; });
        ASSERT_NE(renamed, plan.items.end());
        if (c.replaced) {
            EXPECT_EQ(renamed->replaces.value_or("-"), oldPath);
            // The newcomer takes the very path of the item it replaces, so both fields hold the
            // same value.
            EXPECT_EQ(renamed->moveTo.value_or("-"), oldPath);
        } else {
            EXPECT_FALSE(renamed->replaces) << *renamed->replaces;
            EXPECT_EQ(renamed->moveTo.value_or("-"), src + "/b 2.txt");
        }
    }
}

TEST_F(PlannerTest, PlanChecksTheFoldersThenScansAndBuilds) {
    writeFile(src + "/a.pdf", "x");
    writeFile(src + "/.hidden", "x");
    writeFile(src + "/ignored.txt", "x");
    Profile p = setup({extensionRule("PDFs", "pdf", {act(ActionKind::move, "PDFs")})});
    // The ignore list accepts a bare name here, while an earlier test gives it a full path.
    Plan plan = Planner::plan(p, IgnoreList({"ignored.txt"}), {}, {}, RunTrigger::manual, now);
    ASSERT_EQ(plan.items.size(), 1u);
    ASSERT_EQ(plan.skipped.size(), 1u); // the scanner's: the unmatched hidden file is quiet
    EXPECT_EQ(plan.skipped[0].reason, "On your ignore list");
    EXPECT_GE(plan.quietSkipped, 1);
    EXPECT_FALSE(plan.warning);

    // A cloud source, then only a cloud destination, gives the plan its warning.
    const std::string cloud = home / "Library/CloudStorage/Drive/In";
    writeFile(cloud + "/b.pdf", "x");
    Profile c = p;
    c.sourcePath = cloud;
    plan = Planner::plan(c, IgnoreList({}), {}, {}, RunTrigger::manual, now);
    ASSERT_TRUE(plan.warning);
    // Compared with the text Safety itself gives, so a change of wording there does not break this
    // test.
    EXPECT_EQ(*plan.warning, Safety::check(cloud).text);
    ASSERT_EQ(plan.items.size(), 1u);
    // Copied from p, so its source is the ordinary Downloads folder and the warning can come only
    // from the destination.
    Profile d = p;
    d.destinationPath = cloud;
    plan = Planner::plan(d, IgnoreList({}), {}, {}, RunTrigger::manual, now);
    EXPECT_EQ(plan.warning, std::optional<std::string>(Safety::check(cloud).text));

    // The home folder as a whole is refused as a source, although a folder inside it is accepted.
    p.sourcePath = home.path();
    EXPECT_THROW((void)Planner::plan(p, IgnoreList({}), {}, {}, RunTrigger::manual, now), SorvError);
    // The source is made valid again, so that the destination is the only thing left to refuse.
    p.sourcePath = "~/Downloads";
    p.destinationPath = "/usr";
    // Caught by hand instead of with EXPECT_THROW, because the error's code and the start of its
    // message are checked too. FAIL is reached only if planning returns normally.
    try {
        (void)Planner::plan(p, IgnoreList({}), {}, {}, RunTrigger::manual, now);
        FAIL() << "no error";
    } catch (const SorvError& e) {
        EXPECT_EQ(e.code(), SorvError::Code::protectedFolder);
        EXPECT_TRUE(std::string(e.what()).starts_with("The destination can\u2019t be used. ")) << e.what();
    }
}

} // namespace
