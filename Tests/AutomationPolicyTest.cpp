/*
 * Moves a clock by hand and checks when AutomationPolicy lets a folder change, a schedule or a
 * sweep start a tidy. The policy gets the wall clock as an argument and reads the steady clock
 * through a function, so the fixture's `at` moves both together. runStarted and runFinished
 * enclose a run, failed and succeeded control the back-off, and reset forgets part of this for one
 * setup. The last test checks the separate question of whether a finished plan may run by itself
 * or must wait for its preview.
 */
#include "automation/AutomationPolicy.h"
#include "automation/Scheduler.h"

#include <gtest/gtest.h>

using namespace sorv;
using Action = AutomationPolicy::WatchAction;

class AutomationPolicyTest : public ::testing::Test {
  protected:
    double steady = 0; // the steady clock, which `at` moves along with the wall clock
    // Captures the fixture, not a value, so the policy sees each later change of `steady`.
    AutomationPolicy policy{[this] { return steady; }};
    Uuid id = Uuid::random();
    DateTime t0 = DateTime{800000000};
    // Sets the steady clock as a side effect, even when only the returned time seems to matter.
    // Used as an argument it takes effect before the policy is called. Times may also go backwards
    // between calls.
    DateTime at(double seconds) {
        steady = seconds;
        return t0.adding(seconds);
    }
    Action changedAt(double seconds, const Uuid& which, std::int64_t settle) {
        at(seconds);
        return policy.folderChanged(which, settle);
    }
    // True means that a change came in while the run was going and still needs a look.
    bool finishedAt(double seconds) {
        at(seconds);
        return policy.runFinished(id);
    }
};

// The run ends at 0 s, so a change at 3 s is ignored and one at 4 s counts. The delay is the
// settle time, taken as at least 1, plus one second: 5 gives 6, 30 gives 31, and both 0 and -10
// give 2.
TEST_F(AutomationPolicyTest, QuietSpellAfterARunThenTheSettleDelay) {
    policy.runStarted(id);
    EXPECT_TRUE(policy.isRunning(id));
    EXPECT_FALSE(finishedAt(0));
    EXPECT_FALSE(policy.isRunning(id));
    EXPECT_EQ(changedAt(3, id, 5), Action::ignore());
    EXPECT_EQ(changedAt(4, id, 5), Action::tidy(6)) << "the quiet spell ends at 4 s";
    EXPECT_EQ(changedAt(5, id, 5), Action::tidy(6));
    EXPECT_EQ(changedAt(5, id, 0), Action::tidy(2));
    EXPECT_EQ(changedAt(5, id, -10), Action::tidy(2));
    EXPECT_EQ(changedAt(5, id, 30), Action::tidy(31));
    // The time is back inside the quiet spell of `id`, which must not hold up another setup.
    EXPECT_EQ(changedAt(0, Uuid::random(), 5), Action::tidy(6)) << "an unknown setup is idle";
}

TEST_F(AutomationPolicyTest, AChangeDuringARunIsLookedAtOnceWhenItEnds) {
    policy.runStarted(id);
    EXPECT_EQ(changedAt(1, id, 5), Action::afterRun());
    EXPECT_EQ(changedAt(2, id, 5), Action::afterRun());
    // Two changes were noted but give a single follow-up. Asking clears the mark, so the next run,
    // without a change, ends with false.
    EXPECT_TRUE(finishedAt(3));
    policy.runStarted(id);
    EXPECT_FALSE(finishedAt(10));
}

TEST_F(AutomationPolicyTest, BackOffDoublesUpToItsCapAndSuccessClearsIt) {
    // Each failure doubles the wait from 120 s. After 15360 the next step would be 30720, which is
    // cut to the cap of 21600.
    const double expected[] = {120, 240, 480, 960, 1920, 3840, 7680, 15360, 21600, 21600};
    DateTime now = at(0);
    for (double delay : expected) {
        policy.failed(id, now);
        ASSERT_TRUE(policy.retryAt(id));
        EXPECT_EQ(policy.retryAt(id)->since(now), delay);
        now = *policy.retryAt(id); // the back-off has ended; the count stays
    }
    // Many more failures must leave the wait at the cap and not let the doubling run out of range.
    for (int i = 0; i < 100; ++i)
        policy.failed(id, now);
    EXPECT_EQ(policy.retryAt(id)->since(now), 21600);
    policy.succeeded(id);
    EXPECT_FALSE(policy.retryAt(id));
    // After a success the count starts over, so the first new failure waits 120 s again.
    policy.failed(id, now);
    EXPECT_EQ(policy.retryAt(id)->since(now), 120);
}

TEST_F(AutomationPolicyTest, BackingOffDelaysChangesSchedulesAndSweeps) {
    Profile p;
    p.id = id;
    p.automation.watch = true;
    p.automation.schedule.kind = ScheduleKind::hourly;
    p.options.leaveRecentDays = 3;
    auto cal = Scheduler::calendar("Etc/UTC");
    // Two hours before the failure, so the hourly schedule and the sweep would both be due by now
    // and only the back-off holds them back.
    const DateTime launched = at(-7200);

    policy.failed(id, at(0));
    // The back-off ends at 120 s. At 30 s there are 90 left, which is longer than the usual 6, so
    // the longer wait wins; at 200 s it is over and 6 applies again.
    EXPECT_EQ(changedAt(30, id, 5), Action::tidy(90));
    EXPECT_FALSE(policy.scheduleDue(p, at(30), launched, *cal));
    EXPECT_FALSE(policy.sweepDue(p, at(119), launched));
    EXPECT_EQ(changedAt(200, id, 5), Action::tidy(6));
    // The end itself no longer counts as backing off: at exactly 120 s both are due.
    EXPECT_TRUE(policy.scheduleDue(p, at(120), launched, *cal));
    EXPECT_TRUE(policy.sweepDue(p, at(120), launched));
}

TEST_F(AutomationPolicyTest, ScheduleDueFollowsTheSchedulerUnlessOffOrRunning) {
    Profile p;
    p.id = id;
    auto cal = Scheduler::calendar("Etc/UTC");
    // It is 10:00, an hour past the daily time of 09:00 set below, so the schedule is due unless
    // something happened since then.
    const DateTime now = *DateTime::fromIso8601("2026-03-02T10:00:00Z");
    EXPECT_FALSE(policy.scheduleDue(p, now, now, *cal)) << "off";
    p.automation.schedule = Schedule{ScheduleKind::daily, 9, 0, 2};
    EXPECT_TRUE(policy.scheduleDue(p, now, now, *cal));
    p.lastRun = now.adding(-1800);
    EXPECT_FALSE(policy.scheduleDue(p, now, now, *cal)) << "ran after 09:00";
    // Cleared so that only `scheduleSince`, set to 09:30, can decide the next answer.
    p.lastRun.reset();
    p.automation.scheduleSince = now.adding(-1800);
    EXPECT_FALSE(policy.scheduleDue(p, now, now, *cal)) << "set after 09:00";
    p.automation.scheduleSince.reset();
    policy.runStarted(id);
    EXPECT_FALSE(policy.scheduleDue(p, now, now, *cal));
}

// A true answer from sweepDue is recorded as a sweep, so asking twice does not give the same
// result. Before the first sweep the hour counts from launch.
TEST_F(AutomationPolicyTest, SweepsComeStrictlyAfterAnHourAndOnlyForWatchedRecentFolders) {
    Profile p;
    p.id = id;
    const DateTime launched = at(0);
    p.automation.watch = true;
    p.options.leaveRecentDays = 0;
    EXPECT_FALSE(policy.sweepDue(p, at(5000), launched)) << "leaves no recent items alone";
    p.options.leaveRecentDays = 1;
    p.automation.watch = false;
    EXPECT_FALSE(policy.sweepDue(p, at(5000), launched)) << "not watched";
    p.automation.watch = true;

    EXPECT_FALSE(policy.sweepDue(p, at(3600), launched));
    EXPECT_TRUE(policy.sweepDue(p, at(3600.5), launched));
    EXPECT_FALSE(policy.sweepDue(p, at(3601), launched)) << "recorded";
    // Exactly 3600 s after the sweep recorded at 3600.5 is not yet enough; half a second later it
    // is.
    EXPECT_FALSE(policy.sweepDue(p, at(7200.5), launched));
    EXPECT_TRUE(policy.sweepDue(p, at(7201), launched));
    policy.runStarted(id);
    EXPECT_FALSE(policy.sweepDue(p, at(20000), launched));
    EXPECT_FALSE(finishedAt(20000));

    policy.reset(id); // forgets the sweep: counts from launch again
    // The run ended a second ago. The quiet spell holds back folder changes but not sweeps.
    EXPECT_TRUE(policy.sweepDue(p, at(20001), launched));
}

// The reset in the middle of a run clears the failure and the noted change but keeps the run
// itself, so runFinished still ends it and has nothing to follow up. The second reset, after the
// end at 2 s, leaves the quiet spell in force for the change at 3 s.
TEST_F(AutomationPolicyTest, ResetForgetsFailuresSweepsAndChangesButNotTheRunOrQuietSpell) {
    policy.failed(id, at(0));
    policy.runStarted(id);
    EXPECT_EQ(changedAt(1, id, 5), Action::afterRun());
    policy.reset(id);
    EXPECT_FALSE(policy.retryAt(id));
    EXPECT_TRUE(policy.isRunning(id));
    EXPECT_FALSE(finishedAt(2)) << "the change mark is gone";
    policy.reset(id);
    EXPECT_EQ(changedAt(3, id, 5), Action::ignore()) << "still quiet";
}

TEST_F(AutomationPolicyTest, ASweepAfterTheClockWasSetBackComesAnHourAfterTheStep) {
    Profile p;
    p.id = id;
    p.automation.watch = true;
    p.options.leaveRecentDays = 1;
    const DateTime launched = t0;
    const DateTime back = t0.adding(-2 * 86400); // set back two days, a minute after launch
    // The time given lies before the launch. This first call shows the policy the earlier clock,
    // and the hour is counted from there, not from a launch that now seems to be in the future.
    EXPECT_FALSE(policy.sweepDue(p, back, launched));
    EXPECT_FALSE(policy.sweepDue(p, back.adding(3600), launched));
    EXPECT_TRUE(policy.sweepDue(p, back.adding(3601), launched));
}

#include "model/Plan.h"

namespace {

// The ticked items come first, then the unticked ones. `trashed` counts from the start of the
// whole list, so planWith(0, 3, 3) has three trash items, all unticked. `replaces` affects the
// first item only.
Plan planWith(int included, int excluded = 0, int trashed = 0, bool replaces = false,
              std::optional<std::string> warning = std::nullopt) {
    Plan plan;
    plan.warning = std::move(warning);
    for (int i = 0; i < included + excluded; ++i) {
        PlanItem item;
        item.item.url = "/tmp/src/f" + std::to_string(i);
        item.item.name = "f" + std::to_string(i);
        item.include = i < included;
        item.trash = i < trashed;
        if (replaces && i == 0) item.replaces = "/tmp/dst/f0";
        plan.items.push_back(item);
    }
    return plan;
}

} // namespace

// The reasons are tried in a fixed order: cloud folder, Trash, then the item limit, and a plan
// with nothing ticked needs none of them. With cloud allowed, the same plan moves on to the Trash
// reason. The limit may be reached but not passed: 2 items at a limit of 2 go ahead, 3 must wait.
TEST(AutomationPolicyWaitingTest, GivesTheFirstReasonToWaitForThePreview) {
    // No reason, so the plan may run without a preview.
    const std::optional<std::string> go;
    const std::string cloud = "it’s a cloud folder (allow it under Automatic tidying)";
    const std::string trash = "some items would go to the Trash";
    struct Row {
        const char* what;
        Plan plan;
        bool allowCloud, allowTrash;
        std::int64_t limit;
        std::optional<std::string> reason;
    } rows[] = {
        {"nothing included, even in a cloud folder", planWith(0, 3, 3, false, "cloud"), false, false, 0, go},
        {"cloud wins over Trash", planWith(2, 0, 1, false, "cloud"), false, false, 500, cloud},
        {"cloud allowed, Trash not", planWith(2, 0, 1, false, "cloud"), true, false, 500, trash},
        {"a replaced item goes to the Trash", planWith(1, 0, 0, true), false, false, 500, trash},
        {"an unticked trash item does not count", planWith(1, 1, 0), false, false, 500, go},
        {"trash allowed", planWith(2, 0, 2), false, true, 500, go},
        {"over the limit", planWith(3), false, false, 2,
         std::string("3 items would be more than your limit of 2")},
        {"one item over a zero limit", planWith(1), false, false, 0,
         std::string("1 item would be more than your limit of 0")},
        {"numbers without grouping", planWith(1500), false, false, 1000,
         std::string("1500 items would be more than your limit of 1000")},
        {"at the limit", planWith(2), false, false, 2, go},
    };
    for (const auto& r : rows) {
        Profile p;
        p.automation.allowCloud = r.allowCloud;
        p.automation.allowTrash = r.allowTrash;
        p.automation.maxItemsWithoutPreview = r.limit;
        EXPECT_EQ(AutomationPolicy::waitingReason(r.plan, p), r.reason) << r.what;
    }
}
