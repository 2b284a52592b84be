/*
 * Drives a setup's page against a model in a temporary folder and compares what the page shows as
 * its draft, what the model has stored and how many commits reached the store. A test typically
 * builds its own Fixture, acts through the page's methods and then reads the draft, the stored
 * setup and the write count. The counter hangs on the model's SQLite connection and goes in after
 * the setup is saved, so the count starts at zero. Dialog answers are set before the action that
 * asks for them, and the clock moves only when a test sets it. Time zone and locale are fixed once
 * before the first test, because some expected texts and times depend on them.
 */
#include "TempModel.h"

#include "model/Formatting.h"
#include "ports/fakes/FakeClock.h"
#include "viewmodels/ProfilePage.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/BuiltInRules.h"
#include "values/Json.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <mutex>

using namespace sorv;
using namespace sorv::app;

namespace {

// Counts the store's committed writes of folder setups.
class SetupWrites {
  public:
    // The connection has no mutex of its own: hooks go in and out under its lock, since the
    // model's tasks may be using it.
    explicit SetupWrites(AppModel& model)
        : m_lock(model.engine()->store().db().lock()), m_db(model.engine()->store().db().handle()) {
        std::lock_guard guard(m_lock);
        // SQLite holds one update hook and one commit hook per connection, so a second counter on
        // the same model would silently replace this one. The hooks keep the raw pointer to this
        // object, which therefore must stay where it is while they are installed.
        sqlite3_update_hook(m_db, &SetupWrites::updated, this);
        sqlite3_commit_hook(m_db, &SetupWrites::committed, this);
    }
    ~SetupWrites() {
        // The hooks come off before the object goes, or the next commit would call into freed
        // memory. This needs the connection to be still open, so the counter has to be destroyed
        // before the model.
        std::lock_guard guard(m_lock);
        sqlite3_update_hook(m_db, nullptr, nullptr);
        sqlite3_commit_hook(m_db, nullptr, nullptr);
    }
    // Counts commits, not rows: a transaction that changes three setups adds one, and a commit
    // that touches only other tables adds none.
    int count = 0;

  private:
    // SQLite calls this for a changed row while the transaction is still open, so it only leaves a
    // mark and the counting waits for the commit.
    static void updated(void* self, int, const char*, const char* table, sqlite3_int64) {
        if (std::strcmp(table, "profiles") == 0) static_cast<SetupWrites*>(self)->m_touched = true;
    }
    static int committed(void* self) {
        auto* me = static_cast<SetupWrites*>(self);
        if (me->m_touched) ++me->count;
        // The mark is cleared with the commit, so a later commit that writes only history or other
        // tables is not counted as a setup write.
        me->m_touched = false;
        // Zero lets the commit go ahead; any other value would make SQLite turn it into a
        // rollback.
        return 0;
    }
    // The lock and the handle belong to the store's database and are only borrowed here.
    std::recursive_mutex& m_lock;
    sqlite3* m_db;
    bool m_touched = false;
};

// A model with one stored setup on a real folder, and a page open on it.
struct Fixture {
    // The order matters: the folders exist before the setup points at them, the setup is stored
    // before the page looks it up by id, and the counter goes in last so that this first save is
    // not counted.
    Fixture() {
        QDir().mkpath(t.dir.path() + "/Folder");
        // The second folder is what tests give as the dialog's answer when they choose another
        // source or destination.
        QDir().mkpath(t.dir.path() + "/Elsewhere");
        Profile p;
        p.name = "Folder";
        p.sourcePath = (t.dir.path() + "/Folder").toStdString();
        // The list starts with built-in rules only, so tests can tell a rule they added from one
        // that was there by its place or its builtIn field.
        p.rules = BuiltInRules::all();
        t.model->save(p);
        id = QString::fromStdString(p.id.text());
        page = std::make_unique<ProfilePage>(*t.model, clock, t.fileManager);
        page->setProfileId(id);
        writes = std::make_unique<SetupWrites>(*t.model);
    }
    // Gives a copy of what the model holds now. The setup must exist: tests that remove it ask the
    // model directly instead, since the result is dereferenced unchecked.
    Profile stored() const { return *t.model->profile(id); }
    // A reference, not a copy. A test that compares with an earlier state has to copy the rules
    // before it acts.
    const Profile& draft() const { return *page->draft(); }
    // The index counts in the draft's present order, so the same number can name another rule
    // after a move. An index past the end throws instead of reading beyond the list.
    QString ruleId(int i) const { return QString::fromStdString(draft().rules.at(std::size_t(i)).id.text()); }

    // Members are destroyed in reverse order, so the counter and the page go before the clock and
    // the model they refer to. Moving this member below them would leave them with dangling
    // references.
    test::TempModel t;
    FakeClock clock;
    QString id;
    std::unique_ptr<ProfilePage> page;
    std::unique_ptr<SetupWrites> writes;
};

// Makes a complete rule that is not built in, with one condition and one move action, which is
// what the page lets users edit, duplicate and delete.
Rule userRule(const std::string& name) {
    Rule r;
    r.name = name;
    r.conditions = {Condition::starter(ConditionField::name)};
    r.actions = {RuleAction{Uuid::random(), ActionKind::move, "Somewhere"}};
    return r;
}

// The page takes a rule from the editor as JSON text, so tests hand over rules in this form.
QString ruleText(const Rule& rule) {
    return QString::fromStdString(json::dump(toJson(rule)));
}

} // namespace

// Qt Test runs the private slots in order of declaration. initTestCase runs once before them, and
// a slot ending in _data supplies the rows for the test of the same name.
class ProfilePageTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        qputenv("TZ", "Europe/Berlin");
        // The C library keeps the zone it has already read, so the changed variable takes effect
        // for certain only after this call.
        tzset();
        // A number such as "1,200" and the English weekday names are read and shown by the default
        // locale, so it must not come from the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void openingAPageWritesNothing() {
        Fixture f;
        QVERIFY(f.page->found());
        QCOMPARE(f.draft(), f.stored());
        // The page is closed before the count is read, so a write made while it goes away would
        // show as well.
        f.page.reset();
        QCOMPARE(f.writes->count, 0);
    }

    void aPageForAMissingSetupShowsNothingAndNeverSaves() {
        Fixture f;
        ProfilePage missing(*f.t.model, f.clock, f.t.fileManager);
        // A fresh random id belongs to no stored setup, so the page has no draft to edit and the
        // three edits below must do nothing.
        missing.setProfileId(QString::fromStdString(Uuid::random().text()));
        QVERIFY(!missing.found());
        missing.setName("x");
        missing.setWatch(true);
        missing.addDownloadsAutopilot();
        // Without a draft the title still has to be well formed: it quotes whatever the formatter
        // shows for an empty name.
        QCOMPARE(missing.removeTitle(), QStringLiteral("Remove “") + fmt::shown({}) + QStringLiteral("”?"));
        QCOMPARE(f.writes->count, 0);
        // The one setup left is the fixture's own. An edit saved under the unknown id would have
        // made it two.
        QCOMPARE(int(f.t.model->profiles().size()), 1);
    }

    // Every user action is one store write, stored whole; an action that changes nothing
    // writes nothing.
    void eachActionIsOneWrite_data() {
        // A row holds the action, the number of commits it may cause and a check of the stored
        // setup. The check runs twice, on the model's copy and on a fresh read after a relaunch.
        QTest::addColumn<std::function<void(Fixture&)>>("action");
        QTest::addColumn<int>("writes");
        QTest::addColumn<std::function<bool(const Profile&)>>("stored");
        using Act = std::function<void(Fixture&)>;
        using Check = std::function<bool(const Profile&)>;
        QTest::newRow("one letter of the name")
            << Act([](Fixture& f) { f.page->setName("Folders"); }) << 1
            << Check([](const Profile& p) { return p.name == "Folders"; });
        // The fixture's setup is already called "Folder", so only the write count matters and the
        // check accepts anything.
        QTest::newRow("the same name again") << Act([](Fixture& f) { f.page->setName("Folder"); }) << 0
                                             << Check([](const Profile&) { return true; });
        // The dialog's answer is set first, because the page asks for it inside chooseSource. Path
        // and bookmark must land in the same commit; saved one after the other they would count as
        // two.
        QTest::newRow("a chosen folder with its bookmark") << Act([](Fixture& f) {
            f.t.dialogs.folderAnswer = f.t.dir.path() + "/Elsewhere";
            f.page->chooseSource();
        }) << 1 << Check([](const Profile& p) {
            return p.sourcePath.ends_with("/Elsewhere") && p.sourceBookmark.has_value();
        });
        QTest::newRow("a chosen destination with its bookmark") << Act([](Fixture& f) {
            f.t.dialogs.folderAnswer = f.t.dir.path() + "/Elsewhere";
            f.page->chooseDestination();
        }) << 1 << Check([](const Profile& p) {
            return p.destinationPath && p.destinationPath->ends_with("/Elsewhere") &&
                   p.destinationBookmark.has_value();
        });
        // No answer is set for the dialog, which makes it a cancelled one, and the path stays as
        // the fixture made it.
        QTest::newRow("a cancelled choice")
            << Act([](Fixture& f) { f.page->chooseSource(); }) << 0
            << Check([](const Profile& p) { return p.sourcePath.ends_with("/Folder"); });
        QTest::newRow("a protected folder refused with the alert") << Act([](Fixture& f) {
            f.t.dialogs.folderAnswer = "/usr";
            f.page->chooseDestination();
            // A failing QVERIFY leaves only this lambda. The test is then marked as failed, but
            // the checks that follow the action still run.
            QVERIFY(!f.t.model->alert().isEmpty());
        }) << 0 << Check([](const Profile& p) { return !p.destinationPath; });
        // Hour, minute and start date go into one commit, so a schedule is not stored with a new
        // time and no date from which it counts.
        QTest::newRow("a time with its start date")
            << Act([](Fixture& f) { f.page->pickTime(17, 45); }) << 1 << Check([](const Profile& p) {
                   return p.automation.schedule.hour == 17 && p.automation.schedule.minute == 45 &&
                          p.automation.scheduleSince.has_value();
               });
        QTest::newRow("the watch switch before the preview it opens")
            << Act([](Fixture& f) { f.page->setWatch(true); }) << 1
            << Check([](const Profile& p) { return p.automation.watch; });
        // Index 0 is the entry the setup already has, so picking it again must not reach the
        // store.
        QTest::newRow("an option picked as it was") << Act([](Fixture& f) { f.page->setClashIndex(0); }) << 0
                                                    << Check([](const Profile&) { return true; });
        // Index 3 is the last entry of the picker, "Leave for a week", hence 7 days.
        QTest::newRow("an option changed")
            << Act([](Fixture& f) { f.page->setNewItemsIndex(3); }) << 1
            << Check([](const Profile& p) { return p.options.leaveRecentDays == 7; });
        // Switching off the whole list is one action and so one commit, however many rules it
        // changes.
        QTest::newRow("all rules off") << Act([](Fixture& f) {
            f.page->setAllEnabled(false);
        }) << 1 << Check([](const Profile& p) {
            return std::none_of(p.rules.begin(), p.rules.end(), [](const Rule& r) { return r.enabled; });
        });
        // Text that does not parse as a number leaves the limit at 500, which the fixture never
        // sets and is thus the default.
        QTest::newRow("a limit that is no number")
            << Act([](Fixture& f) { f.page->setMaxItemsText("lots"); }) << 0
            << Check([](const Profile& p) { return p.automation.maxItemsWithoutPreview == 500; });
        // The comma groups thousands in the US locale set in initTestCase, so the text means 1200.
        // Under a locale with a decimal comma it would read differently.
        QTest::newRow("a limit in the locale's digits")
            << Act([](Fixture& f) { f.page->setMaxItemsText("1,200"); }) << 1
            << Check([](const Profile& p) { return p.automation.maxItemsWithoutPreview == 1200; });
    }
    void eachActionIsOneWrite() {
        QFETCH(std::function<void(Fixture&)>, action);
        QFETCH(int, writes);
        QFETCH(std::function<bool(const Profile&)>, stored);
        Fixture f;
        action(f);
        // The count is read before the relaunch below, which may do work of its own on the store.
        QCOMPARE(f.writes->count, writes);
        QVERIFY(stored(f.stored()));
        // The draft must equal the stored setup after every row, including those that write
        // nothing, so no edit stays behind in the page unsaved.
        QCOMPARE(f.draft(), f.stored());
        // A later launch reads what was stored.
        QVERIFY(stored(*f.t.relaunch()->profile(f.id)));
    }

    void resettingTheDestinationDropsPathAndBookmarkInOneWrite() {
        Fixture f;
        f.t.dialogs.folderAnswer = f.t.dir.path() + "/Elsewhere";
        f.page->chooseDestination();
        QVERIFY(f.page->hasDestination());
        f.page->resetDestination();
        // One commit for choosing and one for resetting. Clearing the path and the bookmark
        // separately would give three.
        QCOMPARE(f.writes->count, 2);
        QVERIFY(!f.stored().destinationPath && !f.stored().destinationBookmark);
        QVERIFY(!f.page->hasDestination());
    }

    void anEditTheStoreReconcilesIsSavedOnceAndShownReconciled() {
        Fixture f;
        // A second rule of the image kind: the store keeps the kind's first rule only.
        Rule second = BuiltInRules::rule(FileKind::image);
        // With an id of its own the rule is added rather than taken as an edit of the existing
        // image rule, and so the list briefly has two rules of one kind.
        second.id = Uuid::random();
        f.page->mergeSavedRule(ruleText(second));
        // The store's correction must be part of the same commit. A page that saved its draft
        // again after seeing the corrected list would make a second one.
        QCOMPARE(f.writes->count, 1);
        QCOMPARE(f.draft(), f.stored());
        const auto images = std::count_if(f.draft().rules.begin(), f.draft().rules.end(),
                                          [](const Rule& r) { return r.builtIn == FileKind::image; });
        // Equality of draft and store alone would also hold if both kept the duplicate, so the
        // rules of the kind are counted.
        QCOMPARE(images, 1);
    }

    void aChangeOfAnotherSetupWritesNothingHere() {
        Fixture f;
        Profile other;
        other.sourcePath = "/tmp/other";
        f.t.model->save(other);
        // The single commit is the other setup's own save. If the page answered the model's change
        // by saving its draft, there would be two.
        QCOMPARE(f.writes->count, 1);
        QCOMPARE(f.draft(), f.stored());
    }

    void aRemovedSetupIsNeverStoredAgain() {
        Fixture f;
        // The page still holds its draft after this. If a save simply inserted what is missing,
        // the next edit would bring the setup back.
        f.t.model->deleteProfile(f.stored());
        // A field that commits while the page goes away, and any other edit.
        f.page->setName("Back again");
        f.page->setMaxItemsText("3");
        f.page->setAllEnabled(false);
        QVERIFY(!f.t.model->profile(f.id));
        // The relaunched model reads the store afresh, so this also catches a setup that was
        // written but is absent from the running model's list.
        QVERIFY(!f.t.relaunch()->profile(f.id));
    }

    void removingGoesThroughTheModelAndLeavesFiles() {
        Fixture f;
        // A file in the folder shows that removing the setup touches the setup alone and not what
        // lies in its source folder.
        QFile file(f.t.dir.path() + "/Folder/a.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(f.page->removeTitle(),
                 QStringLiteral("Remove “") + fmt::shown("Folder") + QStringLiteral("”?"));
        f.page->removeSetup();
        QVERIFY(!f.t.model->profile(f.id));
        QVERIFY(QFile::exists(f.t.dir.path() + "/Folder/a.txt"));
    }

    void theDraftFollowsAStoredChangeDuringAnEdit() {
        Fixture f;
        f.page->setName("Mine");
        // A tidy ends and stores the setup's last run.
        Profile tidied = f.stored();
        tidied.lastRun = DateTime::fromUnix(1800000000);
        f.t.model->save(tidied);
        // One commit for the name and one for the last run: taking over the stored change must not
        // make the page write.
        QCOMPARE(f.writes->count, 2);
        // A save writes the whole setup, so a draft without the new last run would wipe it from
        // the store with the next edit.
        QCOMPARE(f.draft().lastRun, tidied.lastRun);
        QVERIFY(f.page->lastTidied().startsWith("Last tidied "));
        // The next keystroke keeps both.
        f.page->setName("Mine2");
        QCOMPARE(f.writes->count, 3);
        QCOMPARE(f.stored().lastRun, tidied.lastRun);
        QCOMPARE(f.stored().name, std::string("Mine2"));
    }

    void theEditorsRuleReplacesItsNamesakeOrGoesFirst() {
        Fixture f;
        Rule mine = userRule("Mine");
        f.page->mergeSavedRule(ruleText(mine));
        QCOMPARE(f.draft().rules.front().id, mine.id);
        const std::size_t count = f.draft().rules.size();
        // The rule moves away from the top first. Otherwise a replacement that keeps its place
        // could not be told from a removal followed by an insertion at the front.
        f.page->moveRuleTo(QString::fromStdString(mine.id.text()), 3);
        mine.name = "Mine, edited";
        f.page->mergeSavedRule(ruleText(mine));
        // The id decides, not the name: the edited rule has a new name but the same id, so it
        // takes the old one's place at index 3 and the list does not grow.
        QCOMPARE(f.draft().rules.size(), count);
        QCOMPARE(f.draft().rules.at(3).name, std::string("Mine, edited"));
        f.page->mergeSavedRule("not a rule");
        // The first merge, the move and the second merge make three commits. Text that is no rule
        // is ignored and adds none.
        QCOMPARE(f.writes->count, 3);
    }

    void theEditorOpensOnNewRulesExamplesAndUserRulesOnly() {
        Fixture f;
        // A copy, so it stays as it was while the editor is open and can be compared after
        // closing.
        const auto rulesBefore = f.draft().rules;
        f.page->editNewRule();
        QVERIFY(f.page->editingIsNew());
        // Refers to the rule inside the page and is valid only until the editor closes or opens on
        // another rule.
        const Rule& fresh = *f.page->editing();
        QCOMPARE(fresh.name, std::string("New rule"));
        QVERIFY(!fresh.builtIn);
        QCOMPARE(fresh.conditions.size(), std::size_t(1));
        QCOMPARE(fresh.conditions[0].field, ConditionField::name);
        QCOMPARE(fresh.actions.size(), std::size_t(1));
        QCOMPARE(fresh.actions[0].kind, ActionKind::move);
        // The new rule comes with a move action but no target yet.
        QVERIFY(fresh.actions[0].value.empty());
        f.page->closeEditor();
        // A new rule lives in the editor alone until it is merged, so closing the editor leaves
        // the list unchanged.
        QCOMPARE(f.draft().rules, rulesBefore);

        f.page->editExample(2);
        // Copied, because opening the editor again replaces the rule it holds.
        const Rule first = *f.page->editing();
        f.page->mergeSavedRule(ruleText(first));
        f.page->editExample(2);
        const Rule second = *f.page->editing();
        f.page->mergeSavedRule(ruleText(second));
        QCOMPARE(first.name, BuiltInRules::examples()[2].name);
        QCOMPARE(second.name, first.name);
        // Opening an example gives it a new id every time. With the example's fixed id the second
        // merge would replace the first rule instead of adding another.
        QVERIFY(first.id != second.id);
        // New rules go to the top, so the one merged last stands at 0 and the earlier one at 1.
        QCOMPARE(f.draft().rules[0].id, second.id);
        QCOMPARE(f.draft().rules[1].id, first.id);

        // Closed first, so that an empty editor afterwards shows that editRule opened nothing, not
        // merely that an older rule was still in it. With two user rules on top, index 5 is a
        // built-in one.
        f.page->closeEditor();
        f.page->editRule(f.ruleId(5)); // a built-in rule: not edited here
        QVERIFY(!f.page->editing());
    }

    void readyMadeSets() {
        Fixture f;
        const Uuid firstBefore = f.draft().rules.front().id;
        f.page->addDownloadsAutopilot();
        QCOMPARE(f.t.model->alert(),
                 QStringLiteral("Added 3 rules at the top. Preview shows exactly what they’d do "
                                "before anything moves."));
        const auto autopilot = BuiltInRules::downloadsAutopilot();
        // The three rules keep their own order at the top. Inserting them one by one at the front
        // would reverse them.
        for (std::size_t i = 0; i < 3; ++i)
            QCOMPARE(f.draft().rules[i].id, autopilot[i].id);
        QCOMPARE(f.draft().rules[3].id, firstBefore);
        // The set's rules have fixed ids, so the page can see that they are in the list already
        // and adds nothing.
        f.page->addDownloadsAutopilot();
        QCOMPARE(f.t.model->alert(), QStringLiteral("These rules are already in this folder’s list."));
        // Only the middle rule is taken out, so the next call has one rule to add, and it goes to
        // the top, ahead of the two that stayed.
        f.page->deleteRule(QString::fromStdString(autopilot[1].id.text()));
        f.page->addDownloadsAutopilot();
        QCOMPARE(f.t.model->alert(),
                 QStringLiteral("Added 1 rule at the top. Preview shows exactly what they’d do "
                                "before anything moves."));
        QCOMPARE(f.draft().rules[0].id, autopilot[1].id);

        // The alert is cleared so that the last check can show that adding the archive, the first
        // time or again, puts up no alert.
        f.t.model->setAlert({});
        f.page->addDesktopArchive();
        QCOMPARE(f.draft().rules[0].id, BuiltInRules::desktopArchiveId());
        // The commits so far are noted rather than counted by hand, so the check holds whatever
        // the steps above cost.
        const int writes = f.writes->count;
        f.page->addDesktopArchive();
        QCOMPARE(f.writes->count, writes);
        QVERIFY(f.t.model->alert().isEmpty());
    }

    void rowOperations() {
        Fixture f;
        const auto before = f.draft().rules;
        f.page->moveRuleBy(f.ruleId(1), -1);
        QCOMPARE(f.draft().rules[0].id, before[1].id);
        QCOMPARE(f.draft().rules[1].id, before[0].id);
        f.page->moveRuleBy(f.ruleId(0), -1); // clamped: no change, no write
        QCOMPARE(f.writes->count, 1);
        // The order after the first move is the new starting point, so the next check does not
        // depend on what moved before.
        const auto now = f.draft().rules;
        f.page->moveRuleTo(f.ruleId(4), 0);
        QCOMPARE(f.draft().rules[0].id, now[4].id);
        // Taking row 4 to the top pushes rows 0 to 3 down by one and keeps them in their order.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.draft().rules[std::size_t(i + 1)].id, now[std::size_t(i)].id);

        Rule invoices = userRule("Invoices by year");
        f.page->mergeSavedRule(ruleText(invoices));
        f.page->moveRuleTo(QString::fromStdString(invoices.id.text()), 2);
        // The copy goes directly below its original and gets an id of its own; with the same id,
        // later calls could not tell the two apart.
        f.page->duplicateRule(f.ruleId(2));
        QCOMPARE(f.draft().rules[2].id, invoices.id);
        QCOMPARE(f.draft().rules[3].name, std::string("Invoices by year copy"));
        QVERIFY(f.draft().rules[3].id != invoices.id);
        QCOMPARE(f.draft().rules[3].conditions, invoices.conditions);

        // An editable copy of a built-in rule goes above it, and the editor opens on it.
        const Rule builtIn = f.draft().rules[5];
        // User rules now stand at 2 and 3, so index 5 is one of the built-in rules.
        QVERIFY(builtIn.builtIn);
        f.page->makeEditableCopy(f.ruleId(5));
        QCOMPARE(f.draft().rules[5].name, builtIn.name + " (custom)");
        QVERIFY(!f.draft().rules[5].builtIn);
        // The copy took index 5 and pushed the built-in rule to 6, where it must keep both its id
        // and its kind.
        QCOMPARE(f.draft().rules[6].id, builtIn.id);
        QCOMPARE(f.draft().rules[6].builtIn, builtIn.builtIn);
        // The copy is in the list before the editor opens, so it counts as an existing rule, and
        // closing the editor does not take it away.
        QVERIFY(!f.page->editingIsNew());
        QCOMPARE(f.page->editing()->id, f.draft().rules[5].id);
        f.page->closeEditor();
        QVERIFY(!f.draft().rules[5].builtIn);

        // Built-in rules are never deleted from here.
        const std::size_t count = f.draft().rules.size();
        // Index 6 is the built-in rule that was copied, so the list keeps its length. Index 3,
        // deleted next, is the duplicated user rule and does go.
        f.page->deleteRule(f.ruleId(6));
        QCOMPARE(f.draft().rules.size(), count);
        f.page->deleteRule(f.ruleId(3));
        QCOMPARE(f.draft().rules.size(), count - 1);
        QCOMPARE(f.draft(), f.stored());
    }

    void ruleRowsFollowTheListInPlace() {
        Fixture f;
        RuleRowsModel* rows = f.page->rules();
        // The tester checks the model's signals and indexes against Qt's rules while the rows
        // change, and reports a breach as a failure of this test.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy moved(rows, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        f.page->moveRuleTo(f.ruleId(4), 0);
        QCOMPARE(moved.count(), 1);
        f.page->setRuleEnabled(f.ruleId(2), false);
        // This also covers the move before it: a move must not report changed data, or the count
        // would be two.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
        QCOMPARE(rows->index(2).data(RuleRowsModel::EnabledRole).toBool(), false);
        f.page->addDownloadsAutopilot();
        QCOMPARE(rows->rowCount(), int(f.draft().rules.size()));
        // A reset makes a view throw away all its rows, so even adding several rules at once has
        // to arrive as insertions.
        QCOMPARE(reset.count(), 0);
        for (int i = 0; i < rows->rowCount(); ++i)
            QCOMPARE(rows->index(i).data(RuleRowsModel::RuleIdRole).toString(), f.ruleId(i));
    }

    void ruleRowLooks() {
        Fixture f;
        Rule trash = userRule("Old");
        trash.actions = {RuleAction{Uuid::random(), ActionKind::trash, {}}};
        // The rule merged last ends on top: "Old" is row 0, "Plain" is row 1 and the first
        // built-in rule is row 2.
        f.page->mergeSavedRule(ruleText(userRule("Plain")));
        f.page->mergeSavedRule(ruleText(trash));
        RuleRowsModel* rows = f.page->rules();
        auto at = [&](int row, int role) { return rows->index(row).data(role); };
        QCOMPARE(at(0, RuleRowsModel::SymbolRole).toString(), QStringLiteral("trash"));
        QVERIFY(at(0, RuleRowsModel::TrashesRole).toBool());
        QCOMPARE(at(1, RuleRowsModel::SymbolRole).toString(), QStringLiteral("wand.and.stars"));
        QVERIFY(!at(1, RuleRowsModel::BuiltInRole).toBool());
        const Rule& builtIn = f.draft().rules[2];
        QVERIFY(at(2, RuleRowsModel::BuiltInRole).toBool());
        // A built-in rule takes its symbol from its kind, while a user rule takes it from what it
        // does.
        QCOMPARE(at(2, RuleRowsModel::SymbolRole).toString(),
                 QString::fromUtf8(symbol(*builtIn.builtIn).data()));
        QCOMPARE(at(2, RuleRowsModel::KindRole).toString(), QString::fromUtf8(raw(*builtIn.builtIn).data()));
    }

    void suggestionsAreThisSetupsOnly() {
        Fixture f;
        QVERIFY(f.page->suggestions().isEmpty());
    }

    void watchLabels_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("label");
        // Zero and anything below mean no waiting and share one label. One day has wording of its
        // own, and from two on the number is put into the text.
        QTest::newRow("-1") << -1 << "Tidy new items a few seconds after they arrive";
        QTest::newRow("0") << 0 << "Tidy new items a few seconds after they arrive";
        QTest::newRow("1") << 1 << "Tidy new items automatically, once they’ve been here a day";
        QTest::newRow("2") << 2 << "Tidy new items automatically, once they’ve been here 2 days";
        QTest::newRow("7") << 7 << "Tidy new items automatically, once they’ve been here 7 days";
    }
    void watchLabels() {
        QFETCH(int, days);
        QFETCH(QString, label);
        QCOMPARE(setup::watchLabel(days), label);
    }

    // Only switching a schedule on from none announces automation (a preview opens);
    // every change of kind renews the start date.
    void scheduleKindChanges() {
        Fixture f;
        QSignalSpy previews(f.t.model.get(), &AppModel::previewChanged);
        // The second number is the total of previews since the start, not those of the one step.
        struct Step {
            int kind;
            int previews;
        };
        // From none to kind 2 opens the first preview, 2 to 3 and 3 to 0 open none, and 0 to 4
        // opens the second.
        const Step steps[] = {{2, 1}, {3, 1}, {0, 1}, {4, 2}};
        double at = 1800000000;
        for (const Step& step : steps) {
            // The clock moves on 60 seconds before the change, so a start date left over from the
            // previous step would differ from the expected one.
            f.clock.set(DateTime::fromUnix(at += 60));
            f.page->setScheduleKind(step.kind);
            QCOMPARE(f.page->scheduleKind(), step.kind);
            QCOMPARE(f.stored().automation.scheduleSince, std::optional(DateTime::fromUnix(at)));
            QCOMPARE(previews.count(), step.previews);
        }
        // Four changes of kind make four commits, so kind and start date are saved together.
        QCOMPARE(f.writes->count, 4);
        // The weekday and the hourly minute keep the start date.
        const auto since = f.stored().automation.scheduleSince;
        // With the clock ten minutes on, a start date renewed by mistake would no longer equal the
        // one noted.
        f.clock.set(DateTime::fromUnix(at + 600));
        f.page->setWeekday(5);
        f.page->setMinute(5);
        QCOMPARE(f.stored().automation.scheduleSince, since);
        QCOMPARE(f.page->minuteLabel(), QStringLiteral(":05"));
        // Minutes out of range are pulled to the nearest end of 0 to 59: 99 becomes 59 and -1
        // becomes 0.
        f.page->setMinute(99);
        QCOMPARE(f.page->minuteLabel(), QStringLiteral(":59"));
        f.page->setMinute(-1);
        QCOMPARE(f.page->minuteLabel(), QStringLiteral(":00"));
    }

    void watchingOnAnnouncesAutomationOffDoesNot() {
        Fixture f;
        // With a schedule already on, this shows that switching on watching is announced even
        // then. The spy is made afterwards, so the preview opened by the schedule is not counted.
        f.page->setScheduleKind(1);
        QSignalSpy previews(f.t.model.get(), &AppModel::previewChanged);
        f.page->setWatch(true);
        QCOMPARE(previews.count(), 1);
        QVERIFY(f.t.model->profile(f.id)->automation.watch);
        f.t.model->setPreview(nullptr);
        // Taking the preview away can itself emit the signal, so the spy is emptied after it and
        // before the switch goes off.
        previews.clear();
        f.page->setWatch(false);
        QCOMPARE(previews.count(), 0);
    }

    void weekdayNamesStartOnSunday() {
        Fixture f;
        const QStringList names = f.page->weekdayNames();
        QCOMPARE(names.size(), 7);
        // Qt numbers the days from Monday as 1 to Sunday as 7, so names listed in that order would
        // start with Monday. The stored weekday depends on this order.
        QCOMPARE(names.first(), QStringLiteral("Sunday"));
        QCOMPARE(names.at(1), QStringLiteral("Monday"));
    }

    // Berlin moves its clocks from 02:00 to 03:00 on 28 March 2027.
    void timesAcrossADaylightSavingChange() {
        const DateTime springDay = DateTime::fromUnix(1806217200); // 2027-03-28 09:00 CEST
        QCOMPARE(setup::hourAndMinute(springDay), std::make_pair(9, 0));
        // 02:30 does not exist on this day. The result is 03:00, where the day goes on after the
        // gap, and not 03:30.
        QCOMPARE(setup::hourAndMinute(setup::timeOfDay(2, 30, springDay)), std::make_pair(3, 0));
        QCOMPARE(setup::hourAndMinute(setup::timeOfDay(7, 15, springDay)), std::make_pair(7, 15));
        // Hour 24 is out of range, and then the given time comes back unchanged.
        QCOMPARE(setup::timeOfDay(24, 0, springDay), springDay);

        Schedule daily;
        daily.kind = ScheduleKind::daily;
        daily.hour = 2;
        daily.minute = 30;
        // Twenty hours before 09:00 would read 13:00 on a normal day, but the skipped hour makes
        // it 12:00.
        const DateTime dayBefore = DateTime::fromUnix(1806217200 - 20 * 3600); // 27 March, 12:00 CET
        const QString line = setup::nextRunLine(daily, dayBefore);
        QVERIFY(line.startsWith("Next scheduled tidy: "));
        // The next 02:30 after this noon falls into the gap, so the line has to name the time at
        // which the tidy really runs.
        QVERIFY2(line.contains("3:00") && !line.contains("2:30"), qPrintable(line));
        Schedule off;
        QVERIFY(setup::nextRunLine(off, dayBefore).isEmpty());
        Schedule atLogin;
        atLogin.kind = ScheduleKind::atLogin;
        // A login has no time that could be worked out ahead, so there is no line, just as for a
        // schedule that is off.
        QVERIFY(setup::nextRunLine(atLogin, dayBefore).isEmpty());
    }

    void optionPickers() {
        Fixture f;
        QCOMPARE(f.page->newItemsLabels(), (QStringList{"Tidy straight away", "Leave for a day",
                                                        "Leave for 2 days", "Leave for a week"}));
        QCOMPARE(f.page->tokenDateLabels(), (QStringList{"Date added", "Date created", "Date modified"}));
        // Indexes follow the order of the labels, so index 0 is "Tidy straight away" and stores 0
        // days. A new entry in the middle would shift those after it.
        f.page->setNewItemsIndex(0);
        QCOMPARE(f.stored().options.leaveRecentDays, 0);
        f.page->setTokenDateIndex(2);
        QCOMPARE(f.stored().options.tokenDate, ConditionField::dateModified);
        f.page->setLayoutIndex(1);
        QCOMPARE(f.stored().options.layout, FolderLayout::byKindYear);
        f.page->setClashIndex(2);
        QCOMPARE(f.stored().options.onClash, ClashPolicy::replaceIfOlder);
        QCOMPARE(f.page->clashIndex(), 2);
    }

    void unlistedStoredValuesShowNoEntryAndStay() {
        Fixture f;
        Profile odd = f.stored();
        // The picker offers 0, 1, 2 and 7 days, so 3 has no entry, and neither has the date opened
        // among the three token dates.
        odd.options.leaveRecentDays = 3;
        odd.options.tokenDate = ConditionField::dateOpened;
        f.t.model->save(odd);
        ProfilePage page(*f.t.model, f.clock, f.t.fileManager);
        page.setProfileId(f.id);
        QCOMPARE(page.newItemsIndex(), -1);
        QCOMPARE(page.tokenDateIndex(), -1);
        // The one commit is the save above. A page that corrected the odd values to a listed entry
        // on opening would add a second.
        QCOMPARE(f.writes->count, 1);
        // An edit of something else saves the whole setup, so this is where a value lost in the
        // page would be lost in the store.
        page.setSwitch("skipHiddenFiles", false);
        QCOMPARE(f.stored().options.leaveRecentDays, 3);
        QCOMPARE(f.stored().options.tokenDate, ConditionField::dateOpened);
    }

    void switchesWriteOnlyTheirOwnField() {
        Fixture f;
        const SorvOptions before = f.stored().options;
        const QStringList fields = f.page->switches().keys();
        QCOMPARE(fields.size(), 7);
        for (const QString& field : fields) {
            const bool was = f.page->switches().value(field).toBool();
            f.page->setSwitch(field, !was);
            QCOMPARE(f.page->switches().value(field).toBool(), !was);
        }
        SorvOptions flipped = f.stored().options;
        // All the switches offered have been flipped and this option is unchanged, so none of them
        // stands for it.
        QCOMPARE(flipped.skipBundleContents, before.skipBundleContents);
        QCOMPARE(flipped.includeSubfolders, !before.includeSubfolders);
        QCOMPARE(flipped.removeEmptyFolders, !before.removeEmptyFolders);
        // Both tag options end up on, so switching on one does not switch off the other.
        QVERIFY(flipped.skipTaggedItems && flipped.onlyTaggedItems);
        QCOMPARE(f.writes->count, 7);
    }

    void headerFactsFollowTheSourceFolder() {
        Fixture f;
        QVERIFY(!f.page->sourceMissing());
        QVERIFY(f.page->folderWarning().isEmpty());
        // Only the folder on disk goes; the setup keeps its path, and the page is told nothing
        // about it.
        QDir(f.t.dir.path() + "/Folder").removeRecursively();
        // Looked up once per revision: the next change of the draft sees the folder gone.
        f.page->setName("Gone");
        QVERIFY(f.page->sourceMissing());
        f.t.dialogs.folderAnswer = f.t.dir.path() + "/Elsewhere";
        f.page->chooseSource();
        QVERIFY(!f.page->sourceMissing());
        f.page->reveal("~/Documents");
        // The home shorthand is expanded before the path is handed to the file manager.
        QCOMPARE(f.t.fileManager.revealed.last(), QDir::homePath() + "/Documents");
    }

    void recentTidiesAreThisSetupsFiveNewest() {
        Fixture f;
        QCOMPARE(f.page->recent()->rowCount(), 0);
        Store& store = f.t.model->engine()->store();
        const std::string other = Uuid::random().text();
        // Seven runs start a minute apart, so the five newest are numbers 6 down to 2 and the two
        // oldest fall off the list.
        for (int i = 0; i < 7; ++i)
            store.db().run(
                "INSERT INTO runs (id, profile_id, profile_name, source, trigger, started, finished, "
                "status, moved) VALUES (?,?,?,?,?,?,?,?,?)",
                {Uuid::random().text(), f.id.toStdString(), "Folder", "/tmp/Folder",
                 i == 6 ? "watch" : "manual", DateTime::fromUnix(1800000000 + i * 60),
                 DateTime::fromUnix(1800000000 + i * 60 + 5), "done", std::int64_t(i % 2)});
        // This run is later than all the others but belongs to another setup. Without the filter
        // by setup it would take the first row.
        store.db().run("INSERT INTO runs (id, profile_id, profile_name, source, trigger, started, status) "
                       "VALUES (?,?,?,?,?,?,?)",
                       {Uuid::random().text(), other, "Other", "/tmp/Other", "manual",
                        DateTime::fromUnix(1900000000), "done"});
        // The rows went in by SQL, past the model, so nothing has told the page. Raising the
        // version makes it read the history again.
        f.t.model->setHistoryVersion(f.t.model->historyVersion() + 1);
        RecentRunsModel* recent = f.page->recent();
        QCOMPARE(recent->rowCount(), 5);
        const QString detail = recent->index(0).data(RecentRunsModel::DetailRole).toString();
        // The newest run is number 6, which started 6 times 60 seconds after the first and is the
        // one triggered by watching.
        QCOMPARE(detail, fmt::relativeDateTime(DateTime::fromUnix(1800000360)) +
                             QStringLiteral(" · Automatic (new items) · Done"));
        // The moved count is the remainder of i by 2: run 6 moved 0 items and has nothing to undo,
        // run 5 moved 1.
        QCOMPARE(recent->index(0).data(RecentRunsModel::CanUndoRole).toBool(), false); // moved nothing
        QCOMPARE(recent->index(1).data(RecentRunsModel::CanUndoRole).toBool(), true);
    }
};

QTEST_MAIN(ProfilePageTest)
#include "ProfilePageTest.moc"
