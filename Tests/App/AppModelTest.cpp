// The app model against fakes of the desktop and a real engine on a temporary data
// folder: start-up, folder setups, previews, tidies, undos, links, opened files and the
// demo folder.
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/FolderBookmark.h"
#include "model/PreviewState.h"
#include "model/RunState.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeClock.h"
#include "ports/fakes/FakeDialogs.h"
#include "ports/fakes/FakeFileManager.h"
#include "ports/fakes/FakeLoginItem.h"
#include "ports/fakes/FakeTaskRunner.h"
#include "ports/fakes/FakeTimers.h"
#include "ports/fakes/FakeWorkspace.h"
#include "ports/linux/PoolTaskRunner.h"
#include "ports/linux/SystemClock.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/BuiltInRules.h"
#include "model/RuleFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace sorv;
using namespace sorv::app;

namespace {

// A world for one model: its own data folder and a folder of files to tidy in the
// test's home, fakes for every desktop service, and either the fake task runner (the
// test decides when work runs) or real thread pools.
struct World {
    // Both task runners and both clocks exist in each world, and the flags only choose which of
    // them the services get. The fakes and runners are declared before services, so they are ready
    // when it is built from them.
    explicit World(bool realTasks = false, bool realClock = false)
        : tasks(realTasks ? static_cast<TaskRunner*>(&pool) : static_cast<TaskRunner*>(&fake)),
          services({workspace, identity,
                    realClock ? static_cast<Clock&>(systemClock) : static_cast<Clock&>(clock), *tasks, timers,
                    dialogs, loginItem, fileManager}) {
        // The home folder of the test run may not exist yet, and QTemporaryDir does not create
        // missing parents.
        QDir(QDir::homePath()).mkpath(QStringLiteral("."));
        // Lies below the home folder so that the link tests can reach it with a path starting with
        // "~/".
        root = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/world-XXXXXX"));
        data = root->filePath(QStringLiteral("data"));
    }
    // Work may still be running when a test ends, also after a failed check. It is waited for, and
    // then the events it posted are delivered while the model is still there to receive them.
    ~World() {
        if (model) tasks->waitForDone(-1);
        QCoreApplication::processEvents();
    }

    // Separate from the constructor, so a test can first fill the store, set the clock or prepare
    // the fakes for what the model reads at start-up.
    AppModel& open() {
        model = std::make_unique<AppModel>(services, data);
        return *model;
    }
    // Drives the real pools until the predicate holds.
    bool waitFor(const std::function<bool()>& done, int msecs = 20000) {
        return QTest::qWaitFor(done, msecs);
    }
    // Makes the folder and puts one byte into each file. With an empty list it makes just the
    // folder, and names in the list must not contain subfolders, which are not created.
    QString folder(const QString& name, const QStringList& files) {
        const QString path = root->filePath(name);
        QDir().mkpath(path);
        for (const QString& f : files) {
            QFile file(path + QLatin1Char('/') + f);
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
        return path;
    }
    Profile setupFor(const QString& path, const QString& name = QStringLiteral("Folder")) {
        Profile p = BuiltInRules::recommendedProfile(path.toStdString());
        p.name = name.toStdString();
        // The files of a test are brand new, and a setup that leaves recent files alone would find
        // nothing to tidy.
        p.options.leaveRecentDays = 0;
        return p;
    }

    FakeWorkspace workspace;
    FakeAppIdentity identity;
    FakeClock clock;
    SystemClock systemClock;
    FakeTaskRunner fake;
    PoolTaskRunner pool;
    // Points at one of the two runners above, so it must not be used once they are gone.
    TaskRunner* tasks;
    FakeTimers timers;
    FakeDialogs dialogs;
    FakeLoginItem loginItem;
    FakeFileManager fileManager;
    // Refers to the fakes above, which is why a test can change a fake after open() and the model
    // sees it.
    AppServices services;
    std::unique_ptr<QTemporaryDir> root;
    QString data;
    // Declared last and so destroyed first, while the services and fakes it uses still exist. Null
    // until open() is called.
    std::unique_ptr<AppModel> model;
};

// Lists files and folders at every depth, relative to the path. Directory iteration has no fixed
// order, so the list is sorted; capitals come before small letters, which puts "notes.txt" after
// "Song.mp3".
QStringList namesIn(const QString& path) {
    QStringList out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path.toStdString()))
        out.append(QString::fromStdString(std::filesystem::relative(e.path(), path.toStdString()).string()));
    out.sort();
    return out;
}

// The built-in rules are always in the file, so an import has to tell them from the custom rule at
// the front. The enabled flag concerns that custom rule and has no effect without it.
QString ruleFile(World& w, const QString& name, bool withUserRule, bool enabled = true) {
    std::vector<Rule> rules = BuiltInRules::all();
    if (withUserRule) {
        Rule r = BuiltInRules::examples().front();
        r.enabled = enabled;
        rules.insert(rules.begin(), r);
    }
    const QString path = w.root->filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::fromStdString(RuleFile(rules, std::nullopt).encoded()));
    return path;
}

} // namespace

// Tests built with World w(true) run on real threads and wait with waitFor(). The others use the
// fake runner, where queued work stands still until runAll() or runAt(), so the order in which
// results arrive is chosen by the test.
class AppModelTest : public QObject {
    Q_OBJECT

  private slots:
    void startsFreshWithTheWelcomeGuideAndNoSetups();
    void startsWithTheStoredState();
    void publishesAStoredOfferOnlyWhenItStillPassesTheCheck_data();
    void publishesAStoredOfferOnlyWhenItStillPassesTheCheck();
    void addFolderFindsTheSetupAFolderHasEvenThroughALink();
    void addFolderRefusesAProtectedFolder();
    void deleteMovesTheSelection_data();
    void deleteMovesTheSelection();
    void aSetupTheStoreWillNotDeleteStaysListed();
    void aSaveTheStoreRefusesStillShowsTheEdit();
    void onlyAChangeBeyondTheLastRunEndsTheBackoff();
    void moveReordersAndStoresTheOrder();
    void followsAFolderRenamedInPlace();
    void theNewestWeekSummaryWins();
    void laterPreviewsAndClosedSheetsDropOldPlans();
    void aFailedPreviewShowsTheEngineMessage();
    void theBusyRuleNamesTheRunningRun();
    void aLateOutcomeGoesOnlyToItsOwnRun();
    void previewTidyAndUndoAFolderThroughTheModel();
    void aBigTidyPublishesThinnedProgress();
    void undoTitlesAndRetryField();
    void openAtLoginFailureSaysHowToFixIt();
    void theSelectionIsTypedAndABadIdChoosesNothing();
    void aSetupTravelsThroughQmlAsItsJson();
    void addingAFolderFromAViewGivesTheSetupsId();
    void turningAutomationOnRegistersAnInstalledAppQuietly_data();
    void turningAutomationOnRegistersAnInstalledAppQuietly();
    void suggestionsAreAcceptedAndDismissedByTheirId();
    void forgettingRunsTakesTheirUndoAway();
    void thePrivacySettingsAreTheFolderPermissionsHelp();
    void linksActAsTheyAsk_data();
    void linksActAsTheyAsk();
    void theSameLinkWithinTwoSecondsIsOneRequest();
    void ruleFilesAskBeforeAddingRules();
    void ruleImportGoesToTheSetupChosenEvenWhenTheListChanges();
    void theQuestionSaysWhenASetupTidiesByItself();
    void theDemoFolderIsMadeAfreshAndPreviewed();
    void theDemoFolderRemovesAPlantedLinkWithoutFollowingIt();
};

void AppModelTest::startsFreshWithTheWelcomeGuideAndNoSetups() {
    World w;
    AppModel& m = w.open();
    QVERIFY(m.hasEngine());
    QVERIFY(m.showOnboarding());
    QVERIFY(m.profiles().empty());
    QCOMPARE(m.selectionKind(), AppModel::NoSelection);
    QVERIFY(m.lastUndoableRunID().isEmpty());
    QVERIFY(m.update().has_value() == false);
}

void AppModelTest::startsWithTheStoredState() {
    World w;
    const Profile a = w.setupFor(w.folder("A", {}), "A"), b = w.setupFor(w.folder("B", {}), "B");
    {
        // The engine lives only in this block, so it has let go of the data folder before the
        // model opens its own engine on it.
        Sorvane engine(w.data.toStdString());
        engine.store().save(a);
        engine.store().save(b);
        engine.store().setSetting("automationPaused", true);
        engine.store().setSetting("onboarded", true);
    }
    AppModel& m = w.open();
    QCOMPARE(m.profiles().size(), size_t(2));
    // With nothing else chosen, the first stored setup is the one selected at start.
    QVERIFY(m.isSelected(a.id));
    QVERIFY(m.automationPaused());
    QVERIFY(!m.showOnboarding());
}

// A stored offer is checked again at start-up, because the app may have been updated since or the
// stored data changed. It has to name this product, be newer than the running version and lead to
// an https address.
void AppModelTest::publishesAStoredOfferOnlyWhenItStillPassesTheCheck_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("published");
    QTest::newRow("newer and sound") << "sorvane-files"
                                     << "2.0"
                                     << "https://example.org/get" << true;
    // An equal version is not an update, as happens once the offered version has been installed.
    QTest::newRow("not newer") << "sorvane-files"
                               << "1.0.0"
                               << "https://example.org/get" << false;
    QTest::newRow("another product") << "other-app"
                                     << "2.0"
                                     << "https://example.org/get" << false;
    QTest::newRow("plain http") << "sorvane-files"
                                << "2.0"
                                << "http://example.org/get" << false;
    // Opening a file address could start a local program, so the scheme is part of the check.
    QTest::newRow("a local file") << "sorvane-files"
                                  << "2.0"
                                  << "file:///bin/sh" << false;
}

void AppModelTest::publishesAStoredOfferOnlyWhenItStillPassesTheCheck() {
    QFETCH(QString, product);
    QFETCH(QString, version);
    QFETCH(QString, url);
    QFETCH(bool, published);
    World w;
    {
        Sorvane engine(w.data.toStdString());
        UpdateInfo info{product.toStdString(), version.toStdString(), url.toStdString(), {}, {}, {}};
        // Written straight to the store, past the check that is being tested.
        engine.store().setSetting("updateFound", info);
    }
    AppModel& m = w.open();
    QCOMPARE(m.update().has_value(), published);
    // Called in every row: without a published offer it must open nothing, so a refused address
    // can't reach the desktop by this way either.
    m.openUpdatePage();
    QCOMPARE(w.workspace.opened.size(), published ? 1 : 0);
}

void AppModelTest::addFolderFindsTheSetupAFolderHasEvenThroughALink() {
    World w;
    AppModel& m = w.open();
    const QString folder = w.folder("Downloads", {"a.pdf"});
    const auto first = m.addFolder(QUrl::fromLocalFile(folder), true, false);
    QVERIFY(first);
    // The bookmark is what later lets the model find the folder again after it has been renamed.
    QVERIFY(first->sourceBookmark.has_value());
    const QString link = w.root->filePath("Link");
    QVERIFY(QFile::link(folder, link));
    const auto again = m.addFolder(QUrl::fromLocalFile(link), true, true);
    QVERIFY(again);
    // The link and its target are the same folder, so they must share one setup; with two, the
    // same files would be tidied under two sets of rules.
    QCOMPARE(again->id, first->id);
    QCOMPARE(m.profiles().size(), size_t(1));
    // Finding the setup that exists does not open a preview.
    QVERIFY(!m.preview());
}

// A refused folder leaves no trace: the reason is shown, no setup is stored and the selection does
// not move.
void AppModelTest::addFolderRefusesAProtectedFolder() {
    World w;
    AppModel& m = w.open();
    QVERIFY(!m.addFolder(QUrl::fromLocalFile(QDir::homePath()), true, true));
    QVERIFY(m.alert().contains(QStringLiteral("whole home folder")));
    QVERIFY(m.profiles().empty());
    QCOMPARE(m.selectionKind(), AppModel::NoSelection);
}

// The expected index counts in the list as it was before the deletion. In the first row setup 1 of
// 0, 1, 2 is deleted and the selection goes to 0; in the second, 0 is deleted and the first one
// left is 1.
void AppModelTest::deleteMovesTheSelection_data() {
    QTest::addColumn<int>("selected"); // -1: History
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected"); // index of the setup now selected, or a key
    QTest::newRow("the selected one: the first remaining") << 1 << 1 << 3 << "0";
    QTest::newRow("the first and selected one") << 0 << 0 << 3 << "1";
    QTest::newRow("the last setup: History") << 0 << 0 << 1 << "history";
    QTest::newRow("another one: the selection stays") << 2 << 1 << 3 << "2";
    QTest::newRow("History stays History") << -1 << 0 << 2 << "history";
}

void AppModelTest::deleteMovesTheSelection() {
    QFETCH(int, selected);
    QFETCH(int, deleted);
    QFETCH(int, count);
    QFETCH(QString, expected);
    World w;
    AppModel& m = w.open();
    std::vector<Profile> setups;
    for (int i = 0; i < count; ++i) {
        setups.push_back(w.setupFor(w.folder(QString::number(i), {}), QString::number(i)));
        m.save(setups.back());
    }
    if (selected < 0)
        m.select(AppModel::HistorySelection);
    else
        m.selectProfile(setups[size_t(selected)].id);
    m.deleteProfile(setups[size_t(deleted)]);
    QCOMPARE(m.profiles().size(), size_t(count - 1));
    bool isIndex = false;
    const int index = expected.toInt(&isIndex);
    if (isIndex) {
        QVERIFY(m.isSelected(setups[size_t(index)].id));
        QCOMPARE(m.selectedProfileId(), QString::fromStdString(setups[size_t(index)].id.text()));
    } else {
        QCOMPARE(m.selectionKind(), AppModel::HistorySelection);
        QVERIFY(m.selectedProfileId().isEmpty());
    }
    // The setup has to be gone from the store too, or it would come back at the next start.
    QCOMPARE(m.engine()->store().profiles().size(), size_t(count - 1));
}

void AppModelTest::aSetupTheStoreWillNotDeleteStaysListed() {
    World w;
    AppModel& m = w.open();
    const Profile p = w.setupFor(w.folder("Keep", {}), "Keep");
    m.save(p);
    m.selectProfile(p.id);
    // SQLite runs the trigger before the row is deleted, and RAISE(ABORT) makes the statement fail
    // with this message. That brings about a store error without a full disk.
    m.engine()->store().db().exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON profiles BEGIN SELECT "
                                  "RAISE(ABORT, 'disk is full'); END");
    m.deleteProfile(p);
    // The row is still in the store, so dropping it from the list would only hide it until the
    // next start.
    QCOMPARE(m.profiles().size(), size_t(1));
    QVERIFY(m.isSelected(p.id));
    QVERIFY2(m.alert().startsWith(QStringLiteral("Couldn’t delete “Keep”: ")), qPrintable(m.alert()));
}

void AppModelTest::aSaveTheStoreRefusesStillShowsTheEdit() {
    World w;
    AppModel& m = w.open();
    Profile p = w.setupFor(w.folder("Edit", {}), "Edit");
    m.save(p);
    // An insert trigger is enough to refuse the second save, because a setup that is already
    // stored is also written with an insert.
    m.engine()->store().db().exec(
        "CREATE TRIGGER refuse_update BEFORE INSERT ON profiles BEGIN SELECT RAISE(ABORT, 'read-only'); END");
    p.name = "Edited";
    m.save(p);
    QVERIFY2(m.alert().startsWith(QStringLiteral("Couldn’t save: ")), qPrintable(m.alert()));
    // The list keeps the edit although the store still has the old name, so the user does not lose
    // what was typed and can save again.
    QCOMPARE(m.profiles().front().name, std::string("Edited"));
}

// After a failed automatic run the setup waits before the next try. Saving a real change to the
// setup ends the wait, since the change may have removed the cause.
void AppModelTest::onlyAChangeBeyondTheLastRunEndsTheBackoff() {
    World w;
    AppModel& m = w.open();
    Profile p = w.setupFor(w.folder("Auto", {}), "Auto");
    m.save(p);
    m.policy().failed(p.id, w.clock.now());
    // The model saves a setup after a run just to note its time. If that counted as a change, the
    // wait would end at once.
    p.lastRun = w.clock.now();
    m.save(p);
    QVERIFY(m.policy().retryAt(p.id).has_value());
    p.options.includeSubfolders = true;
    m.save(p);
    QVERIFY(!m.policy().retryAt(p.id).has_value());
}

void AppModelTest::moveReordersAndStoresTheOrder() {
    World w;
    AppModel& m = w.open();
    std::vector<Profile> s;
    for (const char* n : {"A", "B", "C", "D"}) {
        s.push_back(w.setupFor(w.folder(n, {}), n));
        m.save(s.back());
    }
    // The target is a position in the list before anything is taken out. Index 3 is D, so A and B
    // land in front of D and not behind it.
    m.move({0, 1}, 3); // A, B before D: C A B D
    std::vector<std::string> names;
    for (const Profile& p : m.engine()->store().profiles())
        names.push_back(p.name);
    QCOMPARE(names, (std::vector<std::string>{"C", "A", "B", "D"}));
    // From C A B D, the last one goes to the front.
    m.move({3}, 0);
    QCOMPARE(m.profiles().front().name, std::string("D"));
}

void AppModelTest::followsAFolderRenamedInPlace() {
    World w;
    AppModel& m = w.open();
    const QString folder = w.folder("Inbox", {"a.txt"});
    const auto setup = m.addFolder(QUrl::fromLocalFile(folder), true, false);
    QVERIFY(setup);
    const QString renamed = w.root->filePath("Inbox 2");
    QVERIFY(QDir().rename(folder, renamed));
    // Reloading resolves the bookmark. The folder has a new name but the same parent, so the setup
    // takes over the new path, in the list and in the store.
    m.reload();
    QCOMPARE(QString::fromStdString(m.profiles().front().sourcePath), renamed);
    QCOMPARE(QString::fromStdString(m.engine()->store().profiles().front().sourcePath), renamed);
    // Moved out of its folder, it is not followed: the path stays as stored.
    QDir().mkpath(w.root->filePath("Elsewhere"));
    QVERIFY(QDir().rename(renamed, w.root->filePath("Elsewhere/Inbox 2")));
    m.reload();
    QCOMPARE(QString::fromStdString(m.profiles().front().sourcePath), renamed);
    // Garbage in the bookmark bytes is no bookmark.
    QVERIFY(!bookmark::resolve(Bytes{'{', 'x'}).has_value());
}

void AppModelTest::theNewestWeekSummaryWins() {
    World w;
    AppModel& m = w.open();
    const QString folder = w.folder("Sum", {"a.pdf"});
    Profile p = w.setupFor(folder, "Sum");
    m.save(p);
    // Goes straight to the engine, so the model hears nothing of this run and does not refresh its
    // summary by itself.
    const Plan plan = m.engine()->preview(p, RunTrigger::manual);
    (void)m.engine()->tidy(plan, RunTrigger::manual, {});
    // Clears the work queued at start-up, so that the two refreshes below are numbers 0 and 1 in
    // the queue.
    w.fake.runAll();
    m.refreshWeekSummary(); // counts the run
    // Eight days on, the run has left the week that is counted, so the second refresh must give an
    // empty summary.
    w.clock.advance(8 * 86400);
    m.refreshWeekSummary(); // a week later: nothing
    QCOMPARE(w.fake.pending.size(), size_t(2));
    w.fake.runAt(1);
    w.fake.runAt(0); // the older refresh ends last
    // The older refresh finishes last with one item counted. Its result has to be dropped, because
    // a newer request was made after it.
    QCOMPARE(m.weekSummary(), QString());
    // Back to the first time: the run counts again, which shows that the empty text came from the
    // date and not from a lost run.
    w.clock.advance(-8 * 86400);
    m.refreshWeekSummary();
    w.fake.runAll();
    QCOMPARE(m.weekSummary(), QStringLiteral("This week: 1 item tidied"));
}

void AppModelTest::laterPreviewsAndClosedSheetsDropOldPlans() {
    World w;
    AppModel& m = w.open();
    const Profile a = w.setupFor(w.folder("A", {"a.pdf"}), "A"),
                  b = w.setupFor(w.folder("B", {"b.pdf", "c.jpg"}), "B");
    w.fake.runAll(); // start-up's own work
    m.startPreview(a, RunTrigger::manual, false, false);
    m.startPreview(b, RunTrigger::manual, false, false);
    // Starting the second preview replaces the first at once, before either plan exists.
    QPointer<PreviewState> second = m.preview();
    // B's plan is ready first and A's arrives late. It must not replace the plan on display, or
    // the user would confirm files from another folder.
    w.fake.runAt(1);
    w.fake.runAt(0);
    QCOMPARE(m.preview(), second.data());
    QCOMPARE(m.preview()->profileName(), QStringLiteral("B"));
    QCOMPARE(m.preview()->itemCount(), 2);

    m.startPreview(a, RunTrigger::manual, false, false);
    // Closes the sheet while the plan is still being made; the late result must not bring it back.
    m.setPreview(nullptr);
    w.fake.runAll();
    QVERIFY(!m.preview());
}

void AppModelTest::aFailedPreviewShowsTheEngineMessage() {
    World w;
    AppModel& m = w.open();
    // The folder is never created, so the engine fails with a message that names it. That is an
    // ordinary error and not one of permissions, so no access help is offered.
    Profile gone = w.setupFor(w.root->filePath("Gone"), "Gone");
    m.startPreview(gone, RunTrigger::manual, false, false);
    w.fake.runAll();
    QVERIFY(!m.preview()->hasPlan());
    QVERIFY(m.preview()->error().contains(QStringLiteral("Gone")));
    QVERIFY(!m.preview()->needsAccess());
    // Permission bits do not stop root, so the second half could not fail as it should.
    if (::geteuid() == 0) QSKIP("root reads every folder");
    const QString locked = w.folder("Locked", {"a.pdf"});
    QFile::setPermissions(locked, QFileDevice::Permissions());
    m.startPreview(w.setupFor(locked, "Locked"), RunTrigger::manual, false, false);
    w.fake.runAll();
    // Given back before the check, because a failing QVERIFY leaves the function and the temporary
    // folder could then not be cleared out.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(m.preview()->needsAccess());
}

void AppModelTest::theBusyRuleNamesTheRunningRun() {
    World w;
    AppModel& m = w.open();
    Profile p = w.setupFor(w.folder("Busy", {"a.pdf"}), "Busy");
    m.save(p);
    m.startPreview(p, RunTrigger::manual, false, false);
    w.fake.runAll();
    const auto plan = m.preview()->sharedPlan();
    // The tidy is only queued on the fake runner, yet the model already counts as busy and the
    // policy as running. Both have to be set before the work starts, or a second run could slip in
    // between.
    m.execute(plan, QStringLiteral("Tidying Busy"), RunTrigger::manual);
    QVERIFY(m.runInProgress());
    QVERIFY(m.policy().isRunning(p.id));
    // The refusal comes before the id is looked up, so an unknown run still gets the busy message.
    // It names the run by its title.
    m.undo(QStringLiteral("nope"), {}, false);
    QCOMPARE(
        m.alert(),
        QStringLiteral("Sorvane File is still busy with “Tidying Busy”. Try again when it has finished."));
    m.setAlert({});
    // A second tidy is refused in the same way, so the run on display keeps its title.
    m.execute(plan, QStringLiteral("Again"), RunTrigger::manual);
    QCOMPARE(m.run()->title(), QStringLiteral("Tidying Busy"));
    w.fake.runAll();
    QVERIFY(!m.runInProgress());
    QVERIFY(m.run()->hasOutcome());
    QVERIFY(!m.policy().isRunning(p.id));
    // Finished but still shown: a new run may start.
    m.undo(QStringLiteral("nope"), {}, false);
    QCOMPARE(m.run()->title(), QStringLiteral("Undoing"));
}

void AppModelTest::aLateOutcomeGoesOnlyToItsOwnRun() {
    World w;
    AppModel& m = w.open();
    Profile p = w.setupFor(w.folder("Late", {"a.pdf", "b.jpg"}), "Late");
    m.save(p);
    m.startPreview(p, RunTrigger::manual, false, false);
    w.fake.runAll();
    m.execute(m.preview()->sharedPlan(), QStringLiteral("Tidying Late"), RunTrigger::manual);
    // Closing the sheet does not stop the tidy, but it lets the next run start. From here on two
    // pieces of work are queued: the tidy first and the undo behind it.
    m.setRun(nullptr); // the sheet closed while the tidy runs
    m.undo(QStringLiteral("no-such-run"), {}, false);
    QPointer<RunState> undo = m.run();
    const int version = m.historyVersion();
    // The tidy's outcome belongs to a run that is no longer on display. The undo shown now must
    // stay in progress and not take over a foreign result.
    w.fake.runAt(0); // the tidy ends first
    QCOMPARE(m.run(), undo.data());
    QVERIFY(m.run()->inProgress());
    QVERIFY(!m.run()->hasOutcome());
    // What concerns the whole app is still updated by the late outcome: the last result, the
    // history version and the run that can be undone.
    QVERIFY(m.lastResult().startsWith(QStringLiteral("Sorted 2 items")));
    QCOMPARE(m.historyVersion(), version + 1);
    QVERIFY(!m.lastUndoableRunID().isEmpty());
    // The undo now runs and fails, as its run id does not exist. The error is kept on its own
    // state and no current run is set.
    w.fake.runAll();
    QVERIFY(!m.run()->error().isEmpty());
    QVERIFY(m.run()->current().isEmpty());
}

// The whole path on real threads: add, preview, leave one file out, tidy, undo. Each step waits
// for its result because the plan and the outcomes arrive from the pool.
void AppModelTest::previewTidyAndUndoAFolderThroughTheModel() {
    World w(true);
    AppModel& m = w.open();
    const QString folder = w.folder("Fixture", {"Invoice.pdf", "Photo.jpg", "Song.mp3", "notes.txt"});
    auto setup = m.addFolder(QUrl::fromLocalFile(folder), true, false);
    QVERIFY(setup);
    // Has to be saved before the preview, which looks the setup up by its id.
    setup->options.leaveRecentDays = 0; // the files are brand new
    m.save(*setup);
    m.startPreviewOf(QString::fromStdString(setup->id.text()));
    QVERIFY(w.waitFor([&] { return m.preview() && m.preview()->hasPlan(); }));
    PreviewState* preview = m.preview();
    QCOMPARE(preview->itemCount(), 4);
    // Leave the song where it is.
    QVERIFY(preview->setInclude({folder + QStringLiteral("/Song.mp3")}, false));
    QCOMPARE(preview->includedCount(), 3);
    m.executePreview(QStringLiteral("Tidying Fixture"));
    QVERIFY(w.waitFor([&] { return m.run() && !m.run()->inProgress(); }));
    QVERIFY(m.run()->hasOutcome());
    QCOMPARE(m.run()->outcomeMap().value("moved").toInt(), 3);
    const QString y = QString::number(QDate::currentDate().year());
    // Files go into a folder for their kind and below it one for the year; the files were made
    // just now, so that is the current year. The folders are part of the list too, and the song
    // left out is still at the top.
    QCOMPARE(namesIn(folder), (QStringList{"Documents", "Documents/" + y, "Documents/" + y + "/notes.txt",
                                           "Images", "Images/" + y, "Images/" + y + "/Photo.jpg", "PDFs",
                                           "PDFs/" + y, "PDFs/" + y + "/Invoice.pdf", "Song.mp3"}));
    QVERIFY(m.profiles().front().lastRun.has_value());
    // The summary is counted in the background after the run, so it can arrive later than the
    // outcome.
    QVERIFY(w.waitFor([&] { return m.weekSummary() == QLatin1String("This week: 3 items tidied"); }));
    const QString runID = m.lastUndoableRunID();
    QVERIFY(!runID.isEmpty());
    m.setRun(nullptr);
    m.undo(runID, {}, false);
    QVERIFY(w.waitFor([&] { return m.run() && !m.run()->inProgress(); }));
    QVERIFY(m.run()->hasUndo());
    QCOMPARE(m.run()->current(), runID);
    // The year and kind folders that the tidy made are gone as well, so the folder is back to just
    // its four files.
    QCOMPARE(namesIn(folder), (QStringList{"Invoice.pdf", "Photo.jpg", "Song.mp3", "notes.txt"}));
    // A run that has been undone can't be undone a second time.
    QVERIFY(m.lastUndoableRunID().isEmpty());
}

void AppModelTest::aBigTidyPublishesThinnedProgress() {
    // Real threads and the real clock: the limit below is measured against time that really
    // passes.
    World w(true, true);
    AppModel& m = w.open();
    QStringList files;
    for (int i = 0; i < 2000; ++i)
        files.append(QStringLiteral("file %1.txt").arg(i));
    Profile p = w.setupFor(w.folder("Big", files), "Big");
    m.save(p);
    m.startPreview(p, RunTrigger::manual, false, false);
    QVERIFY(w.waitFor([&] { return m.preview() && m.preview()->hasPlan(); }));
    // Taken before the run starts, so the measured time covers all of it and the limit is not set
    // too low.
    const auto started = std::chrono::steady_clock::now();
    m.execute(m.preview()->sharedPlan(), QStringLiteral("Tidying Big"), RunTrigger::manual);
    // The run state exists only after execute(), so the spy can't be attached any earlier.
    QSignalSpy updates(m.run(), &RunState::progressChanged);
    QVERIFY(w.waitFor([&] { return !m.run()->inProgress(); }, 120000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    QVERIFY(m.run()->hasOutcome());
    QCOMPARE(m.run()->total(), 2000);
    // The last report is never thinned out, so the count must end at the total.
    QCOMPARE(m.run()->done(), m.run()->total());
    qInfo("2,000-item tidy: %lld progress updates in %.2f s", qlonglong(updates.count()), seconds);
    // The first report, then at most one per 0.08 s, and the last.
    QVERIFY(updates.count() >= 1);
    // A run of 1 s allows 1 / 0.08 = 12 whole intervals and 2 more, so 14 updates for 2,000 items.
    QVERIFY(updates.count() <= int(seconds / 0.08) + 2);
}

void AppModelTest::undoTitlesAndRetryField() {
    World w;
    AppModel& m = w.open();
    // The title is made from the last part of the path before the run is looked up, so it is right
    // even for an id that does not exist.
    m.undo(QStringLiteral("RUN"), QStringLiteral("/home/u/Downloads/Invoice.pdf"), false);
    QCOMPARE(m.run()->title(), QStringLiteral("Putting back “Invoice.pdf”"));
    QVERIFY(m.run()->isUndo());
    // How many files an undo will touch is not known when it starts, so the total begins at zero.
    QCOMPARE(m.run()->total(), 0);
    w.fake.runAll();
    QVERIFY(!m.run()->error().isEmpty()); // no such run
    QVERIFY(m.run()->current().isEmpty());

    const QString folder = w.folder("Titles", {"a.pdf"});
    Profile p = w.setupFor(folder, "Titles");
    m.save(p);
    (void)m.engine()->tidy(m.engine()->preview(p, RunTrigger::manual), RunTrigger::manual, {});
    // The tidy went past the model, which has to be told to look for the newest run that can be
    // undone.
    m.refreshLastUndoable();
    QVERIFY(m.undoTitle().startsWith(QStringLiteral("Undo Tidy of “Titles” (")));
    QVERIFY(!m.undoTitle().contains(QStringLiteral("Today")));
    // Only the clock moves and nothing is refreshed, so the title has to be worked out from the
    // current time whenever it is asked for.
    w.clock.advance(3 * 86400);
    QVERIFY2(m.undoTitle().contains(QStringLiteral(", ")), qPrintable(m.undoTitle()));
}

void AppModelTest::openAtLoginFailureSaysHowToFixIt() {
    World w;
    AppModel& m = w.open();
    QSignalSpy changed(&m, &AppModel::launchAtLoginChanged);
    m.setLaunchAtLogin(true);
    QVERIFY(m.launchAtLogin());
    // Set after the first change succeeded, so just the switch back fails. The reason from the
    // login item is placed in the alert, followed by what to do about it.
    w.loginItem.failure = QStringLiteral("Sorvane File runs from a build folder");
    m.setLaunchAtLogin(false);
    QCOMPARE(m.alert(),
             QStringLiteral("Couldn’t change Open at Login: Sorvane File runs from a build folder. Install "
                            "Sorvane File first."));
    // The signal comes for the failed change too. A switch in the window that has already moved
    // then reads the real value and goes back.
    QCOMPARE(changed.count(), 2);
}

// WORLD stands for the test's own folder relative to the home folder and is filled in just before
// the link is handled, since its name is different in each run.
void AppModelTest::linksActAsTheyAsk_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("previewed"); // setup name previewed, "" for none
    QTest::addColumn<QString>("alert");
    QTest::addColumn<bool>("fromOutside");
    QTest::addColumn<bool>("shown");
    QTest::newRow("PREVIEW names a setup in small letters") << "sorvanefiles://PREVIEW?profile=downloads"
                                                            << "Downloads"
                                                            << "" << true << true;
    // The path alone would be refused or previewed as another folder, so the result shows which of
    // the two was used.
    QTest::newRow("the name wins over a path") << "sorvanefiles://tidy?profile=Downloads&path=/tmp"
                                               << "Downloads"
                                               << "" << true << true;
    QTest::newRow("no such setup") << "sorvanefiles://preview?profile=Nope"
                                   << ""
                                   << "No folder setup called “Nope”." << false << true;
    QTest::newRow("another host only comes forward") << "sorvanefiles://open"
                                                     << ""
                                                     << "" << false << true;
    // Not even the window comes forward, while an unknown host with the right scheme does bring
    // it.
    QTest::newRow("another scheme is not ours") << "https://example.org/?profile=Downloads"
                                                << ""
                                                << "" << false << false;
    QTest::newRow("a tilde path of a setup") << "sorvanefiles://preview?path=~/WORLD/Downloads"
                                             << "Downloads"
                                             << "" << true << true;
    // No setup is stored for this folder, so the preview is a temporary one that carries the
    // folder's name.
    QTest::newRow("a folder without a setup") << "sorvanefiles://preview?path=~/WORLD/Other"
                                              << "Other"
                                              << "" << true << true;
    QTest::newRow("dot-dot is cleaned") << "sorvanefiles://preview?path=~/WORLD/Other/../Downloads"
                                        << "Downloads"
                                        << "" << true << true;
    // A link has no working folder that a relative path could start from.
    QTest::newRow("a relative path is ignored") << "sorvanefiles://preview?path=WORLD/Downloads"
                                                << ""
                                                << "" << false << true;
    // Only "~/" for the user's own home is expanded.
    QTest::newRow("another user's home is ignored") << "sorvanefiles://preview?path=~root/Downloads"
                                                    << ""
                                                    << "" << false << true;
    // %00 decodes to a NUL character. System calls end a path there, so "/tmp" would be opened
    // although the text says something longer.
    QTest::newRow("an escaped NUL is ignored") << "sorvanefiles://preview?path=/tmp%00/x"
                                               << ""
                                               << "" << false << true;
    // On Linux this is a link to the working folder of the process. Once resolved it looks like an
    // ordinary folder, so the check has to see the path as written.
    QTest::newRow("a system place is refused before it resolves")
        << "sorvanefiles://preview?path=/proc/self/cwd"
        << ""
        << "This is a system folder. Tidying it could stop your computer or its apps from working." << false
        << true;
    // "/" and 200,000 times "a/" make 400,001 characters, far beyond the 4,096 that Linux takes
    // for a path.
    QTest::newRow("a path longer than the system takes is ignored")
        << "sorvanefiles://preview?path=/" + QString("a/").repeated(200000) << ""
        << "" << false << true;
    // Three steps up from the test's home end at the root. The check has to look at the cleaned
    // path, as the text itself starts with a harmless "~".
    QTest::newRow("up to the top is refused")
        << "sorvanefiles://preview?path=~/../../.."
        << ""
        << "“/” holds other people’s or the system’s folders. Choose a folder "
           "inside it instead."
        << false << true;
}

void AppModelTest::linksActAsTheyAsk() {
    QFETCH(QString, link);
    QFETCH(QString, previewed);
    QFETCH(QString, alert);
    QFETCH(bool, fromOutside);
    QFETCH(bool, shown);
    World w;
    AppModel& m = w.open();
    const QString world = QDir(QDir::homePath()).relativeFilePath(w.root->path());
    const QString downloads = w.folder("Downloads", {}), other = w.folder("Other", {});
    m.save(w.setupFor(downloads, "Downloads"));
    // Both names match the link in small letters, so the choice between them depends on the order
    // of the list.
    m.save(w.setupFor(downloads, "DOWNLOADS")); // the first in list order wins
    // Remembered to show that a temporary preview does not move the selection; a preview of a
    // stored setup selects that setup.
    const auto selectionBefore = std::make_pair(m.selectionKind(), m.selectedProfileId());
    m.handle(QUrl(QString(link).replace(QLatin1String("WORLD"), world)));
    QCOMPARE(m.alert(), alert);
    QCOMPARE(w.workspace.shown > 0, shown);
    if (previewed.isEmpty()) {
        QVERIFY(!m.preview());
        return;
    }
    QVERIFY(m.preview());
    QCOMPARE(m.preview()->profileName(), previewed);
    QCOMPARE(m.preview()->fromOutside(), fromOutside);
    const bool temporary = previewed == QLatin1String("Other");
    QCOMPARE(m.preview()->isTemporary(), temporary);
    // The trigger tells the two cases apart: a folder without a setup is run as "service" and a
    // stored setup as "manual".
    QCOMPARE(m.preview()->trigger(), temporary ? QStringLiteral("service") : QStringLiteral("manual"));
    if (temporary)
        QVERIFY(std::make_pair(m.selectionKind(), m.selectedProfileId()) == selectionBefore);
    else
        QVERIFY(m.isSelected(m.profiles().front().id));
}

void AppModelTest::theSameLinkWithinTwoSecondsIsOneRequest() {
    World w;
    w.clock.set(DateTime{800000000.0});
    AppModel& m = w.open();
    m.save(w.setupFor(w.folder("D", {}), "D"));
    const QUrl link(QStringLiteral("sorvanefiles://preview?profile=D"));
    m.handle(link);
    // The next preview may be created at the address of a deleted one. A QPointer turns null when
    // its object goes, so the comparisons below can't be fooled by a reused address.
    QPointer<PreviewState> first = m.preview();
    // 1.9 s after the first request, so the link is dropped and the preview stays the same object.
    w.clock.set(DateTime{800000001.9});
    m.handle(link);
    QCOMPARE(m.preview(), first.data());
    // The window is open at its end: at exactly 2.0 s the link counts as a new request.
    w.clock.set(DateTime{800000002.0});
    m.handle(link);
    QVERIFY(m.preview() != first.data());
    QPointer<PreviewState> third = m.preview();
    w.clock.advance(-5); // the clock set back counts as within
    m.handle(link);
    QCOMPARE(m.preview(), third.data());
    // A folder opened with the app is previewed as asked from the window.
    w.clock.advance(10);
    m.handle(QUrl::fromLocalFile(w.root->filePath("D")));
    QVERIFY(!m.preview()->fromOutside());
}

void AppModelTest::ruleFilesAskBeforeAddingRules() {
    World w;
    AppModel& m = w.open();
    const QString builtInOnly = ruleFile(w, "Only built-in.sorvrules", false);
    // The extension is in capitals and its rule is switched off; both have to survive the import.
    const QString good = ruleFile(w, "Mine.SORVRULES", true, false);
    const QString junk = w.root->filePath("Junk.sorvrules");
    // The temporary object creates the file and closes it at the end of the statement. An empty
    // file has the right name but holds no rules.
    QFile(junk).open(QIODevice::WriteOnly);

    m.openFile(QUrl::fromLocalFile(junk));
    w.fake.runAll(); // the file is read off the main thread
    QCOMPARE(m.alert(), QString::fromUtf8(RuleFile::ImportError::notARuleFile().what()));
    m.openFile(QUrl::fromLocalFile(builtInOnly));
    w.fake.runAll(); // the file is read off the main thread
    QCOMPARE(m.alert(), QStringLiteral("“Only built-in.sorvrules” has no custom rules to add."));
    m.openFile(QUrl::fromLocalFile(good));
    w.fake.runAll(); // the file is read off the main thread
    QCOMPARE(m.alert(),
             QStringLiteral("Add a folder first, then open the rule file again to add its rules to it."));
    // Cleared so that the empty alert after the cancelled question proves that cancelling says
    // nothing.
    m.setAlert({});

    const Profile p = w.setupFor(w.folder("Target", {}), "Target");
    m.save(p);
    const size_t before = m.profiles().front().rules.size();
    // An empty answer stands for cancelling and a number for the place of the chosen setup in the
    // list offered.
    w.dialogs.importAnswer.reset(); // Cancel
    m.openFile(QUrl::fromLocalFile(good));
    w.fake.runAll(); // the file is read off the main thread
    QCOMPARE(w.dialogs.questions.size(), size_t(1));
    QCOMPARE(w.dialogs.questions.back().message, QStringLiteral("Add 1 rule from “Mine.SORVRULES”?"));
    QCOMPARE(m.profiles().front().rules.size(), before);
    QVERIFY(m.alert().isEmpty());

    w.dialogs.importAnswer = 0;
    m.openFile(QUrl::fromLocalFile(good));
    w.fake.runAll(); // the file is read off the main thread
    // One more rule and not the whole file: the built-in rules in it are left out, because the
    // setup already has them.
    QCOMPARE(m.profiles().front().rules.size(), before + 1);
    QVERIFY(!m.profiles().front().rules.front().enabled); // kept as the file has it
    QCOMPARE(m.alert(), QStringLiteral("Added 1 rule to “Target”. Check their order before you tidy."));

    // A file that is far too large is no rule file, and is not read whole.
    const QString huge = w.root->filePath("Huge.sorvrules");
    QFile big(huge);
    big.open(QIODevice::WriteOnly);
    // 8 << 20 is 8,388,608 bytes. Only the length is set, so the test does not have to write them.
    big.resize(8 << 20);
    big.close();
    m.openFile(QUrl::fromLocalFile(huge));
    w.fake.runAll(); // the file is read off the main thread
    QCOMPARE(m.alert(), QString::fromUtf8(RuleFile::ImportError::notARuleFile().what()));
    // Other files and missing ones are passed over.
    m.setAlert({});
    // The name does not have the extension of a rule file, so the file is ignored without an
    // alert.
    m.openFile(QUrl::fromLocalFile(w.folder("Plain", {"a.txt"}) + QStringLiteral("/a.txt")));
    m.openFile(QUrl::fromLocalFile(w.root->filePath("missing.sorvrules")));
    w.fake.runAll(); // the file is read off the main thread
    QVERIFY(m.alert().isEmpty());
}

void AppModelTest::ruleImportGoesToTheSetupChosenEvenWhenTheListChanges() {
    World w;
    AppModel& m = w.open();
    const Profile a = w.setupFor(w.folder("A", {}), "A"), b = w.setupFor(w.folder("B", {}), "B");
    m.save(a);
    m.save(b);
    m.selectProfile(b.id);
    const QString file = ruleFile(w, "Mine.sorvrules", true);
    // The answer is a position in the list as it was offered, A then B. After the move position 1
    // would be A, so the model has to turn the answer into the setup's id from the offered list.
    w.dialogs.importAnswer = 1;                 // "B", preselected
    w.dialogs.during = [&] { m.move({1}, 0); }; // the list reorders while the question is open
    m.openFile(QUrl::fromLocalFile(file));
    w.fake.runAll(); // the file is read off the main thread
    QCOMPARE(w.dialogs.questions.back().preselected, 1);
    QCOMPARE(w.dialogs.questions.back().choices, (QStringList{"A", "B"}));
    QCOMPARE(m.profile(b.id)->rules.size(), a.rules.size() + 1);
    QCOMPARE(m.profile(a.id)->rules.size(), a.rules.size());
    QVERIFY(m.isSelected(b.id));

    w.dialogs.importAnswer = 0; // "B", now first
    // Deletes the chosen setup while the question is open. The rules then have nowhere to go; they
    // must not end up in A, which has moved into that position.
    w.dialogs.during = [&] { m.deleteProfile(*m.profile(b.id)); };
    m.openFile(QUrl::fromLocalFile(file));
    w.fake.runAll(); // the file is read off the main thread
    QCOMPARE(m.profile(a.id)->rules.size(), a.rules.size());
    QVERIFY(m.alert().contains(QStringLiteral("was removed meanwhile")));
}

void AppModelTest::theQuestionSaysWhenASetupTidiesByItself() {
    World w;
    AppModel& m = w.open();
    Profile watched = w.setupFor(w.folder("W", {}), "W"), plain = w.setupFor(w.folder("P", {}), "P");
    // This setup runs without a click, so imported rules go into it switched off and can't move
    // files before someone has looked at them.
    watched.automation.watch = true;
    m.save(watched);
    m.save(plain);
    m.openFile(QUrl::fromLocalFile(ruleFile(w, "Mine.sorvrules", true)));
    w.fake.runAll(); // the file is read off the main thread
    const QString text = w.dialogs.questions.back().informative;
    QVERIFY2(text.contains(QStringLiteral("In “W”, which tidies by itself, they go in switched off")),
             qPrintable(text));
    // The text has to cover both setups on offer, the one that runs by itself and the one that
    // waits for a click.
    QVERIFY(text.contains(QStringLiteral("Nothing is tidied until you preview and click Tidy.")));
}

void AppModelTest::theDemoFolderIsMadeAfreshAndPreviewed() {
    World w(true);
    AppModel& m = w.open();
    m.makeDemo();
    const QString demo = AppModel::demoFolderPath();
    // The demo folder is made below the user's runtime directory, away from the user's own files.
    QVERIFY(demo.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    QCOMPARE(QDir(demo).entryList(QDir::Files).size(), 17);
    QFile sample(demo + QStringLiteral("/readme.txt"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QCOMPARE(sample.readAll(), QByteArray("Sample file: readme.txt\n"));
    QCOMPARE(m.profiles().size(), size_t(1));
    QCOMPARE(m.profiles().front().name, std::string("Demo folder"));
    // The samples have just been written and would otherwise be left alone as recent files.
    QCOMPARE(m.profiles().front().options.leaveRecentDays, 0);
    QVERIFY(w.waitFor([&] { return m.preview() && m.preview()->hasPlan(); }));
    QCOMPARE(m.preview()->itemCount(), 17);
    m.executePreview(QStringLiteral("Tidying Demo folder"));
    QVERIFY(w.waitFor([&] { return m.run() && !m.run()->inProgress(); }));
    QVERIFY2(m.run()->hasOutcome(), qPrintable(m.run()->error()));
    // Sorted files move into subfolders, so fewer than 17 remain at the top level.
    QVERIFY(QDir(demo).entryList(QDir::Files).size() < 17);
    m.setRun(nullptr);

    m.makeDemo(); // again: everything sorted before goes, the setup is reused
    // Counts folders as well as files: 17 entries mean that the folders from the first tidy are
    // gone and just the fresh samples are there.
    QCOMPARE(QDir(demo).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 17);
    QCOMPARE(m.profiles().size(), size_t(1));
    QVERIFY(m.isSelected(m.profiles().front().id));
}

void AppModelTest::theDemoFolderRemovesAPlantedLinkWithoutFollowingIt() {
    World w;
    AppModel& m = w.open();
    const QString victim = w.folder("Victim", {"precious.doc"});
    const QString demo = AppModel::demoFolderPath();
    QDir().rmpath(demo);
    // Clears whatever an earlier test left, so that the link can be created at this path.
    // remove_all() deletes links without following them.
    std::filesystem::remove_all(demo.toStdString());
    // The demo path now leads to a folder with a real file in it. Emptying it through the link
    // would delete that file.
    QVERIFY(QFile::link(victim, demo));
    m.makeDemo();
    QVERIFY(!QFileInfo(demo).isSymLink());
    QCOMPARE(QDir(demo).entryList(QDir::Files).size(), 17);
    // The file is still there and no samples were added, so neither the clearing nor the writing
    // went through the link.
    QCOMPARE(namesIn(victim), QStringList{"precious.doc"});
    QCOMPARE(QString::fromStdString(m.profiles().front().sourcePath), demo);

    // A private folder that is no private folder is refused whole.
    World other;
    AppModel& m2 = other.open();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString planted = other.root->filePath("planted-runtime");
    QVERIFY(QFile::link(victim, planted));
    // Here the link is one level higher, in place of the runtime directory itself. Replacing it is
    // not an option, so nothing is made.
    qputenv("XDG_RUNTIME_DIR", planted.toUtf8());
    m2.makeDemo();
    // The variable belongs to the whole process. It is put back before the checks, because a
    // failed check returns at once and later tests would then run with the wrong directory.
    qputenv("XDG_RUNTIME_DIR", runtime);
    QCOMPARE(namesIn(victim), QStringList{"precious.doc"});
    QVERIFY(m2.profiles().empty());
}

void AppModelTest::theSelectionIsTypedAndABadIdChoosesNothing() {
    World w;
    AppModel& m = w.open();
    const Profile p = w.setupFor(w.folder("Sel", {}), "Sel");
    m.save(p);
    QSignalSpy changed(&m, &AppModel::selectionChanged);
    const QString id = QString::fromStdString(p.id.text());
    m.select(AppModel::ProfileSelection, id);
    QCOMPARE(m.selectionKind(), AppModel::ProfileSelection);
    QCOMPARE(m.selectedProfileId(), id);
    m.select(AppModel::ProfileSelection, id); // the same again: no news
    QCOMPARE(changed.count(), 1);
    // Text that is not an id is ignored and the setup stays selected; the selection is not
    // cleared.
    m.select(AppModel::ProfileSelection, QStringLiteral("not-an-id"));
    QVERIFY(m.isSelected(p.id));
    // Another kind carries no setup, whatever id comes with it.
    m.select(AppModel::DuplicatesSelection, id);
    QCOMPARE(m.selectionKind(), AppModel::DuplicatesSelection);
    QVERIFY(m.selectedProfileId().isEmpty());
    // One signal for the setup and one for the duplicates. Neither the repeated choice nor the bad
    // id sent one.
    QCOMPARE(changed.count(), 2);
}

void AppModelTest::aSetupTravelsThroughQmlAsItsJson() {
    World w;
    AppModel& m = w.open();
    const Profile p = w.setupFor(w.folder("Json", {}), "Json");
    m.save(p);
    const QString id = QString::fromStdString(p.id.text());
    QString json = m.profileJson(id);
    QVERIFY(!json.isEmpty());
    // An id that is well formed but unknown and text that is no id at all both give an empty
    // string, so QML has one case to check.
    QVERIFY(m.profileJson(QString::fromStdString(Uuid::random().text())).isEmpty());
    QVERIFY(m.profileJson(QStringLiteral("garbage")).isEmpty());
    // The replacement relies on the JSON being written without spaces around the colon; otherwise
    // it would change nothing and the checks below would fail.
    json.replace(QStringLiteral("\"name\":\"Json\""), QStringLiteral("\"name\":\"Renamed\""));
    QSignalSpy changed(m.profilesModel(), &QAbstractItemModel::dataChanged);
    m.saveJson(json);
    QCOMPARE(m.profile(id)->name, std::string("Renamed"));
    QCOMPARE(m.engine()->store().profiles().front().name, std::string("Renamed"));
    // A single dataChanged means that the row was updated in place, so a view keeps its scroll
    // position and selection.
    QCOMPARE(changed.count(), 1);
    // Valid JSON of the wrong type: the name is a number. The setup is refused with an alert and
    // the list stays as it was.
    m.saveJson(QStringLiteral("{\"name\": 3}"));
    QVERIFY2(m.alert().startsWith(QStringLiteral("Couldn’t save: ")), qPrintable(m.alert()));
    QCOMPARE(m.profiles().size(), size_t(1));
}

void AppModelTest::addingAFolderFromAViewGivesTheSetupsId() {
    World w;
    AppModel& m = w.open();
    const QString id = m.addFolderFromView(QUrl::fromLocalFile(w.folder("View", {"a.pdf"})), true, false);
    QCOMPARE(id, QString::fromStdString(m.profiles().front().id.text()));
    QCOMPARE(m.selectedProfileId(), id);
    // A refused folder gives an empty id, which the view can tell from a real one.
    QVERIFY(m.addFolderFromView(QUrl::fromLocalFile(QDir::homePath()), true, false).isEmpty());
}

void AppModelTest::turningAutomationOnRegistersAnInstalledAppQuietly_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<bool>("registered");
    QTest::newRow("installed") << true << false << true;
    QTest::newRow("installed, registering fails") << true << true << false;
    QTest::newRow("from a build folder") << false << false << false;
}

void AppModelTest::turningAutomationOnRegistersAnInstalledAppQuietly() {
    QFETCH(bool, installed);
    QFETCH(bool, failing);
    QFETCH(bool, registered);
    World w;
    w.identity.installed = installed;
    // Set before open(), so that the login item already fails when automation is turned on.
    if (failing) w.loginItem.failure = QStringLiteral("read-only");
    AppModel& m = w.open();
    Profile p = w.setupFor(w.folder("Auto", {"a.pdf"}), "Auto");
    p.automation.watch = true;
    m.save(p);
    QSignalSpy changed(&m, &AppModel::launchAtLoginChanged);
    m.automationTurnedOn(QString::fromStdString(p.id.text()));
    QCOMPARE(w.loginItem.enabled, registered);
    // Sent once in each row, also when registering failed or was not tried, so that a view reads
    // the real state again.
    QCOMPARE(changed.count(), 1);
    // Registering is a side effect the user did not ask for, so its failure stays silent, unlike
    // the switch for Open at Login.
    QVERIFY(m.alert().isEmpty());
    // Turning automation on shows a preview first, so the user sees what the setup would do. It is
    // the stored setup's own preview and not a temporary one.
    QVERIFY(m.preview());
    QCOMPARE(m.preview()->profileId(), QString::fromStdString(p.id.text()));
    QCOMPARE(m.preview()->runTrigger(), RunTrigger::manual);
    QVERIFY(!m.preview()->isTemporary() && !m.preview()->fromOutside());
    // A setup that is not listed any more: nothing happens.
    m.setPreview(nullptr);
    m.automationTurnedOn(QString::fromStdString(Uuid::random().text()));
    QVERIFY(!m.preview());
}

void AppModelTest::suggestionsAreAcceptedAndDismissedByTheirId() {
    World w;
    AppModel& m = w.open();
    // Neither id is in the list, one being no id at all and the other unknown. Both calls are
    // passed over without an alert, since a suggestion can vanish before its button is clicked.
    m.acceptSuggestion(QStringLiteral("not-listed"));
    m.dismissSuggestion(QString::fromStdString(Uuid::random().text()));
    QCOMPARE(m.suggestions().size(), size_t(0));
    QVERIFY(m.alert().isEmpty());
}

void AppModelTest::forgettingRunsTakesTheirUndoAway() {
    World w;
    AppModel& m = w.open();
    Profile p = w.setupFor(w.folder("Forget", {"a.pdf"}), "Forget");
    m.save(p);
    (void)m.engine()->tidy(m.engine()->preview(p, RunTrigger::manual), RunTrigger::manual, {});
    // A new history version makes the model look for the last undoable run, which it could not
    // know of because the engine was called directly.
    m.setHistoryVersion(m.historyVersion() + 1);
    QVERIFY(!m.undoTitle().isEmpty());
    const QString runID = m.lastUndoableRunID();
    // Deleted behind the model's back, so it keeps offering the undo until runsForgotten() tells
    // it to look again.
    m.engine()->store().deleteRun(runID.toStdString());
    QSignalSpy version(&m, &AppModel::historyVersionChanged);
    m.runsForgotten();
    QCOMPARE(version.count(), 1);
    QVERIFY(m.lastUndoableRunID().isEmpty());
    QVERIFY(m.undoTitle().isEmpty());
}

void AppModelTest::thePrivacySettingsAreTheFolderPermissionsHelp() {
    World w;
    AppModel& m = w.open();
    m.openPrivacySettings();
    QCOMPARE(m.selectionKind(), AppModel::HelpSelection);
    // Privacy settings lead to the app's own help page on folder permissions, and the window is
    // brought forward to show it.
    QCOMPARE(m.helpTopic(), QStringLiteral("Folder permissions"));
    QVERIFY(w.workspace.shown >= 1);
    // Choosing help without a topic starts at the first page and does not keep the topic shown
    // before.
    m.select(AppModel::HelpSelection);
    QCOMPARE(m.helpTopic(), QStringLiteral("Getting started"));
    m.select(AppModel::HistorySelection);
    // The topic belongs to the help selection and is empty for the others.
    QVERIFY(m.helpTopic().isEmpty());
}

QTEST_MAIN(AppModelTest)
#include "AppModelTest.moc"
