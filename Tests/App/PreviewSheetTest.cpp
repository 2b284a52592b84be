// The preview sheet: the flattened rows of a plan (limits, "show more", collapsing, the
// left-alone list), the switches and the changes they announce, the texts of the header
// and footer, the sheet's states and commands, and a whole tidy through the real engine.

#include "TempModel.h"

#include "model/Formatting.h"
#include "model/PlanItemsModel.h"
#include "model/PreviewState.h"
#include "model/RunState.h"
#include "viewmodels/PreviewSheetModel.h"
#include "viewmodels/RunSheetModel.h"

#include "model/BuiltInRules.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <filesystem>
#include <set>

using namespace sorv;
using namespace sorv::app;
using sorv::app::test::TempModel;
using Rows = PlanItemsModel;

namespace {

// A plan of groups named and sized as given, each item "<group>/<n>.txt"; items in
// `trashed` go to the Trash, those in `off` start unticked.
Plan planOf(const std::vector<std::pair<std::string, int>>& groups, int skipped = 0,
            const std::set<std::string>& trashed = {}, const std::set<std::string>& off = {}) {
    // The whole path is an item's key: an entry in `trashed` or `off` has to read like
    // "/fixture/A/2.txt", or it matches nothing and is silently ignored.
    Plan plan;
    plan.profileName = "Fixture";
    plan.root = "/fixture";
    for (const auto& [group, size] : groups)
        for (int n = 0; n < size; ++n) {
            PlanItem p;
            p.item.name = std::to_string(n) + ".txt";
            p.item.url = "/fixture/" + group + "/" + p.item.name;
            p.group = group;
            p.moveTo = "/fixture/Sorted/" + p.item.name;
            p.trash = trashed.count(p.item.url) > 0;
            // An item bound for the Trash has no destination, so the path set above is taken away
            // again.
            if (p.trash) p.moveTo.reset();
            p.include = off.count(p.item.url) == 0;
            plan.items.push_back(std::move(p));
        }
    // Skipped entries stand beside the items, not among them, so they add nothing to the included
    // or total counts.
    for (int n = 0; n < skipped; ++n)
        plan.skipped.push_back({"/fixture/left/" + std::to_string(n), "It is too new"});
    return plan;
}

// Joins a ready plan to the row model without an AppModel or any background work. The order of the
// members matters: `rows` keeps a pointer to `preview` and `tester` watches `rows`, so they are
// declared in that order and destroyed in reverse.
struct Sheet {
    explicit Sheet(Plan plan) : preview(Profile{}, RunTrigger::manual, false, false) {
        // The plan is in place before the rows see the preview, so a test starts with the finished
        // rows and its spies, made later, don't catch this first filling.
        preview.setPlan(std::make_shared<Plan>(std::move(plan)));
        rows.setPreview(&preview);
    }
    int kindAt(int row) const { return rows.data(rows.index(row), Rows::RowKindRole).toInt(); }
    QString detailAt(int row) const { return rows.data(rows.index(row), Rows::DetailRole).toString(); }
    bool includeAt(int row) const { return rows.data(rows.index(row), Rows::IncludeRole).toBool(); }
    // Finds the nth row of a kind, counting from 0, or -1 if there are too few. The && lets `nth`
    // go down on matching rows alone: with nth = 1 the first match lowers it to 0 and the second
    // is returned.
    int rowOf(int kind, int nth = 0) const {
        for (int r = 0; r < rows.rowCount(); ++r)
            if (kindAt(r) == kind && nth-- == 0) return r;
        return -1;
    }
    // Counts the rows the model exposes now, so items hidden by a limit or a collapsed group are
    // not in it.
    int count(int kind) const {
        int n = 0;
        for (int r = 0; r < rows.rowCount(); ++r)
            n += kindAt(r) == kind ? 1 : 0;
        return n;
    }

    PreviewState preview;
    PlanItemsModel rows;
    // Checks the model's indexes and signals while the test changes it, and reports a broken rule
    // as a failure of the running test.
    QAbstractItemModelTester tester{&rows, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

// The model passes names and reasons through the same function for display, so expected texts have
// to be built with it rather than compared with the raw string.
QString shownText(const QString& text) {
    return fmt::shown(text);
}

} // namespace

// The earlier tests look at rows and texts by themselves, on plans made by hand. The four defined
// below the class go through an AppModel and real folders, where queued work waits until the test
// calls tasks.runAll(), so the states in between can be checked.
class PreviewSheetTest : public QObject {
    Q_OBJECT
  private slots:
    void groupsShowAtMostTheirLimitUntilAskedForAll_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("itemRows");
        QTest::addColumn<QString>("more");
        // 300 is the last size shown whole. One item more gives 300 item rows and a button for the
        // remaining 1, in the singular.
        QTest::newRow("300") << 300 << 300 << QString();
        QTest::newRow("301") << 301 << 300 << "Show 1 more item in ";
        QTest::newRow("450") << 450 << 300 << "Show 150 more items in ";
    }
    void groupsShowAtMostTheirLimitUntilAskedForAll() {
        QFETCH(int, size);
        QFETCH(int, itemRows);
        QFETCH(QString, more);
        // The second group adds 2 item rows to each count below and shows that changes to the
        // first group leave its neighbour alone.
        Sheet s(planOf({{"Images", size}, {"Docs", 2}}));
        QCOMPARE(s.count(Rows::HeaderRow), 2);
        QCOMPARE(s.count(Rows::ItemRow), itemRows + 2);
        const int moreRow = s.rowOf(Rows::MoreRow);
        if (more.isEmpty()) {
            QCOMPARE(moreRow, -1);
            return;
        }
        // Row 0 is the header of Images and its items take rows 1 to 300, so the button is at row
        // 301.
        QCOMPARE(moreRow, 1 + itemRows);
        QCOMPARE(s.detailAt(moreRow), more + shownText("Images"));
        // Made after the sheet was filled, so it counts only resets caused by the steps that
        // follow.
        QSignalSpy reset(&s.rows, &QAbstractItemModel::modelReset);
        s.rows.showMore(moreRow);
        QCOMPARE(s.count(Rows::MoreRow), 0);
        QCOMPARE(s.count(Rows::ItemRow), size + 2);
        // The new rows have to be announced as changes to the existing list. A reset would make an
        // attached view drop its current item and selection.
        QCOMPARE(reset.count(), 0);
        // The next group's header follows the last item.
        QCOMPARE(s.kindAt(1 + size), int(Rows::HeaderRow));

        // Collapsing hides the rows; expanding brings back all of them.
        s.rows.toggleCollapsed(0);
        // The 2 rows left belong to Docs.
        QCOMPARE(s.count(Rows::ItemRow), 2);
        QCOMPARE(s.rows.data(s.rows.index(0), Rows::ExpandedRole).toBool(), false);
        s.rows.toggleCollapsed(0);
        QCOMPARE(s.count(Rows::ItemRow), size + 2);
        // Having been asked for everything is remembered by group name and outlasts collapsing;
        // otherwise the count above would be back at 300.
        QVERIFY(s.rows.showsAll(QStringLiteral("Images")));
    }

    void collapsingHidesTheShowMoreButtonAndKeepsTheHeader() {
        Sheet s(planOf({{"Big", 301}}));
        s.rows.toggleCollapsed(0);
        QCOMPARE(s.rows.rowCount(), 1);
        // The header counts the group's items, not its visible rows, so neither the limit nor
        // collapsing changes the text.
        QCOMPARE(s.detailAt(0), QStringLiteral("301 of 301"));
        s.rows.toggleCollapsed(0);
        // Show more was never used here, so expanding goes back to the limited view: 300 items and
        // the button for the last one.
        QCOMPARE(s.count(Rows::MoreRow), 1);
        QCOMPARE(s.count(Rows::ItemRow), 300);
    }

    void theLeftAloneListOpensOnAskingWithItsOwnLimit() {
        Sheet s(planOf({{"Docs", 1}}, 301));
        // The header is there from the start and gives the full number, while its rows stay out
        // until they are asked for.
        const int header = s.rowOf(Rows::SkippedHeaderRow);
        QCOMPARE(s.detailAt(header), QStringLiteral("Left alone (301)"));
        QCOMPARE(s.count(Rows::SkippedRow), 0);
        s.rows.toggleSkipped();
        QVERIFY(s.rows.showSkipped());
        QCOMPARE(s.count(Rows::SkippedRow), 300);
        const int more = s.rowOf(Rows::MoreRow);
        // Unlike a group's button, this one names no group.
        QCOMPARE(s.detailAt(more), QStringLiteral("Show 1 more item"));
        s.rows.showMore(more);
        QCOMPARE(s.count(Rows::SkippedRow), 301);
        QVERIFY(s.rows.showsAll(PlanItemsModel::skippedKey()));
        QCOMPARE(PlanItemsModel::skippedKey().size(), 11);
        // The first entry is right below the header, and its name is the last part of the path:
        // "/fixture/left/0" shows as "0".
        QCOMPARE(s.rows.data(s.rows.index(header + 1), Rows::NameRole).toString(), shownText("0"));
        QCOMPARE(s.rows.data(s.rows.index(header + 1), Rows::DetailRole).toString(),
                 shownText("It is too new"));
    }

    void switchesKeepTheCountsAndAnnounceOnlyTheirRows() {
        // Group A has one item unticked and another bound for the Trash. That gives 2 of 3 in A
        // and, with the 2 of B, 4 included, 1 of them destructive.
        Sheet s(planOf({{"A", 3}, {"B", 2}}, 0, {"/fixture/A/2.txt"}, {"/fixture/A/1.txt"}));
        QCOMPARE(s.detailAt(0), QStringLiteral("2 of 3"));
        // A group's switch reads as on only when each of its items is on; 2 of 3 reads as off.
        QVERIFY(!s.includeAt(0));
        QCOMPARE(s.preview.includedCount(), 4);
        QCOMPARE(s.preview.destructiveCount(), 1);

        QSignalSpy changed(&s.rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&s.rows, &QAbstractItemModel::modelReset);
        s.rows.setInclude(0, true); // the group's switch
        QCOMPARE(s.detailAt(0), QStringLiteral("3 of 3"));
        QVERIFY(s.includeAt(0));
        // One change for the item row switched, one for the header.
        QCOMPARE(changed.count(), 2);
        // Of A's items only 1.txt was off. The header is row 0 and 0.txt is row 1, so the change
        // is at row 2 alone, and the rows that were already on are not announced.
        QCOMPARE(changed[0][0].toModelIndex().row(), 2);
        QCOMPARE(changed[0][1].toModelIndex().row(), 2);
        QCOMPARE(changed[1][0].toModelIndex().row(), 0);

        changed.clear();
        s.rows.setInclude(0, false);
        QCOMPARE(s.detailAt(0), QStringLiteral("0 of 3"));
        QCOMPARE(changed.count(), 2);
        // Now the three items all change. As neighbours they are announced as one range, rows 1 to
        // 3, followed by the header.
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(changed[0][1].toModelIndex().row(), 3);
        // Naming the role tells a view that nothing but the switch has changed in these rows.
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{Rows::IncludeRole});
        // The only destructive item is off, the marker stays.
        QVERIFY(s.rows.data(s.rows.index(0), Rows::DestructiveRole).toBool());
        // This count takes in only items that are still ticked, whereas the header's marker
        // depends on what the group contains.
        QCOMPARE(s.preview.destructiveCount(), 0);
        QCOMPARE(s.preview.includedCount(), 2);

        changed.clear();
        // A is already off, so this must stay silent, and so must the unknown path in the next
        // call, which answers false.
        s.rows.setInclude(0, false); // nothing left to change
        QVERIFY(!s.preview.setInclude({QStringLiteral("/nowhere")}, true));
        QCOMPARE(changed.count(), 0);

        // The paths come in no special order, and one is given twice. A/0 is already off and B/1
        // is on, so the count drops by exactly one, from 2 to 1.
        QVERIFY(s.preview.setInclude({QStringLiteral("/fixture/B/1.txt"), QStringLiteral("/fixture/A/0.txt"),
                                      QStringLiteral("/fixture/A/0.txt")},
                                     false));
        QCOMPARE(s.preview.includedCount(), 1);
        // Row 4 is the header of B: A takes row 0 for its header and rows 1 to 3 for its items.
        QCOMPARE(s.detailAt(4), QStringLiteral("1 of 2"));
        QCOMPARE(reset.count(), 0);
        // After all this switching, the preview's count and the plan's own must still agree.
        QCOMPARE(s.preview.plan()->includedCount(), s.preview.includedCount());
    }

    void aCollapsedGroupsSwitchChangesOnlyItsHeader() {
        Sheet s(planOf({{"A", 400}}));
        s.rows.toggleCollapsed(0);
        QSignalSpy changed(&s.rows, &QAbstractItemModel::dataChanged);
        s.rows.setInclude(0, false);
        // The items have no rows while the group is collapsed, so there is nothing but the header
        // to announce, although 400 items changed.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(s.detailAt(0), QStringLiteral("0 of 400"));
        s.rows.toggleCollapsed(0);
        changed.clear();
        s.rows.setInclude(0, true);
        // Only the 300 rows shown, as one range.
        QCOMPARE(changed.count(), 2);
        // The range is inclusive at both ends, hence the + 1. The other 100 items are switched too
        // but have no row to announce.
        QCOMPARE(changed[0][1].toModelIndex().row() - changed[0][0].toModelIndex().row() + 1, 300);
    }

    void theWarningComesFirst() {
        Plan plan = planOf({{"A", 1}});
        plan.warning = "This folder syncs with a cloud service.";
        Sheet s(std::move(plan));
        QCOMPARE(s.kindAt(0), int(Rows::WarningRow));
        QCOMPARE(s.kindAt(1), int(Rows::HeaderRow));
    }

    void summaryLines_data() {
        QTest::addColumn<QList<int>>("counts"); // included, total, trash, unmatched, in place, skipped
        QTest::addColumn<QString>("text");
        // The noun follows the total, not the number included, and parts that are zero are left
        // out.
        QTest::newRow("one item, none on") << QList<int>{0, 1, 0, 0, 0, 0} << "0 of 1 item will be tidied";
        QTest::newRow("all parts") << QList<int>{2, 5, 1, 3, 0, 0}
                                   << "2 of 5 items will be tidied · 1 to the Trash · 3 stay (no rule)";
        QTest::newRow("nothing but skipped")
            << QList<int>{0, 0, 0, 0, 0, 4} << "0 of 0 items will be tidied · 4 skipped";
        // The later parts keep one wording for every number, so a count of 1 still reads "1 stay".
        QTest::newRow("no singular forms") << QList<int>{1, 4, 1, 1, 1, 1}
                                           << "1 of 4 items will be tidied · 1 to the Trash · 1 stay (no "
                                              "rule) · 1 already in place · 1 skipped";
    }
    void summaryLines() {
        QFETCH(QList<int>, counts);
        QFETCH(QString, text);
        QCOMPARE(previewtext::summary(counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]),
                 text);
    }

    void footerAndPlaceholderTexts() {
        QCOMPARE(previewtext::tidyTitle(3, 0), QStringLiteral("Tidy 3 Items"));
        QCOMPARE(previewtext::tidyTitle(1, 0), QStringLiteral("Tidy 1 Item"));
        // The second number is part of the first: 5 items are tidied, and 2 of those go to the
        // Trash.
        QCOMPARE(previewtext::tidyTitle(5, 2), QStringLiteral("Tidy 5 (2 to Trash)"));
        QCOMPARE(previewtext::trashQuestion(2), QStringLiteral("Move 2 items to the Trash?"));
        QCOMPARE(previewtext::trashQuestion(1), QStringLiteral("Move 1 item to the Trash?"));
        // With no unmatched items the text just says there is nothing to do; with at least one it
        // points to the missing rule.
        QCOMPARE(previewtext::alreadyTidy(0),
                 QStringLiteral("There’s nothing to tidy in this folder right now."));
        QCOMPARE(
            previewtext::alreadyTidy(1),
            QStringLiteral("No rule matches the 1 item here, so nothing would move. Add a rule or switch on "
                           "more built-in rules."));
    }

    void quickLookNeverStartsPrograms_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("mayRun");
        QTest::newRow("a text") << "notes.txt" << QByteArray("hello") << false << false;
        // The execute bit is enough by itself, whatever the name or the content says.
        QTest::newRow("an execute bit") << "tool" << QByteArray("data") << true << true;
        // This row and the two after it have no execute bit, so looking at permissions alone would
        // miss them.
        QTest::newRow("a launcher") << "app.desktop" << QByteArray("[Desktop Entry]\nExec=x\n") << false
                                    << true;
        QTest::newRow("an AppImage") << "Thing.AppImage" << QByteArray("data") << false << true;
        QTest::newRow("a script") << "run.sh" << QByteArray("#!/bin/sh\necho hi\n") << false << true;
    }
    void quickLookNeverStartsPrograms() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, mayRun);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out the buffered content, so that mayRun finds the whole file on disk.
        file.close();
        if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        QCOMPARE(previewtext::mayRun(file.fileName()), mayRun);
        // Folders normally carry execute bits as well, where they mean permission to enter, so
        // they must not be taken for programs.
        QVERIFY(!previewtext::mayRun(dir.path()));
    }

    void theSheetFollowsItsPreviewAndClosesItself();
    void tryAgainKeepsTriggerAndTemporaryButNotOutside();
    void itemCommandsGoToTheDesktopAndTheLearner();
    void anApprovedTidyRunsAfterTheSheetHasGoneAndCanBeUndone();
};

namespace {
// Fixture folders live in the test's home, where a user's folders are.
QString fixtureFolder(const QString& name, const QStringList& files) {
    // Made on the first call and shared by the tests until the program ends. Each test therefore
    // needs a folder name of its own, or it would find files left by an earlier one.
    static QTemporaryDir home(QDir::homePath() + QStringLiteral("/sheet-XXXXXX"));
    const QString root = home.filePath(name);
    QDir().mkpath(root);
    for (const QString& f : files) {
        QFile file(root + QLatin1Char('/') + f);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    return root;
}
Profile setupFor(const QString& path, const QString& name) {
    Profile p = BuiltInRules::recommendedProfile(path.toStdString());
    p.name = name.toStdString();
    // The fixture files have only just been written; with a waiting time of some days they would
    // be left alone as too new.
    p.options.leaveRecentDays = 0;
    return p;
}
} // namespace

void PreviewSheetTest::theSheetFollowsItsPreviewAndClosesItself() {
    TempModel world;
    AppModel& model = *world.model;
    // Clears the work queued at start-up, so that later calls run what the test itself has
    // started.
    world.tasks.runAll();
    const QString folder = fixtureFolder("Inbox", {"a.pdf", "b.jpg"});
    model.startPreview(setupFor(folder, "Inbox"), RunTrigger::manual, false, false);
    PreviewSheetModel sheet(model);
    sheet.setPreview(model.preview());
    // The plan is still waiting in the queue, which makes this state visible; runAll() below makes
    // the plan, and the sheet follows without being given the preview again.
    QCOMPARE(sheet.state(), QStringLiteral("looking"));
    QCOMPARE(sheet.title(), QStringLiteral("Preview: ") + shownText("Inbox"));
    QCOMPARE(sheet.subtitle(),
             QStringLiteral("Looking through “") + shownText("Inbox") + QStringLiteral("”…"));
    QCOMPARE(sheet.cancelTitle(), QStringLiteral("Close"));
    QVERIFY(!sheet.showTidy());
    world.tasks.runAll();
    QCOMPARE(sheet.state(), QStringLiteral("planned"));
    QCOMPARE(sheet.subtitle(), QStringLiteral("2 of 2 items will be tidied"));
    QCOMPARE(sheet.tidyTitle(), QStringLiteral("Tidy 2 Items"));
    // The button reads Cancel while there is something to tidy and Close when there is not, as the
    // unticked case below shows again.
    QCOMPARE(sheet.cancelTitle(), QStringLiteral("Cancel"));
    QVERIFY(sheet.tidyOnReturn());

    // Everything unticked: no Tidy button, Close.
    model.preview()->setInclude({folder + "/a.pdf", folder + "/b.jpg"}, false);
    QVERIFY(!sheet.showTidy());
    QCOMPARE(sheet.cancelTitle(), QStringLiteral("Close"));
    sheet.cancel();
    // Closing the sheet means dropping the model's preview, not merely hiding the sheet.
    QVERIFY(!model.preview());

    // A folder with nothing to tidy.
    const QString empty = fixtureFolder("Empty", {});
    model.startPreview(setupFor(empty, "Empty"), RunTrigger::manual, false, true);
    sheet.setPreview(model.preview());
    QVERIFY(!sheet.tidyOnReturn());
    world.tasks.runAll();
    QCOMPARE(sheet.state(), QStringLiteral("empty"));
    QCOMPARE(sheet.placeholderTitle(), QStringLiteral("Already tidy"));
    QCOMPARE(sheet.placeholderSymbol(), QStringLiteral("checkmark.circle"));

    // A folder that is gone fails without buttons of its own.
    model.startPreview(setupFor(QDir::homePath() + "/no such folder", "Gone"), RunTrigger::manual, false,
                       false);
    sheet.setPreview(model.preview());
    world.tasks.runAll();
    QCOMPARE(sheet.state(), QStringLiteral("failed"));
    QCOMPARE(sheet.placeholderTitle(), QStringLiteral("Can’t tidy this folder"));
    // The reason for the failure stands in the placeholder text, so the header has nothing to add.
    QVERIFY(sheet.subtitle().isEmpty());
    QVERIFY(!sheet.placeholderText().isEmpty());
}

void PreviewSheetTest::tryAgainKeepsTriggerAndTemporaryButNotOutside() {
    TempModel world;
    AppModel& model = *world.model;
    world.tasks.runAll();
    const QString folder = fixtureFolder("Drop", {"a.pdf"});
    // Both flags start as true, so the checks below can tell the one that is kept from the one
    // that is dropped.
    model.startPreview(setupFor(folder, "Drop"), RunTrigger::service, true, true);
    PreviewSheetModel sheet(model);
    sheet.setPreview(model.preview());
    // The id is copied now because tryAgain() puts a new preview in the place of this one.
    const QString first = model.preview()->idText();
    sheet.tryAgain();
    QVERIFY(model.preview()->idText() != first);
    QCOMPARE(model.preview()->runTrigger(), RunTrigger::service);
    QVERIFY(model.preview()->isTemporary());
    // The second attempt was asked for in the sheet, so it no longer counts as sent from outside.
    QVERIFY(!model.preview()->fromOutside());
    world.tasks.runAll();
    QVERIFY(model.preview()->hasPlan());
}

void PreviewSheetTest::itemCommandsGoToTheDesktopAndTheLearner() {
    TempModel world;
    AppModel& model = *world.model;
    world.tasks.runAll();
    const QString folder = fixtureFolder("Mixed", {"a.pdf", "tool.pdf"});
    QFile script(folder + "/tool.pdf");
    // The execute bit makes this file one that may run, although its name looks like an ordinary
    // document.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    model.startPreview(setupFor(folder, "Mixed"), RunTrigger::manual, false, false);
    PreviewSheetModel sheet(model);
    sheet.setPreview(model.preview());
    world.tasks.runAll();
    PreviewState& preview = *model.preview();
    // Items are addressed by their index in the plan, so the paths can be looked up only after
    // runAll() has made it. A path that is not found would give a negative index, which the check
    // below stops before it is used.
    const int pdf = preview.indexOf((folder + "/a.pdf").toStdString());
    const int sh = preview.indexOf((folder + "/tool.pdf").toStdString());
    QVERIFY(pdf >= 0 && sh >= 0);

    sheet.quickLook(pdf);
    QCOMPARE(world.workspace.opened, QList<QUrl>{QUrl::fromLocalFile(folder + "/a.pdf")});
    sheet.quickLook(sh); // revealed, never started
    QCOMPARE(world.workspace.opened.size(), 1);
    QCOMPARE(world.fileManager.revealed, QStringList{folder + "/tool.pdf"});
    sheet.reveal(pdf);
    QCOMPARE(world.fileManager.revealed.last(), folder + "/a.pdf");

    const size_t lessons = model.lessons().size();
    sheet.alwaysLeaveAlone(pdf);
    // The item is unticked but stays in the plan, so the count is still 2, and the model learns
    // exactly one new lesson.
    QVERIFY(!preview.item(pdf).include);
    QCOMPARE(preview.itemCount(), 2);
    QCOMPARE(model.lessons().size(), lessons + 1);
}

void PreviewSheetTest::anApprovedTidyRunsAfterTheSheetHasGoneAndCanBeUndone() {
    TempModel world;
    AppModel& model = *world.model;
    world.tasks.runAll();
    const QStringList files{"a.pdf", "b.pdf", "c.jpg", "d.jpg", "e.zip"};
    const QString folder = fixtureFolder("Approved", files);
    model.save(setupFor(folder, "Inbox"));
    model.startPreview(model.profiles().front(), RunTrigger::manual, false, false);
    {
        // Held by pointer in a block of its own, so that the sheet is destroyed right after go(),
        // before the run has started.
        auto sheet = std::make_unique<PreviewSheetModel>(model);
        sheet->setPreview(model.preview());
        world.tasks.runAll();
        QVERIFY(model.preview()->setInclude({folder + "/b.pdf", folder + "/d.jpg"}, false));
        // Five files less the two unticked ones.
        QCOMPARE(sheet->tidyTitle(), QStringLiteral("Tidy 3 Items"));
        sheet->go();
        QVERIFY(!model.preview());
        // The sheet goes with its preview; the tidy must not go with it.
    }
    // go() removes the preview at once but only schedules the run. The wait below lets the event
    // loop turn until the run appears; calling runAll() straight away would be too early.
    QVERIFY(!model.run());
    QTRY_VERIFY_WITH_TIMEOUT(model.run() != nullptr, 3000);
    QCOMPARE(model.run()->title(), QStringLiteral("Tidying “Inbox”"));
    world.tasks.runAll();
    QVERIFY(model.run()->hasOutcome());
    const QStringList left = QDir(folder).entryList(QDir::Files);
    // QDir::Files lists the top level alone, so files moved into subfolders no longer appear and
    // just the two unticked ones remain.
    QCOMPARE(left, (QStringList{"b.pdf", "d.jpg"}));

    RunSheetModel runSheet(model);
    runSheet.setRun(model.run());
    QCOMPARE(runSheet.heading(), QStringLiteral("All tidy"));
    QVERIFY(runSheet.showBreakdown());
    QVERIFY(runSheet.showUndoTidy());
    runSheet.undoTidy();
    // The undo is a run of its own, so the sheet has to be handed the model's current run again
    // before its view is read.
    runSheet.setRun(model.run());
    QCOMPARE(runSheet.view(), QStringLiteral("running"));
    world.tasks.runAll();
    QCOMPARE(runSheet.view(), QStringLiteral("undo"));
    QCOMPARE(runSheet.heading(), QStringLiteral("Undo complete"));
    // entryList sorts by name, so `files` has to stay in alphabetical order for this comparison to
    // hold.
    QCOMPARE(QDir(folder).entryList(QDir::Files), files);
    runSheet.close();
    QVERIFY(!model.run());
}

QTEST_MAIN(PreviewSheetTest)
#include "PreviewSheetTest.moc"
