/*
 * Runs the engine on real files in a temporary home and reads the results back from disk and from
 * its journal. The usual path is a stored setup, a preview that yields a plan, a tidy that carries
 * the plan out, and sometimes an undo by run id. The engine is opened on first use, so a test can
 * prepare the database beforehand, or drop the engine and open it again to see what a start does.
 * Crashes and contention come from helper processes that share the data folder and keep in step
 * with the test through lines they print.
 */
#include "facade/Sorvane.h"

#include "ChildProcess.h"
#include "TestSupport.h"
#include "automation/AutomationPolicy.h"
#include "model/BuiltInRules.h"
#include "model/Paths.h"
#include "model/Safety.h"
#include "platform/FileDates.h"
#include "platform/Hashing.h"
#include "values/TextKey.h"

#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace sorv;
using namespace sorv::test;

namespace {

class SorvaneTest : public ::testing::Test {
  protected:
    SorvaneTest()
        : m_home("HOME", m_dir / "home"), m_xdgData("XDG_DATA_HOME", m_dir / "home/.local/share"),
          m_xdgConfig("XDG_CONFIG_HOME", m_dir / "home/.config"), m_data("SORVANE_FILES_DATA", std::nullopt) {
        makeDirs(home());
    }

    std::string home() const { return m_dir / "home"; }
    // Lies beside the home folder rather than in it, so the engine's own files do not turn up
    // among the items being tidied.
    std::string data() const { return m_dir / "data"; }
    std::string inHome(const std::string& rel) const { return home() + "/" + rel; }

    // Opens the engine at the first call, so that call also does the work of a start. After
    // m_engine.reset() the next call opens the database anew, and references taken from the old
    // engine are no longer valid.
    Sorvane& engine() {
        if (!m_engine) m_engine = std::make_unique<Sorvane>(data());
        return *m_engine;
    }

    /// A stored setup of the folder with the built-in rules, tidying brand-new items too.
    Profile storedSetup(const std::string& folder, const std::string& name = "Setup") {
        Profile p = BuiltInRules::recommendedProfile(folder);
        p.name = name;
        p.options.leaveRecentDays = 0;
        // The caller gets a separate copy. Changing it affects previews and tidies it is passed
        // to, but the stored setup stays as it is until saved again.
        engine().store().save(p);
        return p;
    }

    /// A made-up setup of the folder, as the command line uses for a folder without one.
    static Profile madeUpSetup(const std::string& folder) {
        Profile p = BuiltInRules::recommendedProfile(folder);
        p.options.leaveRecentDays = 0;
        return p;
    }

    // The first argument is the mode (claim, tidy or undo), the second the shared data folder.
    // Tidy and undo end with a step number: the helper prints "at 1" on reaching step 1 and halts
    // there until its input is closed or it is killed.
    std::unique_ptr<ChildProcess> helper(const std::vector<std::string>& args) {
        return std::make_unique<ChildProcess>(helperPath("ClaimHolder"), args);
    }

    /// Writes a file that changed an hour ago, so automatic runs do not wait for it to settle.
    static void writeSettled(const std::string& path, const std::string& content) {
        writeFile(path, content);
        const DateTime hourAgo = DateTime::now().adding(-3600);
        // The two entries are the access and the modification time. The cast drops the fraction,
        // so the file may look up to a second older than an hour, never younger.
        const timespec times[2] = {{static_cast<time_t>(hourAgo.unix()), 0},
                                   {static_cast<time_t>(hourAgo.unix()), 0}};
        // Must follow the write, which would set the modification time to now again. A failed
        // ASSERT here leaves only this helper, not the calling test.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        // The date added is kept apart from the times set above, so it has to be moved back as
        // well.
        ASSERT_TRUE(FileDates::setAdded(path, hourAgo));
    }

    // Keeps the plan's order, so comparisons with a list of names also check the order of the
    // items.
    static std::vector<std::string> names(const Plan& plan) {
        std::vector<std::string> out;
        for (const PlanItem& item : plan.items)
            out.push_back(item.item.name);
        return out;
    }

    // The slash makes the whole file name count: "a.pdf" does not match a path ending in
    // "data.pdf". The reason must be equal, not merely contained.
    static bool skippedWith(const Plan& plan, const std::string& name, const std::string& reason) {
        for (const SkippedItem& s : plan.skipped)
            if (s.url.ends_with("/" + name) && s.reason == reason) return true;
        return false;
    }

    // Members are initialised in the order declared here, so the folder must stay first: the
    // environment entries below are built from it. Destruction runs backwards, closing the engine
    // before the folder with its database goes.
    TempDir m_dir;
    ScopedEnv m_home, m_xdgData, m_xdgConfig, m_data;
    std::unique_ptr<Sorvane> m_engine;
};

} // namespace

// ---- Opening

TEST_F(SorvaneTest, OpeningAnEmptyFolderCreatesTheDatabaseAndTheLocksFolder) {
    // Called only for its effect: opening is what creates the files checked below.
    engine();
    EXPECT_TRUE(exists(data() + "/sorvane-files.sqlite"));
    EXPECT_TRUE(exists(data() + "/locks"));
    EXPECT_EQ(engine().lockFolder(), data() + "/locks");
}

TEST_F(SorvaneTest, OpeningAgainSettlesRunsOfADeadProcessAndPrunesOldHistory) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    writeFile(folder + "/b.jpg", "b");
    storedSetup(folder);
    engine().store().setHistoryDays(30);

    // A second process stops in the middle of its tidy and dies there.
    auto other = helper({"tidy", data(), folder, "1"});
    // Once this line arrives the run is in the journal and unfinished; killing the helper earlier
    // might leave nothing to settle.
    ASSERT_EQ(other->readLine(), "at 1");
    other->kill();
    // Collects the dead child; until then a killed process can linger as a zombie and still appear
    // to exist.
    other->wait();
    const std::vector<RunRecord> before = engine().store().runs(10);
    // The engine here was opened before the crash, so nothing has settled the run yet and it still
    // reads as running.
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].status, RunStatus::running);

    // Two finished runs, one past the 30 days kept.
    writeFile(folder + "/c.txt", "c");
    const Plan plan = engine().preview(engine().store().profiles().front(), RunTrigger::manual);
    const std::string oldRun = engine().tidy(plan, RunTrigger::manual, {}).run.id;
    writeFile(folder + "/d.txt", "d");
    const std::string recentRun =
        engine()
            .tidy(engine().preview(engine().store().profiles().front(), RunTrigger::manual),
                  RunTrigger::manual, {})
            .run.id;
    const double day = 86400;
    // Start times are stored in Unix seconds. With 30 days kept, a run moved back 40 days must go
    // and one moved back 10 days must stay.
    engine().store().db().run("UPDATE runs SET started=? WHERE id=?",
                              {DateTime::now().unix() - 40 * day, oldRun});
    engine().store().db().run("UPDATE runs SET started=? WHERE id=?",
                              {DateTime::now().unix() - 10 * day, recentRun});

    m_engine.reset();
    // Settling and pruning happen while an engine opens, so a second one is needed to see them.
    Sorvane reopened(data());
    const auto settled = reopened.store().run(before[0].id);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->status, RunStatus::interrupted);
    EXPECT_FALSE(reopened.store().run(oldRun)) << "older than the history setting";
    EXPECT_TRUE(reopened.store().run(recentRun));
}

TEST_F(SorvaneTest, StartingBesideAnotherProgramsWriteNeitherWaitsNorPrunes) {
    // Written straight into the table, as a run made through the engine would be dated now. At 400
    // days it is old enough for the default history setting, as the final check shows.
    engine().store().db().run("INSERT INTO runs (id, profile_name, source, trigger, started, status) "
                              "VALUES ('OLD','D','/d','manual',?,'done')",
                              {DateTime::now().unix() - 400 * 86400.0});
    m_engine.reset();
    const std::string ready = m_dir / "held";
    // The peer holds the database's write lock for 3000 ms and creates the ready file to say so.
    // It runs on another thread because runProcess returns its exit status.
    auto peer = std::async(std::launch::async, [&] {
        return runProcess(helperPath("journal_peer"), {"hold", data(), "3000", ready});
    });
    // The timing below means something only once the lock is held.
    while (!exists(ready))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    {
        Sorvane beside(data());
        // The limit is half of the 3000 ms hold: a start that waited for the lock would overrun
        // it, while a slow machine still has room.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        EXPECT_TRUE(beside.store().run("OLD")) << "pruned without waiting for the write lock";
    }
    // Waits for the peer to end, so the lock is free when the engine opens on the next line.
    EXPECT_EQ(peer.get().status, 0);
    EXPECT_FALSE(engine().store().run("OLD")) << "the next start prunes";
}

TEST_F(SorvaneTest, AStartClearsThePartialCopyAndTheFoldersOfATidyThatDiedMidCopy) {
    // As a tidy killed while it copied big.pdf to another disk leaves it: the folders made,
    // the copy half-written under its hidden name, the original intact, the move planned.
    const std::string folder = Paths::canonical(inHome("Downloads"));
    writeFile(folder + "/big.pdf", "the whole file");
    // The partial copy lies in the folder the file was headed for, under a hidden name with a
    // random part.
    const std::string partial = folder + "/PDFs/2025/.sorvane-partial-" + Uuid::random().text() + "-big.pdf";
    std::vector<std::int64_t> ids;
    {
        // The journal is written through a bare store, since opening the engine here would already
        // run the clean-up under test. The block closes the store before the engine opens.
        Store store(data());
        Plan plan;
        plan.profileName = "Downloads";
        plan.source = plan.root = folder;
        store.beginRun("R", plan, RunTrigger::cli);
        const auto op = [](int seq, OpKind kind, const std::string& src, std::optional<std::string> dst) {
            return NewOp{seq, src, kind, src, std::move(dst), 0, std::nullopt, std::nullopt, std::nullopt};
        };
        // The ids come back in the order given, which the checks below rely on: 0 to 2 are the
        // folders, parent before child, and 3 is the move.
        ids = store.insertOps("R", {op(1, OpKind::mkdir, folder + "/PDFs", std::nullopt),
                                    op(2, OpKind::mkdir, folder + "/PDFs/2025", std::nullopt),
                                    op(3, OpKind::mkdir, folder + "/Images", std::nullopt),
                                    op(4, OpKind::move, folder + "/big.pdf", folder + "/PDFs/2025/big.pdf")});
        makeDirs(folder + "/PDFs/2025");
        makeDirs(folder + "/Images");
        // The move gets no result, just as if the process had died inside it.
        store.update({opResult(ids[0], OpState::done), opResult(ids[1], OpState::done),
                      opResult(ids[2], OpState::done)});
        writeFile(partial, "the who");
        writeFile(folder + "/Images/mine.jpg", "the user's, put there since");
        // The run was begun by this test, a live process, so its owner is overwritten to make it
        // look abandoned.
        store.db().run("UPDATE runs SET owner='1:2147483646:1', pid=0 WHERE id='R'"); // its process is gone
    }

    // The first use of the engine in this test, and so the start that does the clean-up.
    const auto settled = engine().store().run("R");
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->status, RunStatus::interrupted);
    // PDFs is gone altogether. It could be removed only from the inside out: the partial copy,
    // then 2025, then PDFs, as each folder has to be empty first.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"Images", "big.pdf"}));
    EXPECT_EQ(readFile(folder + "/big.pdf"), "the whole file");
    EXPECT_EQ(namesIn(folder + "/Images"), std::vector<std::string>{"mine.jpg"});
    std::map<std::int64_t, OpState> states;
    for (const OpRecord& op : engine().store().ops("R"))
        states[op.id] = op.state;
    EXPECT_EQ(states[ids[0]], OpState::undone);
    EXPECT_EQ(states[ids[1]], OpState::undone);
    EXPECT_EQ(states[ids[2]], OpState::done) << "a folder holding something stays";
    // The original never left its place, so there is nothing to reverse and the move counts as not
    // carried out.
    EXPECT_EQ(states[ids[3]], OpState::skipped);
}

// ---- Claims

TEST_F(SorvaneTest, EveryPathToOneFolderHasOneClaimKey) {
    makeDirs(inHome("real/Downloads"));
    makeDirs(inHome("real/Other"));
    ASSERT_EQ(symlink(inHome("real").c_str(), inHome("link").c_str()), 0);
    ASSERT_EQ(symlink(inHome("real/Downloads").c_str(), inHome("real/Shortcut").c_str()), 0);

    const std::string key = Sorvane::claimKey(inHome("real/Downloads"));
    // No folder x exists, so the system itself could not follow "x/.."; the path has to be tidied
    // as text before links are resolved.
    for (const char* other : {"real/Downloads/", "real/./x/../Downloads", "link/Downloads", "real/Shortcut"})
        EXPECT_EQ(Sorvane::claimKey(inHome(other)), key) << other;
    EXPECT_NE(Sorvane::claimKey(inHome("real/Other")), key);
    EXPECT_EQ(Sorvane::claimKey(inHome("link/Gone")), inHome("real/Gone"))
        << "a folder that is not there is keyed by its path, the parent resolved";
    EXPECT_EQ(Sorvane::claimKey(inHome("real/GONE")), inHome("real/GONE")) << "in its own case";
}

TEST_F(SorvaneTest, TheDownloadsLockFileIsNamedByTheDigestOfItsClaimKeyAndStays) {
    const std::string downloads = inHome("Downloads");
    writeFile(downloads + "/a.pdf", "a");
    const Profile setup = storedSetup(downloads);
    (void)engine().tidy(engine().preview(setup, RunTrigger::manual), RunTrigger::cli, {});

    const std::string key = Sorvane::claimKey(downloads);
    // Only the file name uses the lower-cased key, so keys that differ in case alone lead to the
    // same lock file, although claimKey keeps them apart.
    const std::string file = data() + "/locks/" + Hashing::sha256Text(TextKey::lower(key)) + ".lock";
    EXPECT_TRUE(exists(file)) << "the lock file stays after the release";
    // A lock file on disk does not mean the folder is claimed; it is there now and the setup is
    // not busy.
    EXPECT_FALSE(engine().isBusy(setup));
}

TEST_F(SorvaneTest, AFolderClaimedHereIsBusyUntilReleased) {
    const std::string folder = inHome("Downloads");
    makeDirs(folder);
    const Profile setup = madeUpSetup(folder);
    {
        // The claim lasts as long as this object: leaving the block releases it.
        auto claim = engine().claim(Sorvane::claimKey(folder));
        ASSERT_TRUE(claim);
        EXPECT_TRUE(engine().isBusy(setup));
        // Claims do not nest, not even within the engine that holds the first one.
        EXPECT_FALSE(engine().claim(Sorvane::claimKey(folder)));
        EXPECT_THROW((void)engine().tidy(engine().preview(setup, RunTrigger::manual), RunTrigger::cli, {}),
                     SorvError);
    }
    EXPECT_FALSE(engine().isBusy(setup));
    // This claim is a temporary and is released again at the end of the statement.
    EXPECT_TRUE(engine().claim(Sorvane::claimKey(folder)));
}

TEST_F(SorvaneTest, AnotherProcessHoldingTheFolderMakesTidyBusyAndJournalsNothing) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    const Profile setup = storedSetup(folder);
    engine();
    // The other process reaches the folder through a link: one claim serves both.
    ASSERT_EQ(symlink(folder.c_str(), inHome("Shortcut").c_str()), 0);
    auto other = helper({"claim", data(), inHome("Shortcut")});
    ASSERT_EQ(other->readLine(), "claimed");

    const Plan plan = engine().preview(setup, RunTrigger::manual); // previews take no claim
    // Shows there is work to do, so the failure below comes from the claim and not from an empty
    // plan.
    ASSERT_EQ(plan.includedCount(), 1);
    try {
        (void)engine().tidy(plan, RunTrigger::cli, {});
        FAIL() << "tidied a folder another process holds";
    } catch (const SorvError& e) {
        // Comparing the error itself tells "busy" apart from other failures, which EXPECT_THROW
        // with the type alone would not.
        EXPECT_EQ(e, SorvError::busy());
    }
    EXPECT_TRUE(engine().store().runs(10).empty());
    EXPECT_TRUE(exists(folder + "/a.pdf"));
    // isBusy does not report claims of other processes: the helper still holds the folder here,
    // and only an attempt to tidy finds out.
    EXPECT_FALSE(engine().isBusy(setup));

    other->closeInput();
    // Closing the input asks for the release; reading this line makes sure it has happened before
    // the plan is tried again.
    EXPECT_EQ(other->readLine(), "released");
    EXPECT_EQ(engine().tidy(plan, RunTrigger::cli, {}).run.status, RunStatus::done);
}

TEST_F(SorvaneTest, AFolderBoundElsewhereIsClaimedOnce) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    const Profile setup = storedSetup(folder);
    makeDirs(inHome("Mounted"));
    // A bind mount is not a link, so resolving the path leaves two different names for one folder.
    // The claim has to recognise the folder itself. Mounting usually needs privileges, hence the
    // skip.
    if (::mount(folder.c_str(), inHome("Mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "this process may not bind-mount folders";
    // Unmounts even when an ASSERT leaves the test early, and before the fixture removes the
    // temporary tree. Declared ahead of the helper, it is also destroyed after it.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{inHome("Mounted")};

    auto other = helper({"claim", data(), inHome("Mounted")});
    ASSERT_EQ(other->readLine(), "claimed");
    EXPECT_THROW((void)engine().tidy(engine().preview(setup, RunTrigger::manual), RunTrigger::cli, {}),
                 SorvError);
    EXPECT_TRUE(exists(folder + "/a.pdf"));
    other->closeInput();
    EXPECT_EQ(other->readLine(), "released");
}

TEST_F(SorvaneTest, AKilledHolderFreesTheFolder) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    const Profile setup = storedSetup(folder);
    auto other = helper({"claim", data(), folder});
    ASSERT_EQ(other->readLine(), "claimed");
    // The helper gets no chance to release anything, so the claim must end with the process.
    other->kill();
    other->wait();
    EXPECT_EQ(engine().tidy(engine().preview(setup, RunTrigger::manual), RunTrigger::cli, {}).run.status,
              RunStatus::done);
}

TEST_F(SorvaneTest, ATidyWhoseExecutorThrowsLeavesTheFolderFree) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    Profile setup = storedSetup(folder);
    setup.destinationPath = inHome("Sorted");
    makeDirs(inHome("Sorted"));
    // Planned while the destination still exists, so the refusal comes from the tidy and not from
    // the preview.
    const Plan plan = engine().preview(setup, RunTrigger::manual);
    removeTree(inHome("Sorted")); // the root is gone when the run starts

    EXPECT_THROW((void)engine().tidy(plan, RunTrigger::cli, {}), SorvError);
    // The exception must release the claim on its way out, or the folder would stay busy for as
    // long as this engine lives.
    EXPECT_FALSE(engine().isBusy(setup));
    EXPECT_FALSE(engine().store().profiles().front().lastRun) << "no run, no last-run date";
    EXPECT_TRUE(engine().claim(Sorvane::claimKey(folder)));
}

TEST_F(SorvaneTest, ATidyStampsTheStoredSetupsLastRun) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    const Profile setup = storedSetup(folder);
    const DateTime before = DateTime::now();
    (void)engine().tidy(engine().preview(setup, RunTrigger::manual), RunTrigger::cli, {});
    const auto stamped = engine().store().profiles().front().lastRun;
    ASSERT_TRUE(stamped);
    // The stamp comes from the real clock, so it is fenced between two readings. One rounded down
    // to whole seconds could fall below the first.
    EXPECT_GE(*stamped, before);
    EXPECT_LE(*stamped, DateTime::now());
}

// ---- Preview

TEST_F(SorvaneTest, APreviewOfAProtectedSourceOrDestinationRefuses) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");

    // The expected wording is taken from the check itself, so the test follows changes to the
    // text; the ASSERT below keeps it from passing on an unprotected folder.
    const FolderCheck homeCheck = Safety::check(home());
    ASSERT_TRUE(homeCheck.isProtected());
    try {
        (void)engine().preview(madeUpSetup(home()), RunTrigger::manual);
        FAIL() << "previewed the home folder";
    } catch (const SorvError& e) {
        EXPECT_EQ(e, SorvError::protectedFolder(homeCheck.text));
    }

    Profile toSystem = madeUpSetup(folder);
    toSystem.destinationPath = "/usr/lib";
    const FolderCheck systemCheck = Safety::check("/usr/lib");
    ASSERT_TRUE(systemCheck.isProtected());
    try {
        (void)engine().preview(toSystem, RunTrigger::manual);
        FAIL() << "previewed into a system folder";
    } catch (const SorvError& e) {
        // A refused destination is announced by a leading sentence, whereas a refused source gives
        // the check's text alone.
        EXPECT_EQ(e, SorvError::protectedFolder("The destination can\u2019t be used. " + systemCheck.text));
    }
}

TEST_F(SorvaneTest, ThePlanWarnsOfACloudSourceFirstThenOfACloudDestination) {
    // The empty marker file at the top is what makes the folder below count as a cloud folder in
    // this test.
    writeFile(inHome("Dropbox/.dropbox"), "");
    writeFile(inHome("Dropbox/Inbox/a.pdf"), "a");
    writeFile(inHome("Downloads/b.pdf"), "b");
    makeDirs(inHome("Dropbox/Sorted"));
    const FolderCheck cloud = Safety::check(inHome("Dropbox/Inbox"));
    ASSERT_EQ(cloud.verdict, FolderCheck::Verdict::cloud);

    EXPECT_FALSE(engine().preview(madeUpSetup(inHome("Downloads")), RunTrigger::manual).warning);
    EXPECT_EQ(engine().preview(madeUpSetup(inHome("Dropbox/Inbox")), RunTrigger::manual).warning, cloud.text);

    Profile toCloud = madeUpSetup(inHome("Downloads"));
    toCloud.destinationPath = inHome("Dropbox/Sorted");
    // For a destination the plan carries the check's message(), not the bare text used for a
    // source.
    EXPECT_EQ(engine().preview(toCloud, RunTrigger::manual).warning,
              Safety::check(inHome("Dropbox/Sorted")).message());
}

TEST_F(SorvaneTest, APreviewRunsWhileTheFolderIsClaimed) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    auto claim = engine().claim(Sorvane::claimKey(folder));
    ASSERT_TRUE(claim);
    EXPECT_EQ(engine().preview(madeUpSetup(folder), RunTrigger::manual).includedCount(), 1);
}

TEST_F(SorvaneTest, TheLearningPassRunsOnlyForStoredSetups) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    const Profile madeUp = madeUpSetup(folder);
    (void)engine().preview(madeUp, RunTrigger::manual);
    (void)engine().preview(madeUpSetup(folder), RunTrigger::manual);
    EXPECT_FALSE(engine().store().settingJson(Learner::seenKey(madeUp.id)))
        << "a setup made up for one command leaves no snapshot of the folder behind";
    // The second made-up setup was not kept, so its key cannot be asked for by id; the pattern
    // covers the snapshots of both.
    EXPECT_TRUE(engine().store().db().query("SELECT key FROM settings WHERE key LIKE 'learnSeen.%'").empty());

    const Profile stored = storedSetup(folder);
    (void)engine().preview(stored, RunTrigger::manual);
    EXPECT_TRUE(engine().store().settingJson(Learner::seenKey(stored.id)));
}

TEST_F(SorvaneTest, WithLearningOffOnlyLeaveAloneLessonsCount) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/keep.pdf", "a");
    writeFile(folder + "/photo.jpg", "b");
    const Profile setup = storedSetup(folder);
    std::string imagesRule;
    // Looks the rule up by its file kind, so the lesson below names the right rule whatever the
    // built-in rules call it.
    for (const Rule& r : setup.rules)
        if (r.builtIn == FileKind::image) imagesRule = r.name;
    ASSERT_FALSE(imagesRule.empty());
    // The leave-alone lesson names one file by its full resolved path; the keep-out lesson pairs a
    // file name with the rule it must not fall under.
    engine().learner().setLessons({
        Lesson(Lesson::Kind::leaveAlone, std::nullopt, std::nullopt, Paths::canonical(folder + "/keep.pdf"),
               "test"),
        Lesson(Lesson::Kind::keepOut, std::nullopt, imagesRule, "photo.jpg", "test"),
    });

    engine().learner().setEnabled(true);
    // With learning on, each lesson holds back one of the two files, so the plan is empty.
    // Switched off, only the keep-out lesson lapses and photo.jpg returns.
    EXPECT_TRUE(names(engine().preview(setup, RunTrigger::manual)).empty());
    engine().learner().setEnabled(false);
    EXPECT_EQ(names(engine().preview(setup, RunTrigger::manual)), std::vector<std::string>{"photo.jpg"});
}

// ---- Automatic tidy

TEST_F(SorvaneTest, AnAutomaticTidyLeavesItemsThatWerePutBackAlone) {
    // Learning off: the undo would also teach a keep-out lesson, hiding what is tested here.
    engine().learner().setEnabled(false);
    const std::string folder = inHome("Downloads");
    writeSettled(folder + "/a.pdf", "a");
    writeSettled(folder + "/b.jpg", "b");
    const Profile setup = storedSetup(folder);
    const RunOutcome first =
        engine().tidy(engine().preview(setup, RunTrigger::manual), RunTrigger::manual, {});
    std::string pdfItem;
    // An undo of one file needs the item id from the journal, found here through the move's source
    // path.
    for (const OpRecord& op : engine().store().ops(first.run.id))
        if (op.kind == OpKind::move && op.src.ends_with("/a.pdf")) pdfItem = op.item;
    ASSERT_FALSE(pdfItem.empty());
    (void)engine().undo(first.run.id, pdfItem, false);
    ASSERT_TRUE(exists(folder + "/a.pdf"));
    writeSettled(folder + "/c.jpg", "c");

    const Plan manualPlan = engine().preview(setup, RunTrigger::manual);
    EXPECT_EQ(names(manualPlan), (std::vector<std::string>{"a.pdf", "c.jpg"}))
        << "a manual tidy still plans it";

    for (RunTrigger trigger : {RunTrigger::watch, RunTrigger::schedule}) {
        // Named after the trigger, so both passes have a new file to move; without one, the second
        // pass would find only the item put back and give no outcome.
        const std::string fresh = std::string(raw(trigger)) + ".jpg";
        writeSettled(folder + "/" + fresh, "d");
        const auto result = engine().tidyNow(setup, trigger);
        EXPECT_TRUE(skippedWith(result.plan, "a.pdf", Sorvane::kPutBackReason));
        for (const PlanItem& item : result.plan.items)
            EXPECT_NE(item.item.name, "a.pdf");
        ASSERT_TRUE(result.outcome);
        EXPECT_TRUE(exists(folder + "/a.pdf"));
        EXPECT_FALSE(exists(folder + "/" + fresh)) << "the rest is tidied";
    }
}

TEST_F(SorvaneTest, AnAutomaticTidyWaitsWhenThePolicyGivesAReason) {
    writeFile(inHome("Dropbox/.dropbox"), "");
    struct Case {
        std::string name;
        std::string folder;
        std::function<void(Profile&)> adjust;
    };
    // The first case needs no change, because the recommended setup does not allow cloud folders
    // by itself. The second lowers the limit to 1 while two files lie in the folder.
    const std::vector<Case> cases = {
        {"cloud folder not allowed", inHome("Dropbox/Inbox"), [](Profile&) {}},
        {"more items than the limit", inHome("Busy"),
         [](Profile& p) { p.automation.maxItemsWithoutPreview = 1; }},
    };
    for (const Case& c : cases) {
        writeSettled(c.folder + "/a.pdf", "a");
        writeSettled(c.folder + "/b.pdf", "b");
        Profile setup = storedSetup(c.folder, c.name);
        c.adjust(setup);
        // storedSetup saved the setup before it was adjusted, so it is saved again to bring the
        // stored one in line.
        engine().store().save(setup);
        ASSERT_TRUE(AutomationPolicy::waitingReason(engine().preview(setup, RunTrigger::watch), setup))
            << c.name;
        const auto result = engine().tidyNow(setup, RunTrigger::watch);
        EXPECT_FALSE(result.outcome) << c.name;
        // The plan comes back even though nothing was done, with both items still included, so a
        // caller can show what is waiting.
        EXPECT_EQ(result.plan.includedCount(), 2) << c.name;
        EXPECT_TRUE(exists(c.folder + "/a.pdf")) << c.name;

        // By hand the same setup is tidied at once.
        EXPECT_TRUE(engine().tidyNow(setup, RunTrigger::manual).outcome) << c.name;
        EXPECT_FALSE(exists(c.folder + "/a.pdf")) << c.name;
    }
}

TEST_F(SorvaneTest, AnAutomaticTidyOfOnlyPutBackItemsDoesNothing) {
    engine().learner().setEnabled(false);
    const std::string folder = inHome("Downloads");
    writeSettled(folder + "/a.pdf", "a");
    const Profile setup = storedSetup(folder);
    const RunOutcome first =
        engine().tidy(engine().preview(setup, RunTrigger::manual), RunTrigger::manual, {});
    (void)engine().undo(first.run.id, std::nullopt, false);

    const auto result = engine().tidyNow(setup, RunTrigger::watch);
    EXPECT_FALSE(result.outcome);
    EXPECT_TRUE(result.plan.items.empty());
    EXPECT_TRUE(skippedWith(result.plan, "a.pdf", Sorvane::kPutBackReason));
    // Only the manual run is on record: an automatic tidy with nothing to do must not leave an
    // empty run behind.
    EXPECT_EQ(engine().store().runs(10).size(), 1u);
}

// ---- Undo

TEST_F(SorvaneTest, UndoRefusesAnUnknownRunAndARunAnotherProcessIsStillRunning) {
    try {
        (void)engine().undo("8D2A4A8E-6A57-4B8C-9D4B-2B7A3E1C0F00", std::nullopt, false);
        FAIL() << "undid a run the journal does not hold";
    } catch (const SorvError& e) {
        EXPECT_EQ(e, SorvError::noSuchRun());
    }

    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    writeFile(folder + "/b.jpg", "b");
    storedSetup(folder);
    auto other = helper({"tidy", data(), folder, "1"});
    ASSERT_EQ(other->readLine(), "at 1");
    // Asks for the single newest run, the helper's, since this test has started none itself.
    const std::string runID = engine().store().runs(1).front().id;
    try {
        (void)engine().undo(runID, std::nullopt, false);
        FAIL() << "undid a run that is still going";
    } catch (const SorvError& e) {
        EXPECT_EQ(e, SorvError::busy());
    }
    // The refused undo must not settle the run as interrupted while its owner still works on it.
    EXPECT_EQ(engine().store().run(runID)->status, RunStatus::running) << "a live owner's run is left alone";
    other->closeInput();
    // Lets the helper finish and waits for it, so it is not still moving files when the fixture
    // removes the folder.
    EXPECT_EQ(other->readLine(), "released");
}

TEST_F(SorvaneTest, UndoOfARunWhoseOwnerDiedMidTidySettlesItAndPutsEverythingBack) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    writeFile(folder + "/b.jpg", "b");
    writeFile(folder + "/c.txt", "c");
    storedSetup(folder);
    engine(); // opened before the crash, so only the undo can settle it

    auto other = helper({"tidy", data(), folder, "2"});
    ASSERT_EQ(other->readLine(), "at 2");
    other->kill();
    other->wait();
    const std::string runID = engine().store().runs(1).front().id;
    ASSERT_EQ(engine().store().run(runID)->status, RunStatus::running);
    // Does not rely on which file goes first, only that at least one of the two has left;
    // otherwise the undo would have nothing to prove.
    ASSERT_FALSE(exists(folder + "/a.pdf") && exists(folder + "/b.jpg"))
        << "something moved before the crash";

    // The dead owner's run still reads as running, so the undo has to settle it first and then
    // reverse the moves that were made.
    const UndoOutcome outcome = engine().undo(runID, std::nullopt, false);
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_FALSE(outcome.error);
    for (const char* name : {"a.pdf", "b.jpg", "c.txt"})
        EXPECT_TRUE(exists(folder + "/" + name)) << name;
    EXPECT_EQ(engine().store().run(runID)->status, RunStatus::undone);
}

TEST_F(SorvaneTest, UndoRefusesARunBeingUndoneElsewhereAndFinishesItOnceThatOwnerDies) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    writeFile(folder + "/b.jpg", "b");
    writeFile(folder + "/c.txt", "c");
    const Profile setup = storedSetup(folder);
    const std::string runID =
        engine().tidy(engine().preview(setup, RunTrigger::manual), RunTrigger::manual, {}).run.id;

    // The other process stops partway through its undo, leaving the run half put back.
    auto other = helper({"undo", data(), runID, "2"});
    ASSERT_EQ(other->readLine(), "at 2");
    try {
        (void)engine().undo(runID, std::nullopt, false);
        FAIL() << "undid a run another live process is undoing";
    } catch (const SorvError& e) {
        EXPECT_EQ(e, SorvError::busy());
    }

    other->kill();
    other->wait();
    // Takes over where the dead process stopped; files already back in place must not be reported
    // as problems.
    const UndoOutcome outcome = engine().undo(runID, std::nullopt, false);
    EXPECT_TRUE(outcome.problems.empty());
    for (const char* name : {"a.pdf", "b.jpg", "c.txt"})
        EXPECT_TRUE(exists(folder + "/" + name)) << name;
    EXPECT_EQ(engine().store().run(runID)->status, RunStatus::undone);
}

TEST_F(SorvaneTest, UndoWhileTheFolderIsClaimedIsBusy) {
    const std::string folder = inHome("Downloads");
    writeFile(folder + "/a.pdf", "a");
    const Profile setup = storedSetup(folder);
    const std::string runID =
        engine().tidy(engine().preview(setup, RunTrigger::manual), RunTrigger::manual, {}).run.id;
    {
        auto claim = engine().claim(Sorvane::claimKey(folder));
        EXPECT_THROW((void)engine().undo(runID, std::nullopt, false), SorvError);
        // The refusal comes before the journal is touched, so the same run can be undone in full
        // once the claim is gone.
        EXPECT_EQ(engine().store().run(runID)->status, RunStatus::done);
    }
    (void)engine().undo(runID, std::nullopt, false);
    EXPECT_TRUE(exists(folder + "/a.pdf"));
    EXPECT_FALSE(engine().isBusy(setup));
}

TEST_F(SorvaneTest, UndoTeachesTheLearnerOnlyWhatThisUndoPutBack) {
    // 26 items: after one is put back alone, the whole-run undo reverses 25, which is still
    // few enough to learn from; counting the one put back earlier would make it 26, too many.
    const std::string folder = inHome("Downloads");
    std::vector<std::string> files;
    for (char c = 'a'; c <= 'z'; ++c)
        files.push_back(std::string(1, c) + ".txt");
    for (const auto& f : files)
        writeFile(folder + "/" + f, f);
    const Profile setup = storedSetup(folder);
    const std::string runID =
        engine().tidy(engine().preview(setup, RunTrigger::manual), RunTrigger::manual, {}).run.id;
    std::string firstItem;
    for (const OpRecord& op : engine().store().ops(runID))
        if (op.kind == OpKind::move && op.src.ends_with("/a.txt")) firstItem = op.item;
    ASSERT_FALSE(firstItem.empty());

    (void)engine().undo(runID, firstItem, false);
    const auto afterOne = engine().learner().lessons();
    // Undoing one file teaches one lesson, with the bare file name as its pattern.
    ASSERT_EQ(afterOne.size(), 1u);
    EXPECT_EQ(afterOne[0].pattern, "a.txt");

    (void)engine().undo(runID, std::nullopt, false);
    // One lesson from the first undo plus 25 from the second. Had the second counted all 26 files,
    // it would have taught nothing and the total would still be 1.
    EXPECT_EQ(engine().learner().lessons().size(), 26u);
    for (const auto& f : files)
        EXPECT_TRUE(exists(folder + "/" + f)) << f;
}
