// The app starting on a data folder that is not as it should be: each start-up error names
// what is at fault, says what is wrong in words and what to do; the welcome guide stays
// shut over it; and a journal damaged while the app runs is said, not read as empty.

#ifndef Q_MOC_RUN // moc cannot read the C++20 standard headers these bring in
#include "model/StartupCheck.h"
#include "TempModel.h"
#include "facade/Sorvane.h"
#include "journal/SQLite.h"
#include "journal/Store.h"
#include "model/BuiltInRules.h"
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "../support/UserNamespace.h"

#include <random>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace sorv;
using namespace sorv::app;

namespace {

// Uses the store's own file name, so the tests damage the very file the app opens.
std::string journalOf(const QString& data) {
    return (data + "/" + Store::kDatabaseName).toStdString();
}

// A journal with a setup, a tidy and its operations, closed (its log folded into the file).
void fillJournal(const QString& data, const QString& folder) {
    QDir().mkpath(folder);
    QFile f(folder + "/report.pdf");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The engine is local to this function, so the journal is closed by the time a caller damages
    // it.
    Sorvane engine(data.toStdString());
    Profile p = BuiltInRules::recommendedProfile(folder.toStdString());
    // The file is only moments old. A setup that leaves recent files alone would skip it, and the
    // tidy would record no operation.
    p.options.leaveRecentDays = 0;
    engine.store().save(p);
    const auto result = engine.tidyNow(p, RunTrigger::manual);
    // One file touched means that the run and its operation were recorded, so each table damaged
    // later has something in it.
    QVERIFY(result.outcome && result.outcome->run.touched() == 1);
}

// Writes 4 KB of random bytes over the first page of the table.
void damageTable(const std::string& journal, const char* table) {
    std::int64_t page = 0, size = 0;
    {
        // This connection lives only in the inner block, so it is closed before the file is
        // overwritten beneath it.
        SQLite db(journal);
        page = db.query("SELECT rootpage FROM sqlite_master WHERE name=?", {std::string(table)})
                   .at(0)
                   .integer("rootpage");
        size = db.query("PRAGMA page_size").at(0).integer("page_size");
    }
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray noise(4096, 0);
    for (char& c : noise)
        c = char(random());
    QFile f(QString::fromStdString(journal));
    QVERIFY(f.open(QIODevice::ReadWrite));
    // SQLite counts pages from 1, so page 5 of 4,096-byte pages starts at 4 × 4,096 = 16,384. The
    // page size is read from the file because this offset depends on it.
    QVERIFY(f.seek((page - 1) * size));
    QCOMPARE(f.write(noise), qint64(noise.size()));
}

// Opening for writing alone cuts the file to nothing first, so empty bytes leave a file of length
// zero.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs `body` in a child process without the administrator's right to pass over
// permissions (as the user nobody when the test runs as root).
std::string withoutPrivileges(const std::function<std::string()>& body) {
    // The child has its own copy of memory after the fork, so its answer has to come back through
    // a pipe. The callers take an empty answer to mean that each check held.
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string text = "could not become another user";
        // The group changes before the user, because after setuid() the process no longer has the
        // right to call setgid(). A test not run as root skips both and goes straight to `body`.
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) text = body();
        // The child then leaves by _exit(), so the test's own cleanup, such as removing temporary
        // folders, happens only in the parent.
        [[maybe_unused]] auto n = ::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buf[256];
    // The end of the text is seen only when no write end is open any more, which is why the parent
    // closed its own first. Reading comes before waitpid(), because a child with a text too long
    // for the pipe would block while the parent waited for it.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

} // namespace

// Tests the start at two levels. TempModel::relaunch() starts a whole model on a prepared data
// folder and shows what the user would see; startup::openEngine() is called directly where a disk
// or a permission is at fault, and gives back either an engine or an error text.
class StartupCheckTest : public QObject {
    Q_OBJECT
  private slots:
    // `damage` is one of four named ways to spoil the folder, and anything else is taken as the
    // name of a table to damage. `says` is the start of the message, with %data and %journal
    // replaced by the test's own paths, so a row may stop partway, as those ending in "It was left
    // as it is;" do.
    void aDataFolderNotAsItShouldBeStopsTheStartAndSaysWhatToDo_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");
        QTest::newRow("a file where the data folder goes")
            << "file for folder"
            << "Sorvane File keeps its data in “%data”, but “%data” is a file, not a folder. Move the file "
               "away, then open Sorvane File again.";
        QTest::newRow("a folder where the journal goes")
            << "folder for journal"
            << "Sorvane File keeps its journal of tidies in “%journal”, but that is a folder. Move the "
               "folder "
               "away, then open Sorvane File again.";
        QTest::newRow("another kind of file")
            << "not a database"
            << "“%journal” isn’t a journal Sorvane File can read: it is damaged or another kind of file. It "
               "was left as it is; move it away to start a new journal (the tidies it recorded can’t be "
               "undone then).";
        // SQLite itself opens a file of length zero as a new, empty database without complaint, so
        // the start has to notice this case for itself.
        QTest::newRow("an empty journal") << "empty"
                                          << "The journal of tidies, “%journal”, is empty: it is damaged or "
                                             "was cut short. It was left as it is;";
        // Damage in a table shows only when its pages are read, so the start has to look into all
        // three and not just the setups.
        for (const char* table : {"profiles", "runs", "ops"})
            QTest::newRow(table) << table
                                 << "The journal of tidies, “%journal”, is damaged (database disk image is "
                                    "malformed), so past tidies can’t be read. It was left as it is;";
    }

    void aDataFolderNotAsItShouldBeStopsTheStartAndSaysWhatToDo() {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        // The first world has no engine, so nothing of its own holds the journal while it is
        // filled and spoilt.
        app::test::TempModel t(app::test::TempModel::Engine::none);
        const QString data = t.dir.path() + "/data";
        fillJournal(data, t.dir.path() + "/Inbox");
        const QString journal = QString::fromStdString(journalOf(data));
        if (damage == "file for folder") {
            // The folder has to go before a file can take its name.
            QVERIFY(QDir(data).removeRecursively());
            writeFile(data, "x");
        } else if (damage == "folder for journal") {
            QVERIFY(QFile::remove(journal));
            QVERIFY(QDir().mkpath(journal));
        } else if (damage == "not a database") {
            // Without the header that SQLite expects at the start, this is no database at all,
            // which calls for other words than a damaged one.
            writeFile(journal, QByteArray(8192, 'z'));
        } else if (damage == "empty") {
            writeFile(journal, {});
        } else {
            damageTable(journal.toStdString(), damage.toUtf8().constData());
        }
        // Starts a second model on the same folder, so it meets the data as it now stands.
        const auto model = t.relaunch();
        QVERIFY(!model->hasEngine());
        const QString expected = QString(says).replace("%data", data).replace("%journal", journal);
        QVERIFY2(model->startupError().startsWith(expected), qPrintable(model->startupError()));
        QVERIFY2(!model->showOnboarding(), "the welcome guide does not open over the error");
        // This holds even when only `runs` or `ops` is damaged and the setups could be read: one
        // bad table stops the whole start.
        QVERIFY(model->profiles().empty());
    }

    // The same journal left undamaged. It shows that the errors above come from the damage and not
    // from the way fillJournal() builds the file.
    void aSoundJournalStartsWithoutAnError() {
        app::test::TempModel t(app::test::TempModel::Engine::none);
        fillJournal(t.dir.path() + "/data", t.dir.path() + "/Inbox");
        const auto model = t.relaunch();
        QVERIFY(model->hasEngine());
        QCOMPARE(model->startupError(), QString());
        QCOMPARE(model->profiles().size(), size_t(1));
    }

    void aDiskThatTakesNoWritesIsNamed() {
        // Mounting takes rights an ordinary user lacks, so the body runs in a user and mount
        // namespace of its own. It reports by text, and an empty one means that each check held.
        auto result = sorv::test::inOwnUserNamespace(
            1000, 128,
            [&]() -> std::string {
                QTemporaryDir full, readOnly;
                const QByteArray fullDisk = full.path().toLocal8Bit(),
                                 readOnlyDisk = readOnly.path().toLocal8Bit();
                CHECK_OR_SAY(::mount("tmpfs", fullDisk, "tmpfs", 0, "size=1m") == 0);
                CHECK_OR_SAY(::mount("tmpfs", readOnlyDisk, "tmpfs", 0, "size=4m") == 0);
                {
                    QFile filler(full.filePath("filler"));
                    // Unbuffered, so that a full disk shows in write() itself. With a buffer,
                    // write() could report success for bytes that never reach the disk.
                    CHECK_OR_SAY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
                    // Goes on until a write fails, at which point the disk has no room left for a
                    // journal.
                    while (filler.write(QByteArray(4096, 'x')) > 0) {
                    }
                }
                const auto onFull = startup::openEngine(full.filePath("data").toStdString());
                CHECK_OR_SAY(!onFull.engine);
                CHECK_OR_SAY(onFull.error == "The disk holding “" + full.filePath("data") +
                                                 "” is full, so Sorvane File can’t write its journal of "
                                                 "tidies. Free some space on it, then open Sorvane File "
                                                 "again.");

                // A journal already there, and a disk mounted again for reading only.
                { Sorvane first(readOnly.filePath("data").toStdString()); }
                // A remount keeps the content, so the journal made just before is still there but
                // can't be written. That engine had to be closed first, because a file still open
                // for writing would make the remount fail.
                CHECK_OR_SAY(::mount(nullptr, readOnlyDisk, nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
                const auto onReadOnly = startup::openEngine(readOnly.filePath("data").toStdString());
                CHECK_OR_SAY(!onReadOnly.engine);
                CHECK_OR_SAY(onReadOnly.error.startsWith("The disk holding “" + readOnly.filePath("data") +
                                                         "” is read-only, so Sorvane File can’t keep its "
                                                         "journal of tidies there."));
                ::umount(fullDisk);
                ::umount(readOnlyDisk);
                return {};
            },
            sorv::test::Isolate::withMounts);
        // No result means that the namespace could not be had, which depends on the system and not
        // on the app, so the test is skipped rather than failed.
        if (!result) QSKIP("no user and mount namespace to mount in");
        QCOMPARE(QString::fromStdString(*result), QString());
    }

    void aFolderOrJournalWithoutPermissionIsNamed() {
        QTemporaryDir root;
        // Anyone may look in, but no one but the administrator may change the folder or the journal.
        QVERIFY(::chmod(root.path().toLocal8Bit(), 0755) == 0);
        const QString locked = root.filePath("locked"), open = root.filePath("open");
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(QDir().mkpath(open));
        // Mode 0555 lets anyone enter and list the folder but make nothing in it, so the missing
        // "data" folder can't be created.
        QVERIFY(::chmod(locked.toLocal8Bit(), 0555) == 0);
        QVERIFY(::chmod(open.toLocal8Bit(), 0777) == 0);
        { Sorvane first((open + "/data").toStdString()); }
        // The data folder is opened to all, so that the journal's own mode, 0444, is the one thing
        // in the way.
        QVERIFY(::chmod((open + "/data").toLocal8Bit(), 0777) == 0);
        QVERIFY(::chmod(journalOf(open + "/data").c_str(), 0444) == 0);
        // Root passes over these modes and would open both without an error, so the checks run in
        // the child. The paths are captured by reference, which works because the child has a copy
        // of them.
        const std::string result = withoutPrivileges([&]() -> std::string {
            const auto inLocked = startup::openEngine((locked + "/data").toStdString());
            CHECK_OR_SAY(!inLocked.engine);
            CHECK_OR_SAY(inLocked.error == "You don’t have permission to change “" + locked +
                                               "”, where Sorvane File keeps its data. Give yourself that "
                                               "permission, then open Sorvane File again.");
            const auto journal = startup::openEngine((open + "/data").toStdString());
            CHECK_OR_SAY(!journal.engine);
            CHECK_OR_SAY(journal.error.startsWith("You don’t have permission to read and change “" +
                                                  QString::fromStdString(journalOf(open + "/data")) +
                                                  "”, Sorvane File’s journal of tidies."));
            return {};
        });
        QCOMPARE(QString::fromStdString(result), QString());
    }

    // Unlike the tests above, the damage comes after a good start. reload() must then keep the
    // setups it already has and raise an alert, since an empty list would look as if they had been
    // deleted.
    void aJournalDamagedWhileRunningIsSaidNotReadAsEmpty() {
        app::test::TempModel t;
        const QString data = t.dir.path() + "/data";
        Profile p = BuiltInRules::recommendedProfile((t.dir.path() + "/Inbox").toStdString());
        QDir().mkpath(t.dir.path() + "/Inbox");
        t.model->save(p);
        QCOMPARE(t.model->profiles().size(), size_t(1));
        QVERIFY(t.model->engine()->store().checkpoint()); // the setup's row is in the file itself
        damageTable(journalOf(data), "profiles");
        // Another program writes: the app's connection reads the file afresh.
        { SQLite(journalOf(data)).run("INSERT OR REPLACE INTO settings (key, json) VALUES ('x', '1')"); }
        t.model->reload();
        QVERIFY2(t.model->alert().startsWith("Couldn’t read Sorvane File data: "),
                 qPrintable(t.model->alert()));
        QCOMPARE(t.model->profiles().size(), size_t(1)); // not read as "no setups"
        // The alert is cleared so that a second one could be seen. The same fault met again has to
        // stay quiet, or each reload would bring back a message the user has dismissed.
        t.model->setAlert({});
        t.model->reload();
        QVERIFY2(t.model->alert().isEmpty(), "said once, not at every read");
    }
};

QTEST_MAIN(StartupCheckTest)
#include "StartupCheckTest.moc"
