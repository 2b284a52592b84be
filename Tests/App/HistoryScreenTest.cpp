// The History screen, a run's detail and the status badge against a real journal on a
// temporary data folder: runs laid out as the engine writes them, and real tidies of
// small folders for searching and putting back. Reads wait in the fake task runner until
// the test runs them, so stale answers can be delivered out of order.
#include "TempModel.h"

#include "viewmodels/HistoryScreen.h"
#include "viewmodels/RunDetailScreen.h"
#include "viewmodels/RunDetailText.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/BuiltInRules.h"
#include "model/Formatting.h"
#include "model/Plan.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace sorv;
using namespace sorv::app;
using sorv::app::test::TempModel;

// QTest::addColumn and QFETCH carry values as QVariant, which needs these enums to be known as
// metatypes. The macro has to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(sorv::OpKind)
Q_DECLARE_METATYPE(sorv::OpState)
Q_DECLARE_METATYPE(sorv::RunStatus)
Q_DECLARE_METATYPE(sorv::app::rundetail::Tone)

namespace {

// Adds to the temporary model the means to fill its journal in two ways: run() writes rows
// directly, without touching files, while tidy() creates files and lets the engine move them. Use
// the first for what is displayed and the second where a file must really be found or put back.
struct World : TempModel {
    // Goes through the engine, so it is only for a model that has one; the case without an engine
    // uses TempModel itself.
    Store& store() { return model->engine()->store(); }

    /// A run as the engine journals one, with operations and their results.
    struct Op {
        OpKind kind;
        std::string src;
        std::optional<std::string> dst;
        // The defaults describe a finished operation without extra, error or size, so a test names
        // only the values it is about.
        OpState state = OpState::done;
        std::optional<std::string> extra = std::nullopt;
        std::optional<std::string> error = std::nullopt;
        std::int64_t size = 0;
    };
    // Follows a run through its life: begin it, insert its operations, store their results, finish
    // it. The status and age are then written over the row. Returns the new id, by which tests
    // select, delete or compare the run.
    std::string run(const std::string& name, const std::vector<Op>& ops, RunStatus status = RunStatus::done,
                    RunTrigger trigger = RunTrigger::manual, double ageDays = 0) {
        Plan plan;
        plan.profileName = name;
        // The source is this folder whatever name is given, so a run called “Desktop” still
        // records Downloads as its source.
        plan.source = home() + "/Downloads";
        const std::string id = Uuid::random().text();
        store().beginRun(id, plan, trigger);
        std::vector<NewOp> fresh;
        for (size_t i = 0; i < ops.size(); ++i) {
            NewOp o;
            // Sequence numbers start at 1, while the vector is indexed from 0.
            o.seq = static_cast<int>(i) + 1;
            o.kind = ops[i].kind;
            o.item = ops[i].src;
            o.src = ops[i].src;
            o.dst = ops[i].dst;
            o.extra = ops[i].extra;
            o.size = ops[i].size;
            fresh.push_back(o);
        }
        // The ids are used by position below: ids[i] has to belong to ops[i], or results would
        // land on the wrong operations.
        const auto ids = store().insertOps(id, fresh);
        std::vector<OpUpdate> results;
        for (size_t i = 0; i < ops.size(); ++i)
            results.push_back(opResult(ids[i], ops[i].state, ops[i].error));
        store().update(results);
        // A running run is left open, as it would be while its work is still going on. All other
        // statuses pass through finishRun first.
        if (status != RunStatus::running) store().finishRun(id, status);
        // Statuses the undo writes, and ages, are set as they would stand afterwards.
        store().db().run("UPDATE runs SET status=?, started=started-? WHERE id=?",
                         {std::string(raw(status)), ageDays * 86400, id});
        return id;
    }
    std::string home() { return QDir::homePath().toStdString(); }
    QString makeFile(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }
    /// Tidies a folder of the home holding `files` with the recommended rules, for real.
    std::string tidy(const QString& name, const QStringList& files) {
        const QString folder = QDir::homePath() + "/" + name;
        for (const QString& f : files)
            makeFile(folder + "/" + f);
        Profile p = BuiltInRules::recommendedProfile(folder.toStdString());
        p.name = name.toStdString();
        // The files were created a moment ago and would count as recent. With 0 days there is
        // nothing to hold them back, and the rules file them at once.
        p.options.leaveRecentDays = 0;
        // The plan from the preview is the one carried out, so the journal holds what the engine
        // itself planned and did.
        const Plan plan = model->engine()->preview(p, RunTrigger::manual);
        const RunOutcome outcome = model->engine()->tidy(plan, RunTrigger::manual, {});
        return outcome.run.id;
    }
    // Tells the screens that the journal has changed, which writing to the store directly does not
    // do, and then lets the reads this causes finish.
    void changed() {
        model->setHistoryVersion(model->historyVersion() + 1);
        tasks.runAll();
    }
};

// Reads one role of all rows as text, from top to bottom. Booleans come out as “true” and “false”,
// which is why some expectations below compare those words.
QStringList column(const QAbstractItemModel& m, const QByteArray& role) {
    const int r = m.roleNames().key(role);
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out.append(m.data(m.index(i, 0), r).toString());
    return out;
}

} // namespace

// A screen's reads are only queued when it is built or changed, so the tests run the tasks before
// they look at loaded content. Where a step looks without running them, it checks what the screen
// says while the answer is still on its way.
class HistoryScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void theBadgeShowsEachStatusInItsTone_data();
    void theBadgeShowsEachStatusInItsTone();
    void anOperationIsDescribedByWhatItDid_data();
    void anOperationIsDescribedByWhatItDid();
    void putBackAndErrorsFollowKindAndState_data();
    void putBackAndErrorsFollowKindAndState();
    void theRunListReloadsInPlaceWithEachChange();
    void anEmptyJournalShowsNothingAndKeepsTheDefaultRetention();
    void searchTakesPercentUnderscoreAndBackslashLiterally();
    void blanksKeepTheRunListAndNoHitsKeepTheTypedText();
    void onlyTheNewestSearchIsShown();
    void hitsSayWhereTheItemIsNowOrThatItIsGone();
    void putBackFromASearchPutsTheFileBack();
    void openTidyLeavesTheSearchForTheRun();
    void forgettingOldHistorySaysWhatTheStoreRemoved();
    void theDetailShowsTheRunAndItsItemOperations();
    void forgettingFromTheDetailDropsItForThePlaceholder();
    void aNewDetailReadsOperationsThatChangedMeanwhile();
};

void HistoryScreenTest::theBadgeShowsEachStatusInItsTone_data() {
    QTest::addColumn<RunStatus>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<rundetail::Tone>("tone");
    using rundetail::Tone;
    // The tones form groups: accent for work in progress, ok for a clean finish, orange for a run
    // that ended early or with problems, and secondary for one that was put back in whole or in
    // part.
    QTest::newRow("running") << RunStatus::running << "Running" << Tone::accent;
    QTest::newRow("done") << RunStatus::done << "Done" << Tone::ok;
    QTest::newRow("stopped") << RunStatus::stopped << "Stopped" << Tone::orange;
    QTest::newRow("failed") << RunStatus::failed << "Had problems" << Tone::orange;
    QTest::newRow("interrupted") << RunStatus::interrupted << "Interrupted" << Tone::orange;
    QTest::newRow("undone") << RunStatus::undone << "Undone" << Tone::secondary;
    QTest::newRow("partlyUndone") << RunStatus::partlyUndone << "Partly undone" << Tone::secondary;
    QTest::newRow("undoing") << RunStatus::undoing << "Being put back" << Tone::accent;
}

void HistoryScreenTest::theBadgeShowsEachStatusInItsTone() {
    QFETCH(RunStatus, status);
    QFETCH(QString, label);
    QFETCH(rundetail::Tone, tone);
    RunStatusLook look;
    // RunStatusLook takes the status as the text kept in the journal, while statusTone takes the
    // enum. Both are asked here, so the two paths cannot drift apart without a failure.
    const QString stored = QString::fromStdString(std::string(raw(status)));
    QCOMPARE(look.label(stored), label);
    QCOMPARE(rundetail::statusTone(status), tone);
    QCOMPARE(look.tone(stored), rundetail::toneName(tone));
}

void HistoryScreenTest::anOperationIsDescribedByWhatItDid_data() {
    QTest::addColumn<OpKind>("kind");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dst"); // "-" for none
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("text");
    const QString d = "/home/ann/Downloads/";
    QTest::newRow("move keeps its name") << OpKind::move << d + "a.pdf"
                                         << "/home/ann/Documents/PDFs/a.pdf"
                                         << ""
                                         << "→ ~/Documents/PDFs";
    // The new name is added only when it differs from the source's name: a.pdf became “a 2.pdf”
    // here, while the row above keeps its name and shows the folder alone.
    QTest::newRow("move renamed") << OpKind::move << d + "a.pdf"
                                  << "/home/ann/Documents/PDFs/a 2.pdf"
                                  << ""
                                  << "→ ~/Documents/PDFs as “a 2.pdf”";
    QTest::newRow("move outside home") << OpKind::move << d + "a.pdf"
                                       << "/srv/x/a.pdf"
                                       << ""
                                       << "→ /srv/x";
    // “/home/ann2” begins with the same characters as the home “/home/ann” but is a different
    // folder. Shortening by bare prefix would give “~2”, so the match has to end at a path
    // separator.
    QTest::newRow("move of a like-named home") << OpKind::move << d + "a"
                                               << "/home/ann2/a"
                                               << ""
                                               << "→ /home/ann2";
    // Without a target both the folder and the name are empty, and the empty name differs from
    // a.pdf. That explains the two spaces and the empty quotes.
    QTest::newRow("move without a target") << OpKind::move << d + "a.pdf"
                                           << "-"
                                           << ""
                                           << "→  as “”";
    QTest::newRow("copy") << OpKind::copy << d + "a.pdf"
                          << "/home/ann/Backup/a.pdf"
                          << ""
                          << "copied to ~/Backup/a.pdf";
    QTest::newRow("trash of a replaced item") << OpKind::trash << d + "a.pdf"
                                              << "-"
                                              << "replaced"
                                              << "older copy moved to the Trash to make room";
    QTest::newRow("trash") << OpKind::trash << d + "a.pdf"
                           << "-"
                           << ""
                           << "moved to the Trash";
    // Only the extra “replaced” changes the wording for a trashed item; another value reads like
    // none at all.
    QTest::newRow("trash with another extra") << OpKind::trash << d + "a.pdf"
                                              << "-"
                                              << "notrash"
                                              << "moved to the Trash";
    QTest::newRow("empty folder") << OpKind::trashEmpty << d + "old"
                                  << "-"
                                  << ""
                                  << "empty folder moved to the Trash";
    // For a tag the target field holds a JSON list and not a path, and none of it appears in the
    // text.
    QTest::newRow("tag") << OpKind::tag << d + "a.pdf"
                         << "[\"Red\"]"
                         << ""
                         << "tagged";
    QTest::newRow("zip") << OpKind::zip << d + "a"
                         << "/home/ann/Archives/a.zip"
                         << ""
                         << "zipped to ~/Archives/a.zip";
    QTest::newRow("folder") << OpKind::mkdir << "/home/ann/PDFs"
                            << "-"
                            << ""
                            << "folder created";
}

void HistoryScreenTest::anOperationIsDescribedByWhatItDid() {
    QFETCH(OpKind, kind);
    QFETCH(QString, src);
    QFETCH(QString, dst);
    QFETCH(QString, extra);
    QFETCH(QString, text);
    OpRecord op;
    op.kind = kind;
    op.src = src.toStdString();
    // A QString column cannot hold “no value”, so a dash stands for a missing target and an empty
    // string for a missing extra. The fields are then left unset and not filled with empty text.
    if (dst != "-") op.dst = dst.toStdString();
    if (!extra.isEmpty()) op.extra = extra.toStdString();
    // The home folder is passed in, so the expected texts do not depend on the account that runs
    // the test.
    QCOMPARE(rundetail::describe(op, "/home/ann"), text);
}

void HistoryScreenTest::putBackAndErrorsFollowKindAndState_data() {
    QTest::addColumn<OpKind>("kind");
    QTest::addColumn<OpState>("state");
    QTest::addColumn<bool>("putBack");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("label");
    // Putting back is offered for moves and trashed items that are done or whose undo failed, so a
    // failed undo can be tried again. Copies, tags and zips do not offer it even when done. The
    // error shows for failed, unknown and undo-failed operations.
    QTest::newRow("done move") << OpKind::move << OpState::done << true << false << "Done";
    QTest::newRow("undo-failed trash")
        << OpKind::trash << OpState::undoFailed << true << true << "Undo failed";
    QTest::newRow("undone move") << OpKind::move << OpState::undone << false << false << "Undone";
    QTest::newRow("failed move") << OpKind::move << OpState::failed << false << true << "Failed";
    QTest::newRow("unknown move") << OpKind::move << OpState::unknown << false << true << "Check";
    QTest::newRow("planned move") << OpKind::move << OpState::planned << false << false << "Not done";
    QTest::newRow("skipped move") << OpKind::move << OpState::skipped << false << false << "Not done";
    QTest::newRow("undoing trash") << OpKind::trash << OpState::undoing << false << false << "Being put back";
    QTest::newRow("done copy") << OpKind::copy << OpState::done << false << false << "Done";
    QTest::newRow("done tag") << OpKind::tag << OpState::done << false << false << "Done";
    QTest::newRow("done zip") << OpKind::zip << OpState::done << false << false << "Done";
}

void HistoryScreenTest::putBackAndErrorsFollowKindAndState() {
    QFETCH(OpKind, kind);
    QFETCH(OpState, state);
    QFETCH(bool, putBack);
    QFETCH(bool, error);
    QFETCH(QString, label);
    OpRecord op;
    op.kind = kind;
    op.state = state;
    op.error = "Permission denied"; // carried in every state; shown in some
    QCOMPARE(rundetail::offersPutBack(op), putBack);
    QCOMPARE(rundetail::showsError(op), error);
    QCOMPARE(rundetail::stateLabel(state), label);
}

void HistoryScreenTest::theRunListReloadsInPlaceWithEachChange() {
    // The three runs are 2, 1 and 0 days old and journaled oldest first, so the list has to show
    // them in reverse.
    World w;
    const std::string h = w.home();
    w.run("Downloads", {{OpKind::move, h + "/Downloads/a.pdf", h + "/Downloads/PDFs/a.pdf"}}, RunStatus::done,
          RunTrigger::manual, 2);
    w.run("Desktop", {{OpKind::move, h + "/Desktop/b.png", h + "/Desktop/Images/b.png"}},
          RunStatus::partlyUndone, RunTrigger::watch, 1);
    const std::string failed =
        w.run("Downloads", {{OpKind::move, h + "/Downloads/c.zip", std::nullopt, OpState::failed}},
              RunStatus::failed, RunTrigger::cli);
    HistoryScreen screen(*w.model);
    // Watches the insertions and removals below too, and fails if the signals and the row counts
    // disagree.
    QAbstractItemModelTester tester(screen.runs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.tasks.runAll();
    QCOMPARE(column(*screen.runs(), "status"), (QStringList{"failed", "partlyUndone", "done"}));
    QCOMPARE(column(*screen.runs(), "profileName"), (QStringList{"Downloads", "Desktop", "Downloads"}));
    // Only the end of the line is compared, the part that words the trigger: cli reads “Command
    // line” and watch reads “Automatic (new items)”.
    QVERIFY(column(*screen.runs(), "detail")[0].endsWith(" · Command line"));
    QVERIFY(column(*screen.runs(), "detail")[1].endsWith(" · Automatic (new items)"));

    // A new run comes in at the top, a forgotten one goes; nothing else is rebuilt.
    QSignalSpy resets(screen.runs(), &QAbstractItemModel::modelReset);
    // The spies are attached after the first load, so the rows that arrive with it are not
    // counted.
    QSignalSpy inserted(screen.runs(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(screen.runs(), &QAbstractItemModel::rowsRemoved);
    // Both changes reach the store before the screen hears of either. One reload must therefore
    // turn failed, Desktop, Downloads into Music, Desktop, Downloads with a single removal and a
    // single insertion.
    w.store().deleteRun(failed);
    w.run("Music", {{OpKind::move, h + "/Music/s.mp3", h + "/Music/Audio/s.mp3"}});
    w.changed();
    QCOMPARE(column(*screen.runs(), "profileName"), (QStringList{"Music", "Desktop", "Downloads"}));
    // A reset would make an attached view drop its selection and scroll position, although two of
    // the three rows stay the same.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(removed.count(), 1);
}

void HistoryScreenTest::anEmptyJournalShowsNothingAndKeepsTheDefaultRetention() {
    // An open but empty journal and no engine at all have to look alike to the user, down to the
    // message for forgetting.
    for (auto engine : {TempModel::Engine::open, TempModel::Engine::none}) {
        TempModel w(engine);
        HistoryScreen screen(*w.model);
        w.tasks.runAll();
        QCOMPARE(screen.runs()->count(), 0);
        QCOMPARE(screen.keptForText(), QStringLiteral("Kept for 90 days"));
        QVERIFY(screen.detailKey().isEmpty());
        screen.setQuery("a");
        w.tasks.runAll();
        QVERIFY(screen.noMovesShown());
        screen.forget(7);
        w.tasks.runAll();
        QCOMPARE(w.model->alert(), QStringLiteral("Nothing that old."));
    }
    World w;
    // Set before the screen is built, so its first read already finds 30 and not the default.
    w.store().setHistoryDays(30);
    HistoryScreen screen(*w.model);
    w.tasks.runAll();
    QCOMPARE(screen.keptForText(), QStringLiteral("Kept for 30 days"));
}

void HistoryScreenTest::searchTakesPercentUnderscoreAndBackslashLiterally() {
    World w;
    const std::string d = w.home() + "/Downloads/";
    const std::string to = w.home() + "/Documents/";
    // The names come in pairs that differ only where a pattern character stands. In SQL's LIKE a
    // percent sign matches any text and an underscore any one character, so a query passed on
    // unescaped would also hit the twin.
    for (const char* name :
         {"50% off.pdf", "500 off.pdf", "a_b.txt", "axb.txt", "back\\slash.txt", "backslash.txt"})
        w.run("Downloads", {{OpKind::move, d + name, to + name}});
    HistoryScreen screen(*w.model);
    w.tasks.runAll();
    // Read as a pattern, “50%” would also find “500 off.pdf” and “a_b” would find “axb.txt”. If
    // the backslash were dropped, the third query would become “ks” and find “backslash.txt”. The
    // last query shows that ordinary matching still ignores case.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"50%", {"50% off.pdf"}},
        {"a_b", {"a_b.txt"}},
        {"k\\s", {"back\\slash.txt"}},
        {"OFF", {"500 off.pdf", "50% off.pdf"}}, // case folded, newest first
    };
    for (const auto& [query, names] : cases) {
        screen.setQuery(query);
        w.tasks.runAll();
        QVERIFY(screen.showsResults());
        QCOMPARE(column(*screen.found(), "name"), names);
        QVERIFY(!screen.noMovesShown());
    }
}

void HistoryScreenTest::blanksKeepTheRunListAndNoHitsKeepTheTypedText() {
    World w;
    const std::string h = w.home();
    w.run("Downloads", {{OpKind::move, h + "/Downloads/a.pdf", h + "/Documents/a.pdf"}});
    HistoryScreen screen(*w.model);
    w.tasks.runAll();
    screen.setQuery(" \t ");
    // Checked without running any task: a query of blanks counts as no search as soon as it is
    // set.
    QVERIFY(!screen.showsResults());
    QVERIFY(w.tasks.pending.empty()); // blanks ask the journal nothing
    QCOMPARE(screen.found()->count(), 0);
    screen.setQuery("  nothing like it ");
    // The results area opens at once, while the message for no hits waits for the answer;
    // otherwise it would flash up during each search.
    QVERIFY(screen.showsResults());
    QVERIFY(!screen.noMovesShown()); // not before the answer is in
    w.tasks.runAll();
    QVERIFY(screen.noMovesShown());
    // The message quotes the query exactly as typed, with its leading and trailing spaces.
    QCOMPARE(screen.noMovesText(), QStringLiteral("No moves of a file called “  nothing like it ”."));
    screen.setQuery("");
    // Clearing the query takes effect without a task being run, so the run list is back
    // immediately.
    QVERIFY(!screen.showsResults());
    QVERIFY(!screen.noMovesShown());
}

void HistoryScreenTest::onlyTheNewestSearchIsShown() {
    World w;
    const std::string h = w.home();
    w.run("Downloads", {{OpKind::move, h + "/Downloads/apple.txt", h + "/Documents/apple.txt"},
                        {OpKind::move, h + "/Downloads/apricot.txt", h + "/Documents/apricot.txt"}});
    HistoryScreen screen(*w.model);
    w.tasks.runAll();
    // “ap” matches both files and “apr” only apricot.txt, so the number of rows tells which answer
    // ended up on screen.
    screen.setQuery("ap");
    screen.setQuery("apr");
    QCOMPARE(w.tasks.pending.size(), size_t(2));
    // Running the later entry first also leaves the older one at index 0, whether or not a
    // finished task is taken out of the list.
    w.tasks.runAt(1); // the newer answer first
    // This answer belongs to a query that has been replaced. If it were accepted, apple.txt would
    // appear in the list next to apricot.txt.
    w.tasks.runAt(0); // the older one late
    QCOMPARE(column(*screen.found(), "name"), (QStringList{"apricot.txt"}));
}

void HistoryScreenTest::hitsSayWhereTheItemIsNowOrThatItIsGone() {
    World w;
    w.tidy("Inbox", {"Invoice.pdf", "Photo.jpg"});
    HistoryScreen screen(*w.model);
    w.tasks.runAll();
    screen.setQuery("invoice");
    w.tasks.runAll();
    QCOMPARE(screen.found()->count(), 1);
    const QModelIndex hit = screen.found()->index(0);
    const QString nowAt = hit.data(SearchResultsModel::NowAtRole).toString();
    // Looks on the disk as well as in the model, because the engine has really moved this file.
    QVERIFY(QFile::exists(nowAt));
    QVERIFY(hit.data(SearchResultsModel::FoundRole).toBool());
    QCOMPARE(hit.data(SearchResultsModel::WasInRole).toString(), QStringLiteral("Was in ~/Inbox"));
    // The rule for PDFs files by year, so the expected folder is built from today's date.
    QCOMPARE(hit.data(SearchResultsModel::NowTextRole).toString(),
             "Now in ~/Inbox/PDFs/" + QString::number(QDate::currentDate().year()));
    QVERIFY(hit.data(SearchResultsModel::CanPutBackRole).toBool());
    QVERIFY(hit.data(SearchResultsModel::DetailRole).toString().endsWith(" · Inbox"));

    // Removed outside the app: the next reload says so, and Put Back stays offered.
    QVERIFY(QFile::remove(nowAt));
    // Nothing in the journal is different after the removal, so the screen has to be told to read
    // again before it can notice that the file is gone.
    w.changed();
    QVERIFY(!screen.found()->index(0).data(SearchResultsModel::FoundRole).toBool());
    QCOMPARE(screen.found()->index(0).data(SearchResultsModel::NowTextRole).toString(),
             QStringLiteral("Now: not found (moved or deleted outside Sorvane File)"));
    QVERIFY(screen.found()->index(0).data(SearchResultsModel::CanPutBackRole).toBool());

    // The path handed over is still the last known one, even though the file no longer exists
    // there. The fake file manager records it and opens nothing.
    screen.showInFileManager(screen.found()->index(0).data(SearchResultsModel::NowAtRole).toString());
    QCOMPARE(w.fileManager.revealed, QStringList{nowAt});
}

void HistoryScreenTest::putBackFromASearchPutsTheFileBack() {
    World w;
    const std::string run = w.tidy("Inbox", {"Invoice.pdf", "Photo.jpg"});
    HistoryScreen screen(*w.model);
    w.tasks.runAll();
    screen.setQuery("invoice");
    w.tasks.runAll();
    const QModelIndex hit = screen.found()->index(0);
    // The hit carries the id of its run. Together with the item it is all that putBack is given to
    // find the operation.
    QCOMPARE(hit.data(SearchResultsModel::RunIdRole).toString().toStdString(), run);
    screen.putBack(hit.data(SearchResultsModel::RunIdRole).toString(),
                   hit.data(SearchResultsModel::ItemRole).toString());
    // The title is there before any task has run, so the user sees what is going on from the
    // moment of the click.
    QCOMPARE(w.model->run()->title(), QStringLiteral("Putting back “Invoice.pdf”"));
    w.tasks.runAll(); // the undo, then the reloads it brings
    w.tasks.runAll();
    QVERIFY(QFile::exists(QDir::homePath() + "/Inbox/Invoice.pdf"));
    // Two files were tidied and one is put back. The photo has to stay where it was filed, which
    // also makes the run partly undone and not undone.
    QVERIFY(!QFile::exists(QDir::homePath() + "/Inbox/Photo.jpg"));
    // The hit is now the undone move, at home again and without Put Back.
    QCOMPARE(screen.found()->count(), 1);
    // The row is fetched again and the earlier index is left alone, because a QModelIndex should
    // not be kept across changes to its model.
    QVERIFY(!screen.found()->index(0).data(SearchResultsModel::CanPutBackRole).toBool());
    QCOMPARE(screen.found()->index(0).data(SearchResultsModel::NowTextRole).toString(),
             QStringLiteral("Now in ~/Inbox"));
    QCOMPARE(column(*screen.runs(), "status"), QStringList{"partlyUndone"});
}

void HistoryScreenTest::openTidyLeavesTheSearchForTheRun() {
    World w;
    const std::string h = w.home();
    const std::string id =
        w.run("Downloads", {{OpKind::move, h + "/Downloads/a.pdf", h + "/Documents/a.pdf"}});
    HistoryScreen screen(*w.model);
    w.tasks.runAll();
    screen.setQuery("a.pdf");
    w.tasks.runAll();
    screen.openTidy(QString::fromStdString(id));
    w.tasks.runAll();
    // Opening a run clears the query, which brings the run list back, and selects the run in it.
    QCOMPARE(screen.query(), QString());
    QVERIFY(!screen.showsResults());
    QCOMPARE(screen.selected().toStdString(), id);
    // The key joins the run's id and the history counter, so at counter 4 it reads as the id
    // followed by “-4”.
    QCOMPARE(screen.detailKey(),
             QString::fromStdString(id) + "-" + QString::number(w.model->historyVersion()));
    // The key follows the counter, so a change of the journal makes a new detail.
    w.changed();
    // The expression is the same as before the change, but the counter in it is now one higher.
    // The comparison fails if the screen holds on to its earlier key.
    QCOMPARE(screen.detailKey(),
             QString::fromStdString(id) + "-" + QString::number(w.model->historyVersion()));
    // A selected run that is gone leaves the selection and shows the placeholder.
    w.store().deleteRun(id);
    w.changed();
    // The id stays selected although the run has been deleted; it is the empty key alone that
    // calls for the placeholder.
    QCOMPARE(screen.selected().toStdString(), id);
    QVERIFY(screen.detailKey().isEmpty());
}

void HistoryScreenTest::forgettingOldHistorySaysWhatTheStoreRemoved() {
    World w;
    const std::string h = w.home();
    // The same operation serves all the runs, since only their age and status matter to
    // forgetting.
    const World::Op move{OpKind::move, h + "/Downloads/a.pdf", h + "/Documents/a.pdf"};
    w.run("Old", {move}, RunStatus::done, RunTrigger::manual, 40);
    w.run("Older", {move}, RunStatus::done, RunTrigger::manual, 50);
    w.run("Ancient", {move}, RunStatus::done, RunTrigger::manual, 400);
    w.run("Stuck", {move}, RunStatus::running, RunTrigger::manual, 400); // never forgotten
    const std::string recent = w.run("Recent", {move});
    HistoryScreen screen(*w.model);
    w.tasks.runAll();
    QCOMPARE(screen.runs()->count(), 5);
    QCOMPARE(screen.forgetTitle(365), QStringLiteral("Older Than 365 Days"));

    // Ages of 40, 50 and 400 days make the steps differ. A limit of 365 takes only “Ancient”, the
    // same limit again finds nothing, and 30 takes “Old” and “Older”. The first and last step also
    // cover the singular and the plural wording.
    const std::vector<std::pair<int, QString>> steps = {
        {365, "Forgot 1 old tidy. Files weren’t touched, but those tidies can no longer be undone."},
        {365, "Nothing that old."},
        {30, "Forgot 2 old tidies. Files weren’t touched, but those tidies can no longer be undone."},
    };
    for (const auto& [days, message] : steps) {
        // Read anew in each step, because a step that removes something raises the counter for the
        // next one.
        const int version = w.model->historyVersion();
        screen.forget(days);
        w.tasks.runAll();
        QCOMPARE(w.model->alert(), message);
        // Only a real removal changes what the rest of the app may name.
        QCOMPARE(w.model->historyVersion() > version, message != QLatin1String("Nothing that old."));
        // Clears the message so that the next step cannot pass on the text left by this one.
        w.model->setAlert({});
    }
    QCOMPARE(column(*screen.runs(), "profileName"), (QStringList{"Recent", "Stuck"}));
    // The open run is still in the list but cannot be undone, so the recent one is named.
    QCOMPARE(w.model->lastUndoableRunID().toStdString(), recent);
}

void HistoryScreenTest::theDetailShowsTheRunAndItsItemOperations() {
    World w;
    const std::string d = w.home() + "/Downloads/";
    const std::string to = w.home() + "/Documents/PDFs/";
    // One operation of each kind that matters to the detail. The trashed item is the older b.pdf
    // at the destination, journaled before the move that takes its place. The operations carry
    // different states so that each column below shows more than one value.
    const std::string id =
        w.run("Downloads",
              {{OpKind::mkdir, to, std::nullopt},
               {OpKind::move, d + "a.pdf", to + "a 2.pdf", OpState::undone, {}, {}, 1500},
               {OpKind::trash, to + "b.pdf", std::nullopt, OpState::done, "replaced"},
               {OpKind::move, d + "b.pdf", to + "b.pdf", OpState::done, {}, {}, 2500},
               {OpKind::move, d + "c.pdf", to + "c.pdf", OpState::failed, {}, "Disk full"}},
              RunStatus::partlyUndone, RunTrigger::manual);
    RunDetailScreen detail(*w.model);
    // Attached while the list is still empty, so the arrival of the rows is checked as well.
    QAbstractItemModelTester tester(detail.ops(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    detail.setRunId(QString::fromStdString(id));
    QVERIFY(!detail.loaded());
    w.tasks.runAll();
    QVERIFY(detail.loaded() && detail.exists());
    QCOMPARE(detail.profileName(), QStringLiteral("Downloads"));
    QCOMPARE(detail.status(), QStringLiteral("partlyUndone"));
    QVERIFY(detail.partlyUndone());
    // One move has already been put back, but a finished move and a trashed item remain, so there
    // is still something to undo.
    QVERIFY(detail.canUndo());
    QVERIFY(detail.detailLine().endsWith(" · Tidy · ~/Downloads"));
    // Takes the total from the store and does not add up the sizes given above, so the line is
    // compared with what the journal counts as moved.
    const std::int64_t bytes = w.store().run(id)->bytes;
    QVERIFY(bytes > 0);
    QCOMPARE(detail.bytesLine(), fmt::bytesFileStyle(bytes) + " moved");
    // Five operations were journaled and four are listed: the created folder is left out here and
    // in the columns below.
    QCOMPARE(column(*detail.ops(), "description"),
             (QStringList{"→ ~/Documents/PDFs as “a 2.pdf”", "older copy moved to the Trash to make room",
                          "→ ~/Documents/PDFs", "→ ~/Documents/PDFs"}));
    QCOMPARE(column(*detail.ops(), "stateLabel"), (QStringList{"Undone", "Done", "Done", "Failed"}));
    QCOMPARE(column(*detail.ops(), "errorText"), (QStringList{"", "", "", "Disk full"}));
    // The undone and the failed move offer nothing; the finished trash and move do. The words are
    // booleans turned into text by column().
    QCOMPARE(column(*detail.ops(), "canPutBack"), (QStringList{"false", "true", "true", "false"}));
    QCOMPARE(column(*detail.ops(), "symbol"),
             (QStringList{"arrow.right", "trash", "arrow.right", "arrow.right"}));

    // Only folders made: an empty list; nothing moved: no byte line.
    const std::string folders = w.run("Desktop", {{OpKind::mkdir, to, std::nullopt}});
    RunDetailScreen empty(*w.model);
    empty.setRunId(QString::fromStdString(folders));
    w.tasks.runAll();
    QCOMPARE(empty.ops()->count(), 0);
    QVERIFY(empty.bytesLine().isEmpty());
    // A folder that was only created gives nothing to put back, so a finished run can still have
    // no undo.
    QVERIFY(!empty.canUndo());
}

void HistoryScreenTest::forgettingFromTheDetailDropsItForThePlaceholder() {
    World w;
    const std::string h = w.home();
    const World::Op move{OpKind::move, h + "/Downloads/a.pdf", h + "/Documents/a.pdf"};
    const std::string id = w.run("Downloads", {move});
    const std::string running = w.run("Busy", {move}, RunStatus::running);
    HistoryScreen screen(*w.model);
    w.tasks.runAll();
    // The same steps run twice: a finished run is forgotten, while one that is still running has
    // to survive the request.
    for (const auto& [run, stays] : {std::pair{id, false}, std::pair{running, true}}) {
        screen.setSelected(QString::fromStdString(run));
        w.tasks.runAll();
        QVERIFY(!screen.detailKey().isEmpty());
        RunDetailScreen detail(*w.model);
        detail.setRunId(QString::fromStdString(run));
        w.tasks.runAll();
        const int version = w.model->historyVersion();
        detail.forget();
        // The first pass carries out the forgetting, the second the reads that follow from it.
        w.tasks.runAll();
        w.tasks.runAll();
        // The counter rises by exactly one in both cases, even when the running run was kept.
        // Forgetting by age differs: there a request that removes nothing leaves the counter
        // alone.
        QCOMPARE(w.model->historyVersion(), version + 1);
        QCOMPARE(screen.detailKey().isEmpty(), !stays);
        QCOMPARE(w.store().run(run).has_value(), stays);
    }
}

void HistoryScreenTest::aNewDetailReadsOperationsThatChangedMeanwhile() {
    World w;
    const std::string run = w.tidy("Inbox", {"Invoice.pdf", "Photo.jpg"});
    RunDetailScreen before(*w.model);
    before.setRunId(QString::fromStdString(run));
    w.tasks.runAll();
    QCOMPARE(before.ops()->count(), 2);
    // The row is looked up by name, so the test does not assume which of the two files the engine
    // handled first.
    const int row = column(*before.ops(), "name").indexOf("Photo.jpg");
    before.putBack(before.ops()->index(row).data(RunOpsModel::ItemRole).toString());
    w.tasks.runAll();
    w.tasks.runAll();
    QVERIFY(QFile::exists(QDir::homePath() + "/Inbox/Photo.jpg"));
    // A fresh screen is built for the same run, as happens when the detail key changes with the
    // history counter. It must show the new state and not what the first screen had read.
    RunDetailScreen after(*w.model);
    after.setRunId(QString::fromStdString(run));
    w.tasks.runAll();
    QCOMPARE(after.status(), QStringLiteral("partlyUndone"));
    // Uses the row found in the first screen, so this also relies on the order of operations
    // staying the same after one is put back.
    QCOMPARE(column(*after.ops(), "stateLabel")[row], QStringLiteral("Undone"));
    QVERIFY(!after.ops()->index(row).data(RunOpsModel::CanPutBackRole).toBool());
    // Only the invoice is left to put back. Once it is home too, no finished operation remains and
    // the run changes from partly undone to undone.
    after.putBackRest();
    w.tasks.runAll();
    w.tasks.runAll();
    QVERIFY(QFile::exists(QDir::homePath() + "/Inbox/Invoice.pdf"));
    QCOMPARE(w.store().run(run)->status, RunStatus::undone);
}

// Unlike the guiless main, this one creates a GUI or widgets application when the test is built
// with those Qt modules.
QTEST_MAIN(HistoryScreenTest)
#include "HistoryScreenTest.moc"
