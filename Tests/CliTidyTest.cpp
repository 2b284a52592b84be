/*
 * Runs the command-line binary as a separate process and checks its exit status, its output
 * streams, the files on disk and the journal that a Store reads back. Most tests call prepare,
 * which stores a setup for the Downloads folder and fills it, then start the binary through pipes,
 * on a terminal, or through a shell that sends its output to /dev/full. Status 0 means the command
 * ended well, 1 that it was refused or could not finish, and 2 that some items failed. Test and
 * binary meet in the folders and in the database, so what a test wants the binary to see must be
 * on disk before the call.
 */
#include "CliFixture.h"

#include "ChildProcess.h"
#include "engine/Scanner.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// The whole of standard error when the folder is already claimed. It is compared for equality, so
// the newline at the end is part of the check.
const std::string kBusy = "This folder is being tidied or put back right now (in the app or from the command "
                          "line). Try again when that has "
                          "finished.\n";

// Splits at each newline and drops it. Blank lines stay as empty strings, so tests can check the
// gaps between sections, while a newline at the very end adds no extra element: "\na\n" gives ""
// and "a". A last piece without a newline is kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

/// Keeps every write out of a folder for the scope, as root too (the immutable flag),
/// so that each move into it fails.
class Unwritable {
  public:
    // Permission bits do not stop root, so mode 0555 serves for other users and root needs the
    // immutable flag, which some file systems do not support. If either way fails, m_ok stays
    // false and the folder is as it was.
    explicit Unwritable(std::string folder) : m_folder(std::move(folder)) {
        if (geteuid() != 0) {
            m_ok = chmod(m_folder.c_str(), 0555) == 0;
            return;
        }
        const int fd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // SETFLAGS replaces the whole set of flags, so the bit is added to those just read;
            // writing it alone would clear the others.
            flags |= FS_IMMUTABLE_FL;
            m_ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) close(fd);
    }
    // Must run before anything deletes the tree, because even root cannot empty or remove an
    // immutable folder. Being a destructor, it also runs when an assertion or a skip leaves the
    // test early.
    ~Unwritable() {
        if (!m_ok) return;
        if (geteuid() != 0) {
            // Sets 0755 whatever the mode was before, which suits folders that the test made
            // itself.
            chmod(m_folder.c_str(), 0755);
            return;
        }
        const int fd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Clears this one bit and keeps the folder's other flags.
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0) close(fd);
    }
    // Ask right after construction and skip the test on false; with the folder still writable, the
    // moves would succeed and the expected failures would not appear.
    bool ok() const { return m_ok; }

  private:
    std::string m_folder;
    bool m_ok = false;
};

class CliTidyTest : public CliFixture {
  protected:
    std::string downloads() const { return inHome("Downloads"); }

    /// A stored "Downloads" setup with these files in its folder.
    void prepare(const std::vector<std::string>& files) {
        storeSetup(downloads(), "Downloads");
        // Made even when there are no files, so prepare({}) leaves an empty folder and not a
        // missing one.
        makeDirs(downloads());
        // The content carries the file's name, so a test can tell later which original it has in
        // hand, even under a new name.
        for (const auto& f : files)
            writeFile(downloads() + "/" + f, "content of " + f);
    }

    // Needs at least one recorded run, as front() on an empty list is undefined. The Store is
    // opened anew on each call and so sees what the binary has just written.
    std::string lastRunID() const { return Store(data()).runs(1).front().id; }

    /// The binary with its standard output on a device that takes no bytes.
    ProcessResult cliIntoFullDevice(const std::vector<std::string>& args) const {
        // After -c and its script, sh takes the next word as $0, so "sh" fills that place and the
        // binary's path becomes $1. "$@" passes the path and the arguments on without splitting
        // them at spaces. Because exec replaces the shell, the status and standard error are the
        // binary's own.
        std::vector<std::string> shellArgs{"-c", "exec \"$@\" >/dev/full", "sh", cliPath()};
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        return runProcess("/bin/sh", shellArgs, environment());
    }
};

} // namespace

// Both groups are larger than their limit: 250 pictures against 200 leave 50 for the "more" line,
// and of the 60 ignored files 50 are printed. The headings still give the full numbers.
TEST_F(CliTidyTest, APlanPrintsAtMost200ItemsPerGroupAnd50LeftAlone) {
    std::vector<std::string> files;
    for (int i = 0; i < 250; ++i)
        files.push_back("photo " + std::to_string(i) + ".jpg");
    for (int i = 0; i < 60; ++i)
        files.push_back("skip-" + std::to_string(i) + ".pdf");
    prepare(files);
    {
        // The block closes this store before the binary opens the same data folder.
        Store store(data());
        store.setIgnoreList(IgnoreList({"skip-*"}));
    }
    const auto r = cli({"preview", "Downloads"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], "Images (250)");
    // Counts lines by their prefix, so the order of the photos does not matter. The loop stops at
    // the first other line; with 200 printed, i is 202 and points at the "more" line.
    size_t i = 2;
    while (i < out.size() && out[i].rfind("  photo ", 0) == 0)
        ++i;
    EXPECT_EQ(i - 2, 200u);
    // Guards the reads at i to i + 2 and makes sure that at least one line follows the heading.
    ASSERT_LT(i + 3, out.size());
    EXPECT_EQ(out[i], "  \u2026 and 50 more");
    EXPECT_EQ(out[i + 1], "");
    EXPECT_EQ(out[i + 2], "Left alone (60)");
    size_t skipped = 0;
    for (size_t k = i + 3; k < out.size() && out[k].rfind("  skip-", 0) == 0; ++k, ++skipped)
        EXPECT_NE(out[k].find(".pdf: On your ignore list"), std::string::npos) << out[k];
    EXPECT_EQ(skipped, 50u);
    // The total counts all included items, also the 50 that were not printed.
    EXPECT_EQ(out.back(), "250 to tidy");
    EXPECT_EQ(out[out.size() - 2], "");
}

TEST_F(CliTidyTest, APlanOfOnlyIncludedItemsPrintsItsGroupsAndTheToTidyCount) {
    prepare({"a.jpg"});
    const auto out = lines(cli({"preview", "Downloads"}).out);
    // With nothing left alone that section is missing altogether, which leaves five lines: blank,
    // heading, item, blank and count.
    ASSERT_EQ(out.size(), 5u) << ::testing::PrintToString(out);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], "Images (1)");
    // Tests the start of the line; what may follow the destination is left open.
    EXPECT_EQ(out[2].rfind("  a.jpg  \u2192 Images/", 0), 0u) << out[2];
    EXPECT_EQ(out[3], "");
    EXPECT_EQ(out[4], "1 to tidy");
}

TEST_F(CliTidyTest, NamesCannotRewriteTheTerminal) {
    // The third name is split into two literals because a \x escape takes in all hex digits that
    // follow, so "\x9b1A" in one piece would be read as a single number.
    prepare({"evil\x1b[2J.jpg", "two\nlines.jpg",
             "csi\xc2\x9b"
             "1A.jpg",
             "rlo\u202egpj.pdf", "zero\u200bwidth.pdf"});
    const auto r = cli({"preview", "Downloads"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The raw characters must be gone and their escaped forms present. Without the second half, a
    // program that silently dropped them would pass.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(r.out.find("\u202e"), std::string::npos);
    EXPECT_EQ(r.out.find("\u200b"), std::string::npos);
    EXPECT_NE(r.out.find("  evil\\x1b[2J.jpg  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  two\\x0alines.jpg  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  csi\\x9b1A.jpg  "), std::string::npos) << r.out;
    // What looks like a picture is shown as the PDF it is, and goes with the PDFs.
    EXPECT_NE(r.out.find("  rlo\\u202egpj.pdf  \u2192 PDFs/"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  zero\\u200bwidth.pdf  "), std::string::npos) << r.out;
}

TEST_F(CliTidyTest, AFolderWhosePathIsNotUtf8IsRefusedWithOneSentence) {
    prepare({});
    // The byte 0xff occurs nowhere in valid UTF-8.
    const std::string bad = inHome("Down\xffloads");
    // Relies on writeFile making the missing parent folder. The folder then exists and has a file
    // in it, so the refusal is about its name.
    writeFile(bad + "/report.pdf", "x");
    const auto r = cli({"preview", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(Scanner::kBadFolderPathMessage) + "\n");
}

// Each write to /dev/full fails with ENOSPC, and the system's text for that error ends the
// expected message.
TEST_F(CliTidyTest, OutputThatCannotBeWrittenFailsAndATidyKeepsItsWayBack) {
    prepare({"a.pdf", "b.jpg"});
    const std::string lost = "Couldn\u2019t write to standard output: No space left on device.\n";
    // The empty list runs the binary without arguments, which prints the usage. None of these
    // commands moves a file, so they can share one folder.
    const std::vector<std::vector<std::string>> commands = {
        {}, {"list"}, {"history"}, {"where", "a.pdf"}, {"preview", "Downloads"}};
    for (const auto& args : commands) {
        const auto r = cliIntoFullDevice(args);
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err, lost) << ::testing::PrintToString(args);
    }

    const auto before = tree(downloads());
    const auto tidy = cliIntoFullDevice({"tidy", "Downloads", "--yes"});
    EXPECT_EQ(tidy.status, 1);
    // The files have moved by the time the summary fails to print, so the undo hint goes to
    // standard error after the write error.
    EXPECT_EQ(tidy.err, lost + "Undo with: sorvane-files undo " + lastRunID() + "\n");
    EXPECT_FALSE(exists(downloads() + "/a.pdf")) << "the tidy itself ran";
    const auto undo = cli({"undo", lastRunID()});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(tree(downloads()), before);
}

TEST_F(CliTidyTest, NothingToTidyEndsWellWithoutAsking) {
    prepare({});
    // Neither a terminal nor --yes is given, which is refused when there is something to tidy.
    // Status 0 therefore shows that an empty plan ends before the question.
    const auto r = cli({"tidy", "Downloads"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\n0 to tidy\nNothing to tidy.\n");
    EXPECT_TRUE(Store(data()).runs(5).empty());
}

TEST_F(CliTidyTest, WithoutATerminalATidyMustBeToldYes) {
    prepare({"a.pdf"});
    // A "y" is waiting on standard input, but without a terminal it must not count as consent.
    const auto r = cli({"tidy", "Downloads"}, "y\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\n1 to tidy\n"), std::string::npos) << "the plan is printed first";
    EXPECT_EQ(r.err, "Add --yes to tidy without being asked.\n");
    EXPECT_TRUE(exists(downloads() + "/a.pdf"));
    EXPECT_TRUE(Store(data()).runs(5).empty());
}

TEST_F(CliTidyTest, ThePromptAcceptsOnlyYesAndIsShownBeforeTheReplyIsRead) {
    struct Case {
        std::string typed;
        bool proceeds;
    };
    // y and yes pass in small or capital letters. The reply is not trimmed, so a space before or
    // after the y means no, as does an empty line. "\x04" is the end-of-file key of a terminal,
    // which gives no reply at all.
    const Case cases[] = {
        {"y\n", true},   {"Y\n", true},   {"yes\n", true}, {"YES\n", true}, {"\n", false},
        {"no\n", false}, {" y\n", false}, {"y \n", false}, {"\x04", false}, {"yess\n", false},
    };
    prepare({});
    // Each round writes both files again, so the prompt counts 2 items whichever way the round
    // before went.
    for (const Case& c : cases) {
        writeFile(downloads() + "/a.pdf", "a");
        writeFile(downloads() + "/b.pdf", "b");
        const auto r = cliOnTerminal({"tidy", "Downloads"}, c.typed, {}, "? [y/N] ");
        const std::string what = ::testing::PrintToString(c.typed);
        ASSERT_NE(r.status, -1) << "the prompt never showed before the reply was read, for " << what;
        EXPECT_NE(r.terminal.find("\n2 to tidy\n\nTidy 2 items? [y/N] "), std::string::npos) << r.terminal;
        if (c.proceeds) {
            EXPECT_EQ(r.status, 0) << what;
            EXPECT_NE(r.terminal.find("Undo with: sorvane-files undo "), std::string::npos) << what;
            EXPECT_FALSE(exists(downloads() + "/a.pdf")) << what;
            // An accepted round has moved the files into subfolders; clearing them gives the next
            // round the same start. After a refusal the files are still in place.
            removeTree(downloads());
            makeDirs(downloads());
        } else {
            // Saying no is a normal end and no failure.
            EXPECT_EQ(r.status, 0) << what;
            EXPECT_NE(r.terminal.find("Nothing changed.\n"), std::string::npos) << what << r.terminal;
            EXPECT_TRUE(exists(downloads() + "/a.pdf")) << what;
        }
    }
    // The last case was a refusal, so a.pdf and b.pdf are still here and must go before the prompt
    // can speak of one item.
    writeFile(downloads() + "/c.pdf", "c");
    removeTree(downloads() + "/a.pdf");
    removeTree(downloads() + "/b.pdf");
    const auto one = cliOnTerminal({"tidy", "Downloads"}, "n\n", {}, "? [y/N] ");
    EXPECT_NE(one.terminal.find("Tidy 1 item? [y/N] "), std::string::npos) << one.terminal;
}

TEST_F(CliTidyTest, ProgressAndItsEraseGoOnlyToATerminal) {
    prepare({"a.pdf", "b.jpg"});
    // Standard error is a pipe in this run and must stay empty. In the second run it is the
    // terminal, and standard output is the pipe.
    const auto piped = cliOnTerminal({"tidy", "Downloads", "--yes"}, "", {true, true, false});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");

    // The first run has moved the other two files, so without a new one the second would have
    // nothing to tidy.
    writeFile(downloads() + "/c.pdf", "c");
    const auto onTerminal = cliOnTerminal({"tidy", "Downloads", "--yes"}, "", {true, false, true});
    EXPECT_EQ(onTerminal.status, 0);
    // Carriage return, then ESC [ K, which clears to the end of the line: this wipes the progress
    // text.
    EXPECT_NE(onTerminal.terminal.find("\r\x1b[K"), std::string::npos);
    EXPECT_EQ(onTerminal.out.find('\r'), std::string::npos) << "progress stays off standard output";
}

TEST_F(CliTidyTest, TidyYesThenUndoLastRestoresTheTreeExactly) {
    prepare({"a.pdf", "b.jpg", "c.txt", "d.zip", "notes.md", "song.mp3"});
    // Lies in a subfolder and is not part of the tidy, so the undo below speaks of 6 items and not
    // 7.
    writeFile(downloads() + "/Keep/inner.txt", "inner");
    // Holds names with their content, so a file put back under the right name with the wrong
    // content would be noticed.
    const auto before = tree(downloads());

    const auto tidy = cli({"tidy", "Downloads", "--yes"});
    ASSERT_EQ(tidy.status, 0) << tidy.err;
    const auto out = lines(tidy.out);
    ASSERT_EQ(out.size(), 2u) << "no plan with --yes, only the summary and the undo hint: " << tidy.out;
    EXPECT_EQ(out[0], Store(data()).runs(1).front().summary());
    EXPECT_EQ(out[1], "Undo with: sorvane-files undo " + lastRunID());
    // Without this check a tidy that moved nothing would pass the final comparison as well.
    EXPECT_NE(tree(downloads()), before);

    const auto undo = cli({"undo", "last"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out, "Put all 6 items back where they were.\n");
    EXPECT_EQ(tree(downloads()), before);
}

// 25 files fail against a limit of 20 lines, so five failures go without a line of their own.
TEST_F(CliTidyTest, FailedItemsPrintAtMost20LinesAndEndWithStatus2) {
    std::vector<std::string> files;
    for (int i = 0; i < 25; ++i)
        files.push_back("doc " + std::to_string(i) + ".pdf");
    prepare(files);
    // The folder is made first and locked afterwards, so it is the move into it that fails and not
    // its creation.
    makeDirs(downloads() + "/PDFs");
    Unwritable locked(downloads() + "/PDFs");
    if (!locked.ok()) GTEST_SKIP() << "this file system cannot keep root out of a folder";

    const auto r = cli({"tidy", "Downloads", "--yes"});
    EXPECT_EQ(r.status, 2) << r.err;
    const auto out = lines(r.out);
    size_t errorLines = 0;
    for (const auto& line : out)
        if (line.rfind("  \u2717 ~/Downloads/doc ", 0) == 0) ++errorLines;
    EXPECT_EQ(errorLines, 20u) << r.out;
    EXPECT_EQ(out.back(), "Undo with: sorvane-files undo " + lastRunID()) << "even when nothing moved";
    EXPECT_TRUE(exists(downloads() + "/doc 0.pdf"));
}

TEST_F(CliTidyTest, AnUndoThatMeetsTakenNamesHintsAtRenameOnce) {
    prepare({"a.pdf", "b.pdf", "c.jpg"});
    ASSERT_EQ(cli({"tidy", "Downloads", "--yes"}).status, 0);
    const std::string runID = lastRunID();
    // Written after the tidy, these take the very names that the undo needs. The place of c.jpg
    // stays free.
    writeFile(downloads() + "/a.pdf", "a newer a");
    writeFile(downloads() + "/b.pdf", "a newer b");

    // Puts back what it can and reports the rest. The run stays open to a second undo, which then
    // has two files left to restore.
    const auto plain = cli({"undo", runID});
    EXPECT_EQ(plain.status, 2);
    const auto out = lines(plain.out);
    size_t problems = 0, hints = 0;
    for (const auto& line : out) {
        if (line.rfind("  \u2717 ~/Downloads/", 0) == 0) {
            ++problems;
            EXPECT_NE(line.find("already in the original folder"), std::string::npos) << line;
        }
        // Two items share the same problem, but the hint must appear once for the run and not once
        // per item.
        if (line == "Run again with --rename to put those back with new names.") ++hints;
    }
    EXPECT_EQ(problems, 2u) << plain.out;
    EXPECT_EQ(hints, 1u) << plain.out;
    EXPECT_EQ(readFile(downloads() + "/a.pdf"), "a newer a");
    EXPECT_TRUE(exists(downloads() + "/c.jpg"));

    const auto renamed = cli({"undo", runID, "--rename"});
    EXPECT_EQ(renamed.status, 0) << renamed.out;
    EXPECT_EQ(renamed.out.find("--rename"), std::string::npos);
    // The text written by prepare shows that the older file got the new name and the newer one
    // kept its own.
    EXPECT_EQ(readFile(downloads() + "/a (restored).pdf"), "content of a.pdf");
    EXPECT_EQ(readFile(downloads() + "/b (restored).pdf"), "content of b.pdf");
}

TEST_F(CliTidyTest, AnUndoThatCouldNotBeRecordedFails) {
    prepare({"a.pdf"});
    ASSERT_EQ(cli({"tidy", "Downloads", "--yes"}).status, 0);
    {
        Store store(data());
        // The trigger is stored in the database file, so it also binds the connection that the
        // binary opens later. It aborts the update that sets the run to 'undoing'.
        store.db().exec(
            "CREATE TRIGGER refuse_undo BEFORE UPDATE OF status ON runs WHEN NEW.status = 'undoing' "
            "BEGIN SELECT RAISE(ABORT, 'the journal is read-only'); END;");
    }
    const auto r = cli({"undo", "last"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("couldn\u2019t save the undo record"), std::string::npos) << r.err;
    // An undo that cannot be recorded must not put the file back.
    EXPECT_FALSE(exists(downloads() + "/a.pdf"));
}

TEST_F(CliTidyTest, TidyAndUndoAreBusyWhileAnotherProcessHoldsTheFolder) {
    prepare({"a.pdf"});
    // Comes before the claim, so that the undo below has a run it could work on.
    ASSERT_EQ(cli({"tidy", "Downloads", "--yes"}).status, 0);
    writeFile(downloads() + "/b.pdf", "b");
    // Reading the helper's "claimed" line makes the test wait until the folder is held. The object
    // lives to the end of the test, and so covers both commands.
    ChildProcess other(helperPath("ClaimHolder"), {"claim", data(), downloads()}, environment());
    ASSERT_EQ(other.readLine(), "claimed");

    const auto tidy = cli({"tidy", "Downloads", "--yes"});
    EXPECT_EQ(tidy.status, 1);
    EXPECT_EQ(tidy.err, kBusy);
    const auto undo = cli({"undo", "last"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_EQ(undo.err, kBusy);
    // The one run is the first tidy; the refused one has left no record.
    EXPECT_EQ(Store(data()).runs(5).size(), 1u);
    EXPECT_TRUE(exists(downloads() + "/b.pdf"));
}

TEST_F(CliTidyTest, TheDataFolderAndEverythingInItAreNeverTidied) {
    // Swaps the value in place, so it depends on environment() already having an entry with this
    // name; otherwise the list comes back unchanged.
    auto withData = [&](const std::string& folder) {
        std::vector<std::string> env = environment();
        for (auto& e : env)
            if (e.rfind("SORVANE_FILES_DATA=", 0) == 0) e = "SORVANE_FILES_DATA=" + folder;
        return env;
    };
    auto setup = [&](const std::string& folder, const std::string& dataFolder, bool subfolders) {
        Store store(dataFolder);
        Profile p = BuiltInRules::recommendedProfile(folder);
        p.name = path::lastComponent(folder);
        // The test's files are seconds old, and with a longer span they could be left alone as
        // recent.
        p.options.leaveRecentDays = 0;
        p.options.includeSubfolders = subfolders;
        store.save(p);
    };
    // Leaves out the content, because the database files are in this same folder and may be
    // written to even by a run that is refused.
    auto names = [&](const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& [name, content] : tree(folder))
            out.push_back(name);
        return out;
    };

    // The data folder is the folder being tidied: refused before anything is listed.
    makeDirs(downloads());
    writeFile(downloads() + "/a.pdf", "a");
    setup(downloads(), downloads(), false);
    // Made beforehand, so a locks folder that appears during the run does not count as a change.
    makeDirs(downloads() + "/locks");
    const auto before = names(downloads());
    const auto refused = runProcess(cliPath(), {"tidy", "Downloads", "--yes"}, withData(downloads()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "This is Sorvane File\u2019s data folder: it holds the undo records of every tidy. "
              "Choose another folder.\n");
    EXPECT_EQ(names(downloads()), before);

    // The data folder lies inside it: everything else is tidied, the data folder is not entered.
    const std::string desktop = inHome("Desktop"), inner = desktop + "/data";
    writeFile(desktop + "/b.pdf", "b");
    // Subfolders are included here, so nothing but the protection keeps the walk out of the data
    // folder.
    setup(desktop, inner, true);
    const auto preview = runProcess(cliPath(), {"preview", "Desktop"}, withData(inner));
    EXPECT_NE(
        preview.out.find("  data: Protected: It is Sorvane File\u2019s data folder, which holds the undo "
                         "records of every tidy.\n"),
        std::string::npos)
        << preview.out;
    EXPECT_EQ(preview.out.find("sorvane-files.sqlite"), std::string::npos) << preview.out;
    const auto tidy = runProcess(cliPath(), {"tidy", "Desktop", "--yes"}, withData(inner));
    EXPECT_EQ(tidy.status, 0) << tidy.err;
    EXPECT_FALSE(exists(desktop + "/b.pdf"));
    EXPECT_TRUE(exists(inner + "/sorvane-files.sqlite"));
    const auto undo = runProcess(cliPath(), {"undo", "last"}, withData(inner));
    EXPECT_EQ(undo.out, "Put 1 item back where it was.\n") << "every undo record is still there";
    EXPECT_TRUE(exists(desktop + "/b.pdf"));
}

TEST_F(CliTidyTest, AFolderThatCannotBeMadeSaysWhyAndItemsAreCountedNotFolders) {
    prepare({"a.pdf", "b.pdf", "c.jpg"});
    {
        // Locks the source folder itself, so that PDFs and Images cannot be made. Three items then
        // fail over two folders, and the summary must say 3.
        Unwritable locked(downloads());
        if (!locked.ok()) GTEST_SKIP() << "this file system cannot keep root out of a folder";
        const auto r = cli({"tidy", "Downloads", "--yes"});
        EXPECT_EQ(r.status, 2) << r.err;
        const auto out = lines(r.out);
        // The summary, one line for each of the three files, and the undo hint.
        ASSERT_EQ(out.size(), 5u) << r.out;
        EXPECT_EQ(out[0], "No changes in Downloads. 3 couldn\u2019t be moved.")
            << "not 3 items and 2 folders";
        const std::string notAllowed =
            ": Sorvane File isn\u2019t allowed to write in \u201cDownloads\u201d. Check its permissions.";
        EXPECT_EQ(out[1], "  \u2717 ~/Downloads/a.pdf: The folder \u201cPDFs\u201d couldn\u2019t be made" +
                              notAllowed);
        EXPECT_EQ(out[3], "  \u2717 ~/Downloads/c.jpg: The folder \u201cImages\u201d couldn\u2019t be made" +
                              notAllowed);
    }

    // A destination on a read-only disk says so.
    const std::string sorted = inHome("Sorted");
    makeDirs(sorted);
    // Binding the folder onto itself turns it into a mount point of its own, which can be made
    // read-only without touching the rest of the disk.
    if (::mount(sorted.c_str(), sorted.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "this process may not mount folders";
    // Declared as soon as the mount exists, so that it is taken down even if the assertion below
    // ends the test.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{sorted};
    // Linux ignores the read-only flag on the first bind, so a second call has to set it.
    ASSERT_EQ(::mount(nullptr, sorted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    {
        Store store(data());
        Profile p = store.profiles().front();
        p.destinationPath = sorted;
        store.save(p);
    }
    // Uses the three files again: nothing could be moved in the first part, and Downloads is
    // writable once more.
    const auto r = cli({"tidy", "Downloads", "--yes"});
    EXPECT_NE(
        r.out.find(
            "  \u2717 ~/Downloads/a.pdf: The folder \u201cPDFs\u201d couldn\u2019t be made: the disk is "
            "read-only.\n"),
        std::string::npos)
        << r.out;
}
