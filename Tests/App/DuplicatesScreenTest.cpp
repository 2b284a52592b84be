// The duplicates screen against a real engine on a temporary data folder: real searches
// of small fixture folders, a slow stand-in finder for stopping, failures and thinning,
// and the whole road from a search to the Trash and back from History.
#include "TempModel.h"

#include "viewmodels/DuplicatesScreen.h"
#include "viewmodels/RunDetailScreen.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/EngineErrors.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <thread>

using namespace sorv;
using namespace sorv::app;
using sorv::app::test::TempModel;

namespace {

// Drives DuplicatesScreen one queued task at a time. A search or a move to the Trash only queues
// work, and the test decides when, and in which order, the tasks run, so it can look at the screen
// in between or deliver an answer late. World writes the fixture files under the home folder. Most
// tests use the real finder; those about sizes, failures and progress pass their own to the
// constructor. Results are read from the screen's texts, its list model, the files left on disk
// and the stored runs.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct World : TempModel {
    // File names may hold subfolders, as in "Sub/a.bin", because write() makes the parent folders
    // first. Returns the full path, ready for setFolder().
    QString folder(const QString& name, const std::vector<std::pair<QString, QByteArray>>& files) {
        const QString path = QDir::homePath() + "/" + name;
        for (const auto& [file, content] : files)
            write(path + "/" + file, content);
        return path;
    }
    // An existing file is emptied first, so a second write replaces its content;
    // filesChangedSinceTheSearchAreLeftAlone relies on that. The file is closed, and its content
    // flushed, when f goes out of scope.
    static void write(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
};

// Paths are relative to the folder and sorted, because the iterator promises no order. Sorting
// goes by character code, so "Sub/a.bin" comes before "b.bin". Hidden files are not listed.
QStringList filesIn(const QString& path) {
    QStringList out;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(path).relativeFilePath(it.next()));
    out.sort();
    return out;
}

// Reads one role from each top-level row, looked up by its name. A row with no value for the role
// gives an empty string, which is how set headers and file rows are told apart in the expected
// lists.
QStringList column(const QAbstractItemModel& m, const QByteArray& role) {
    const int r = m.roleNames().key(role);
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out.append(m.data(m.index(i, 0), r).toString());
    return out;
}

// Both sizes are above the default minimum of 1 KB, and they differ, so each set can be recognised
// by its size: 2 KB and 3 KB, at 1000 bytes to the KB.
const QByteArray kA(2000, 'a');
const QByteArray kB(3000, 'b');

} // namespace

class DuplicatesScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void textsCountCopiesAndFiles();
    void theSmallestSizeSaturatesAndIsClampedBeforeMultiplying();
    void findKeepTrashAndUndoFromHistory();
    void aFolderWithoutCopiesIsUnique();
    void stopEndsWithNothingAndNoClaim();
    void aFailedSearchNeverSaysEveryFileIsUnique();
    void aResultForAnotherFolderOrAnOlderSearchIsDropped();
    void progressIsThinnedBeforeTheMainThread();
    void filesChangedSinceTheSearchAreLeftAlone_data();
    void filesChangedSinceTheSearchAreLeftAlone();
};

void DuplicatesScreenTest::textsCountCopiesAndFiles() {
    QCOMPARE(duplicates::trashButtonText(1), QStringLiteral("Move 1 Extra Copy to Trash"));
    QCOMPARE(duplicates::trashButtonText(4), QStringLiteral("Move 4 Extra Copies to Trash"));
    QCOMPARE(duplicates::confirmTitle(1), QStringLiteral("Move 1 duplicate file to the Trash?"));
    QCOMPARE(duplicates::confirmTitle(4), QStringLiteral("Move 4 duplicate files to the Trash?"));
    QCOMPARE(duplicates::sectionHeader(1, 2000),
             QStringLiteral("1 set · the selected copy is kept · 2 KB can be freed"));
    QCOMPARE(duplicates::sectionHeader(2, 0),
             QStringLiteral("2 sets · the selected copy is kept · Zero KB can be freed"));
    QCOMPARE(duplicates::droppedAlert(1),
             QStringLiteral(
                 "1 file has changed since the search, so it was left alone. Search again to check them."));
    QCOMPARE(duplicates::droppedAlert(3),
             QStringLiteral("3 files have changed since the search, so they were left "
                            "alone. Search again to check them."));
}

void DuplicatesScreenTest::theSmallestSizeSaturatesAndIsClampedBeforeMultiplying() {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // Grouping marks follow the locale: "1.000" is a thousand in German. Spaces around the number
    // are ignored. Too many digits still make a number, held at the nearest limit, while a unit, a
    // lone sign or an empty text gives no value.
    const std::vector<std::tuple<QString, QLocale, std::optional<std::int64_t>>> texts = {
        {"1", en, 1},
        {"1,000", en, 1000},
        {"1.000", de, 1000},
        {" -5 ", en, -5},
        {"9223372036854775807", en, kMax},
        {"99999999999999999999999", en, kMax},
        {"-99999999999999999999999", en, kMin},
        {"12 KB", en, std::nullopt},
        {"", en, std::nullopt},
        {"-", en, std::nullopt},
    };
    for (const auto& [text, locale, value] : texts)
        QCOMPARE(duplicates::parseKB(text, locale), value);

    // Results run from 1 byte up to the largest whole number of KB that fits. For kMax that is
    // 9223372036854775 KB, or 9223372036854775000 bytes; multiplying kMax itself by 1000 would
    // overflow.
    const std::vector<std::pair<std::int64_t, std::int64_t>> bytes = {
        {0, 1}, {-5, 1}, {1, 1000}, {kMax, kMax / 1000 * 1000}, {kMin, 1}};
    for (const auto& [kb, wanted] : bytes)
        QCOMPARE(duplicates::minSizeBytes(kb), wanted);

    // Through the screen: what the finder is given.
    World w;
    std::int64_t given = 0;
    // This finder only notes the minimum size it is handed and reports no sets, so the folder's
    // content plays no part.
    DuplicatesScreen screen(*w.model, [&](const std::string&, bool, std::int64_t minSize, const IgnoreList&,
                                          const Duplicates::Progress&, const Duplicates::IsCancelled&) {
        given = minSize;
        return std::vector<DuplicateGroup>{};
    });
    screen.setFolder(QDir::homePath());
    // One screen is used for all four texts, so each search must take up the newly typed one. The
    // last, "2", must arrive as 2000 bytes after a text that could not be read.
    for (const auto& [text, wanted] : std::vector<std::pair<QString, std::int64_t>>{
             {"99999999999999999999", kMax / 1000 * 1000}, {"0", 1}, {"not a number", 1}, {"2", 2000}}) {
        screen.setMinSizeText(text);
        screen.scan();
        w.tasks.runAll();
        QCOMPARE(given, wanted);
    }
    QCOMPARE(screen.minSizeText(), QStringLiteral("2"));
}

void DuplicatesScreenTest::findKeepTrashAndUndoFromHistory() {
    World w;
    // Three files share kA and two share kB, so one keeper per set leaves 2 + 1 = 3 extras. They
    // free 2 × 2000 + 3000 = 7000 bytes, the 7 KB in the header.
    const QString folder = w.folder("Downloads", {{"a.bin", kA},
                                                  {"a copy.bin", kA},
                                                  {"Sub/a.bin", kA},
                                                  {"b.bin", kB},
                                                  {"b (2).bin", kB},
                                                  {"unique.bin", QByteArray(2000, 'u')},
                                                  {"tiny.txt", "t"},
                                                  {"tiny2.txt", "t"}});
    const QStringList before = filesIn(folder);
    // Empties the queue, so that the later check for no pending tasks speaks only about scan().
    w.tasks.runAll(); // the model's start-up
    DuplicatesScreen screen(*w.model);
    // Checks the list model's signals and indexes at each change for the rest of the test, and
    // reports a breach as a test failure.
    QAbstractItemModelTester tester(screen.groups(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(screen.folderTitle(), QStringLiteral("Choose Folder…"));
    screen.chooseFolder(); // cancelled
    QVERIFY(screen.folder().isEmpty());
    screen.scan(); // no folder: nothing
    QVERIFY(w.tasks.pending.empty());
    w.dialogs.folderAnswer = folder;
    screen.chooseFolder();
    QCOMPARE(screen.folderTitle(), QStringLiteral("~/Downloads"));
    QCOMPARE(screen.emptyTitle(), QStringLiteral("Choose a folder to search"));

    screen.scan();
    QVERIFY(screen.scanning());
    w.tasks.runAll();
    QVERIFY(!screen.scanning());
    QVERIFY(screen.scanned());
    // The 1-byte files are under the 1 KB minimum; the unique file has no twin.
    QCOMPARE(screen.sectionHeader(),
             QStringLiteral("2 sets · the selected copy is kept · 7 KB can be freed"));
    QCOMPARE(screen.extras(), 3);
    // The list is flat: each set has a header row, which carries the caption, followed by its
    // files. That makes 1 + 3 + 1 + 2 = 7 rows.
    QCOMPARE(column(*screen.groups(), "caption"),
             (QStringList{"3 copies · 2 KB each", "", "", "", "2 copies · 3 KB each", "", ""}));
    QCOMPARE(column(*screen.groups(), "name"),
             (QStringList{"", "a.bin", "a copy.bin", "a.bin", "", "b (2).bin", "b.bin"}));
    // Two rows are named "a.bin", and only the place tells them apart: the first is the copy in
    // Sub, the other lies in the searched folder itself.
    QCOMPARE(column(*screen.groups(), "place"),
             (QStringList{"", "Sub", "Downloads", "Downloads", "", "Downloads", "Downloads"}));
    // The suggested keepers are the names that do not read like copies.
    QCOMPARE(column(*screen.groups(), "kept"),
             (QStringList{"", "false", "false", "true", "", "false", "true"}));

    // Keep the copy in Sub instead: only that set's two rows change, the bytes stay.
    QSignalSpy changed(screen.groups(), &QAbstractItemModel::dataChanged);
    // The arguments are the set and the copy within it, both from zero and without the header row.
    // Copy 0 of set 0 is the one in Sub, at list row 1.
    screen.choose(0, 0);
    // One signal for the row that gains the mark and one for the row that loses it.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(column(*screen.groups(), "kept").mid(1, 3), (QStringList{"true", "false", "false"}));
    QCOMPARE(screen.sectionHeader(),
             QStringLiteral("2 sets · the selected copy is kept · 7 KB can be freed"));
    QCOMPARE(screen.trashButtonText(), QStringLiteral("Move 3 Extra Copies to Trash"));

    // Nothing is moved yet: the files are checked again first, and only what passes goes into a
    // run. The sets disappear with that check.
    screen.trashExtras();
    QCOMPARE(screen.status(), QStringLiteral("Checking the files again…"));
    w.tasks.runAll(); // the check, then the run it hands to the model
    w.tasks.runAll();
    QVERIFY(!screen.hasGroups());
    QVERIFY(!screen.scanned());
    QVERIFY(w.model->alert().isEmpty());
    QCOMPARE(w.model->run()->title(), QStringLiteral("Removing duplicates"));
    // The keeper chosen by hand survives in the first set, the suggested one in the second. The
    // tiny pair stays because it was in no set.
    QCOMPARE(filesIn(folder), (QStringList{"Sub/a.bin", "b.bin", "tiny.txt", "tiny2.txt", "unique.bin"}));
    // The newest stored run. Its id is kept so that the undo below can be followed on the same
    // record.
    const RunRecord run = w.model->engine()->store().runs(1).at(0);
    QCOMPARE(run.trigger, RunTrigger::duplicates);
    QCOMPARE(run.profileName, std::string("Duplicates in Downloads"));
    QCOMPARE(run.source, folder.toStdString());

    // Undone from History's detail: every file is back.
    RunDetailScreen detail(*w.model);
    // Setting the id queues the loading of the run, so the rows can be read only after the tasks
    // have run.
    detail.setRunId(QString::fromStdString(run.id));
    w.tasks.runAll();
    QCOMPARE(column(*detail.ops(), "description"),
             (QStringList{"moved to the Trash", "moved to the Trash", "moved to the Trash"}));
    QVERIFY(detail.canUndo());
    // The finished run is still held by the model from the move to the Trash; it is cleared before
    // the undo starts.
    w.model->setRun(nullptr);
    detail.undoAll();
    w.tasks.runAll();
    w.tasks.runAll();
    // Compares names and places with the listing taken before the search, including the files that
    // were never moved.
    QCOMPARE(filesIn(folder), before);
    QCOMPARE(w.model->engine()->store().run(run.id)->status, RunStatus::undone);
}

void DuplicatesScreenTest::aFolderWithoutCopiesIsUnique() {
    World w;
    const QString folder = w.folder("Plain", {{"a.bin", kA}, {"b.bin", kB}});
    DuplicatesScreen screen(*w.model);
    screen.setFolder(folder);
    screen.scan();
    w.tasks.runAll();
    QVERIFY(screen.scanned());
    QVERIFY(!screen.hasGroups());
    QCOMPARE(screen.emptyTitle(), QStringLiteral("No duplicates found"));
    QCOMPARE(screen.emptyText(), QStringLiteral("Every file in this folder is unique."));
    // Another folder forgets that it was searched.
    screen.setFolder(QDir::homePath());
    QCOMPARE(screen.emptyTitle(), QStringLiteral("Choose a folder to search"));
}

// The first search finds a set, so that the stop has something to discard: a stopped search leaves
// neither the old sets nor a result of its own. It is not an error either, and the screen must not
// say that no duplicates were found.
void DuplicatesScreenTest::stopEndsWithNothingAndNoClaim() {
    World w;
    const QString folder = w.folder("Copies", {{"a.bin", kA}, {"a2.bin", kA}});
    DuplicatesScreen screen(*w.model);
    screen.setFolder(folder);
    screen.scan();
    w.tasks.runAll();
    QVERIFY(screen.hasGroups());
    screen.scan();
    // The task is still queued here. When it runs, the search has already been cancelled.
    screen.stop(); // before the finder asks
    w.tasks.runAll();
    QVERIFY(!screen.scanning());
    QVERIFY(!screen.hasGroups());
    QVERIFY(!screen.scanned());
    QVERIFY(screen.error().isEmpty());
    QCOMPARE(screen.emptyTitle(), QStringLiteral("Choose a folder to search"));
}

void DuplicatesScreenTest::aFailedSearchNeverSaysEveryFileIsUnique() {
    World w;
    // A protected folder, refused by the real finder.
    DuplicatesScreen real(*w.model);
    real.setFolder(QStringLiteral("/usr"));
    real.scan();
    w.tasks.runAll();
    QVERIFY(!real.error().isEmpty());
    QVERIFY(!real.scanned());
    QCOMPARE(real.emptyTitle(), QStringLiteral("Choose a folder to search"));

    // After a good search, a failure keeps the sets and only adds the error line; the next
    // search clears it.
    bool fail = false;
    // Wraps the real finder, with a switch the test can flip between searches. The flag is
    // captured by reference, so the same screen sees a good search, a failed one and a good one
    // again.
    DuplicatesScreen screen(*w.model, [&](const std::string& folder, bool recursive, std::int64_t minSize,
                                          const IgnoreList& ignore, const Duplicates::Progress& progress,
                                          const Duplicates::IsCancelled& cancelled) {
        // The exception's text is what the screen shows as its error.
        if (fail) throw std::runtime_error("The folder went away.");
        return Duplicates::find(folder, recursive, minSize, ignore, progress, cancelled);
    });
    screen.setFolder(w.folder("Copies", {{"a.bin", kA}, {"a2.bin", kA}}));
    screen.scan();
    w.tasks.runAll();
    fail = true;
    screen.scan();
    w.tasks.runAll();
    QCOMPARE(screen.error(), QStringLiteral("The folder went away."));
    QVERIFY(screen.hasGroups());
    // The old sets stay, but the folder no longer counts as searched, because the latest search
    // gave no answer.
    QVERIFY(!screen.scanned());
    fail = false;
    screen.scan();
    // Read before the tasks run: the error goes when the new search starts, not when it ends.
    QVERIFY(screen.error().isEmpty());
    w.tasks.runAll();
    QVERIFY(screen.scanned());
}

void DuplicatesScreenTest::aResultForAnotherFolderOrAnOlderSearchIsDropped() {
    World w;
    const QString a = w.folder("A", {{"x.bin", kA}, {"y.bin", kA}});
    const QString b = w.folder("B", {{"p.bin", kB}, {"q.bin", kB}});
    DuplicatesScreen screen(*w.model);
    screen.setFolder(a);
    screen.scan();
    // Scanning ends at once, although A's task is still in the queue. It then runs with B as the
    // chosen folder, and its answer must not appear there.
    screen.setFolder(b); // drops A's search
    QVERIFY(!screen.scanning());
    w.tasks.runAll();
    QVERIFY(!screen.hasGroups());
    QVERIFY(!screen.scanned());

    screen.setFolder(a);
    screen.scan();
    screen.scan(); // a second search of A; the first one's answer comes late
    // Position 1 is the newer search. Once it is taken out, the older one is left at position 0
    // and answers last.
    w.tasks.runAt(1);
    w.tasks.runAt(0);
    QCOMPARE(column(*screen.groups(), "name"), (QStringList{"", "x.bin", "y.bin"}));
    // Trashing during a new search: the search's late answer does not bring the sets back.
    screen.scan();
    // Queued behind the search, so the check is at position 1 and the search at position 0. The
    // check runs first and clears the sets. Both files are still on disk when the search runs, as
    // the move itself waits for the last runAll(), so the search could find the same set again.
    screen.trashExtras();
    w.tasks.runAt(1); // the check
    w.tasks.runAt(0); // the search
    QVERIFY(!screen.hasGroups());
    w.tasks.runAll();
    // Only the suggested keeper is left: y.bin was trashed once, by the check made before the late
    // answer.
    QCOMPARE(filesIn(a), QStringList{"x.bin"});
    QCOMPARE(w.model->engine()->store().runs(1).at(0).source, a.toStdString());
}

void DuplicatesScreenTest::progressIsThinnedBeforeTheMainThread() {
    World w;
    int reported = 0;
    const auto started = std::chrono::steady_clock::now();
    DuplicatesScreen screen(*w.model,
                            [&](const std::string&, bool, std::int64_t, const IgnoreList&,
                                const Duplicates::Progress& progress, const Duplicates::IsCancelled&) {
                                progress("Listing files…");
                                // The pauses alone take at least 3000 × 150 µs = 0.45 s, long
                                // enough for several updates to pass the thinning.
                                for (int i = 1; i <= 3000; ++i) {
                                    progress("Comparing " + std::to_string(i) + " of 3000: f");
                                    ++reported;
                                    std::this_thread::sleep_for(std::chrono::microseconds(150));
                                }
                                return std::vector<DuplicateGroup>{};
                            });
    screen.setFolder(QDir::homePath());
    screen.scan();
    w.tasks.runAll();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The finder itself is not held back: it makes all its reports, and the thinning comes after
    // them.
    QCOMPARE(reported, 3000);
    QVERIFY(screen.statusUpdates() >= 1);
    // At most one update per 0.1 s, plus two for the ends of the span. A run of 0.45 s allows 4 +
    // 2 = 6, against 3001 reports. The limit uses the measured time, so a slow machine gets a
    // higher one.
    QVERIFY2(screen.statusUpdates() <= static_cast<int>(seconds / 0.1) + 2,
             qPrintable(QString("%1 updates in %2 s").arg(screen.statusUpdates()).arg(seconds)));
}

void DuplicatesScreenTest::filesChangedSinceTheSearchAreLeftAlone_data() {
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QStringList>("left");
    // a.bin is the keeper. Only the changed c.bin is spared; b.bin and d.bin still match and go to
    // the Trash.
    QTest::newRow("one extra") << QStringList{"c.bin"} << duplicates::droppedAlert(1)
                               << QStringList{"a.bin", "c.bin"};
    // One file changed, yet the alert counts three: without an unchanged keeper to match, none of
    // the extras may go.
    QTest::newRow("the kept copy") << QStringList{"a.bin"} << duplicates::droppedAlert(3)
                                   << QStringList{"a.bin", "b.bin", "c.bin", "d.bin"};
    // The keeper is intact, but no extra matches it any more, so there is nothing to move.
    QTest::newRow("every extra") << QStringList{"b.bin", "c.bin", "d.bin"} << duplicates::droppedAlert(3)
                                 << QStringList{"a.bin", "b.bin", "c.bin", "d.bin"};
}

void DuplicatesScreenTest::filesChangedSinceTheSearchAreLeftAlone() {
    QFETCH(QStringList, changed);
    QFETCH(QString, alert);
    QFETCH(QStringList, left);
    World w;
    const QString folder = w.folder("Four", {{"a.bin", kA}, {"b.bin", kA}, {"c.bin", kA}, {"d.bin", kA}});
    DuplicatesScreen screen(*w.model);
    screen.setFolder(folder);
    screen.scan();
    w.tasks.runAll();
    QCOMPARE(screen.trashButtonText(), QStringLiteral("Move 3 Extra Copies to Trash"));
    // The new content is 2000 bytes long like the old, so a check of the size alone would not
    // notice the change.
    for (const QString& name : changed)
        World::write(folder + "/" + name, QByteArray(2000, 'z'));
    // Counted beforehand, so that only a run added by this test makes a difference.
    const size_t runsBefore = w.model->engine()->store().runs(10).size();
    screen.trashExtras();
    // The first pass checks the files. The second carries out the run, if the check left anything
    // to move.
    w.tasks.runAll();
    w.tasks.runAll();
    QCOMPARE(w.model->alert(), alert);
    QCOMPARE(filesIn(folder), left);
    // Fewer than four files left means that some were trashed, which must add exactly one run. In
    // the two rows where all four stay, no empty run may be stored.
    const bool ran = left.size() < 4;
    QCOMPARE(w.model->engine()->store().runs(10).size(), runsBefore + (ran ? 1 : 0));
}

QTEST_MAIN(DuplicatesScreenTest)
#include "DuplicatesScreenTest.moc"
