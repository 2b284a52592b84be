/*
 * Runs the command line through CliFixture and compares its exit status, output and error text,
 * word for word where the wording is fixed. A test first prepares what it needs: files under the
 * fixture's home, setups or runs written straight into the store, or a database damaged on
 * purpose. It then calls cli, or cliIn when the working directory matters, and checks the result
 * and sometimes what is left on disk. Stores opened here are temporaries or live in a small scope,
 * so each is closed before the next command opens the same data.
 */
#include "Cli.h"
#include "CliFixture.h"

#include <fstream>
#include <regex>
#include <sys/stat.h>

using namespace sorv;
using namespace sorv::test;

namespace {

class CliCommandTest : public CliFixture {
  protected:
    /// Journals finished runs of the folder straight into the store, newest last.
    void journalRuns(const std::string& folder, int count) const {
        Store store(data());
        // Each run is begun and finished without any ops, so it adds a line to the history but no
        // moves that could be searched or undone.
        for (int i = 0; i < count; ++i) {
            Plan plan;
            plan.profileName = "Downloads";
            plan.source = folder;
            plan.root = folder;
            const std::string id = Uuid::random().text();
            store.beginRun(id, plan, RunTrigger::cli);
            store.finishRun(id, RunStatus::done);
        }
    }

    // Counts newline characters, so a last line without one is not counted and empty output gives
    // 0.
    static size_t lineCount(const std::string& text) {
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
};

} // namespace

TEST_F(CliCommandTest, UsageOpensNoData) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{}, {"help"}, {"--help"}, {"-h"}, {"--", "help"}}) {
        const auto r = cli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, sorv::cli::usageText() + "\n");
    }
    // Checked after all the calls above, so a single one that created the folder would fail the
    // test.
    EXPECT_FALSE(exists(data())) << "the usage text needs no data folder";
}

TEST_F(CliCommandTest, WordsThatAreNotCommandsOrOptionsFail) {
    const std::string usage = sorv::cli::usageText();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The position of a word decides its error. "-x" after tidy is an unknown option, but as the
    // first word it is an unknown command, and after "--" it is a folder name. A lone "-" is a
    // folder name even without "--". The escape byte in "nowhere\x1b[2J" must come back as the
    // four visible characters \x1b, so that a mistyped name cannot control the terminal.
    const Case cases[] = {
        {{"tidy", "-x"},
         "Unknown option \u201c-x\u201d. Put -- before a folder name that starts with \u201c-\u201d.\n"},
        {{"list", "--all"},
         "Unknown option \u201c--all\u201d. Put -- before a folder name that starts with \u201c-\u201d.\n"},
        {{"-x"}, "Unknown command \u201c-x\u201d.\n\n" + usage + "\n"},
        {{"Tidy", "Downloads"}, "Unknown command \u201cTidy\u201d.\n\n" + usage + "\n"},
        {{"preview"}, "Name a folder setup or a folder path.\n\n" + usage + "\n"},
        {{"tidy", "--", "-x"},
         "No folder setup or folder called \u201c-x\u201d. Run `sorvane-files list` to see setups.\n"},
        {{"tidy", "-"},
         "No folder setup or folder called \u201c-\u201d. Run `sorvane-files list` to see setups.\n"},
        {{"preview", "nowhere\x1b[2J"},
         "No folder setup or folder called \u201cnowhere\\x1b[2J\u201d. Run `sorvane-files list` to see "
         "setups.\n"},
        {{"where"}, "Give part of the file\u2019s name.\n"},
        {{"undo"}, "Say which tidy: a run id from `sorvane-files history`, or `last`.\n"},
        {{"undo", "last"}, "No tidy \u201clast\u201d to undo.\n"},
        {{"undo", "0BADC0DE-0000-4000-8000-000000000000"},
         "No tidy \u201c0BADC0DE-0000-4000-8000-000000000000\u201d to undo.\n"},
    };
    for (const Case& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.err, c.err) << ::testing::PrintToString(c.args);
        // Errors belong on the error stream alone, so a script reading the output gets nothing
        // from a failed command.
        EXPECT_EQ(r.out, "") << ::testing::PrintToString(c.args);
    }
}

TEST_F(CliCommandTest, DataThatCannotBeOpenedFails) {
    // A regular file at the data folder's path keeps the store from creating or opening anything
    // below it.
    writeFile(data(), "a file where the data folder should be");
    const auto r = cli({"list"});
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 matches only at the very start, so this is a prefix test. The reason
    // after the colon is left open.
    EXPECT_EQ(r.err.rfind("Couldn\u2019t open Sorvane File data: ", 0), 0u) << r.err;
}

TEST_F(CliCommandTest, AnOperandNamesASetupOrItsFolderInAnySpelling) {
    const std::string downloads = inHome("Downloads");
    writeFile(downloads + "/fresh.pdf", "x"); // brand new: only the stored setup tidies it
    storeSetup(downloads, "My Downloads");
    makeDirs(inHome("Other"));
    writeFile(inHome("Other/fresh.pdf"), "x");

    // The words are the setup's name in two other letter cases, then its folder with a trailing
    // slash, with a literal tilde that no shell has expanded, and with a "." component in the
    // middle.
    for (const std::string& word : {std::string("my downloads"), std::string("MY DOWNLOADS"), downloads + "/",
                                    std::string("~/Downloads"), home() + "/./Downloads"}) {
        const auto r = cli({"preview", word});
        EXPECT_EQ(r.status, 0) << word << r.err;
        // The leading newline ties the count to the start of a line, so "11 to tidy" would not
        // pass for "1 to tidy".
        EXPECT_NE(r.out.find("\n1 to tidy"), std::string::npos) << word << "\n" << r.out;
    }
    // "Downloads" is not the setup's name, which is "My Downloads", so it can only match as a path
    // relative to the working directory.
    const auto relative = cliIn(home(), {"preview", "Downloads"});
    EXPECT_NE(relative.out.find("\n1 to tidy"), std::string::npos) << relative.out;

    // A folder without a setup gets the recommended one, which leaves brand-new items alone.
    const auto other = cli({"preview", inHome("Other")});
    EXPECT_EQ(other.status, 0);
    EXPECT_NE(other.out.find("\n0 to tidy"), std::string::npos) << other.out;
    EXPECT_TRUE(Store(data()).profiles().size() == 1) << "the made-up setup is never saved";
}

TEST_F(CliCommandTest, ASetupNameIsFoundInEitherUnicodeFormAndAnyCase) {
    // One setup stored composed, one decomposed, as names typed on other systems arrive.
    writeFile(inHome("Cafe/a.pdf"), "x");
    writeFile(inHome("Resume/b.pdf"), "x");
    storeSetup(inHome("Cafe"), "Caf\u00e9");
    storeSetup(inHome("Resume"), "Re\u0301sume\u0301");
    struct Case {
        std::string word;
        std::string file; // the file of the setup found, or empty when none is
    };
    const Case cases[] = {
        {"Caf\u00e9", "a.pdf"},
        {"cafe\u0301", "a.pdf"},
        {"CAF\u00c9", "a.pdf"},
        {"CAFE\u0301", "a.pdf"},
        {"Cafe", ""}, // accents still count
        {"r\u00e9sum\u00e9", "b.pdf"},
        {"RE\u0301SUME\u0301", "b.pdf"},
    };
    for (const Case& c : cases) {
        // The working directory matters for the word "Cafe". Run from the home folder, it would
        // name the Cafe folder there as a relative path and succeed, though no setup has that
        // unaccented name.
        const auto r = cliIn(m_dir.path(), {"preview", c.word});
        if (c.file.empty()) {
            EXPECT_EQ(r.status, 1) << c.word;
            EXPECT_NE(r.err.find("No folder setup or folder called"), std::string::npos) << c.word << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << c.word << r.err;
            // The two spaces on each side make the match a whole column, so a longer file name
            // ending in a.pdf would not count.
            EXPECT_NE(r.out.find("  " + c.file + "  "), std::string::npos) << c.word << "\n" << r.out;
        }
    }
}

TEST_F(CliCommandTest, OptionsStandAnywhereAndHelpAfterTheCommandIsAnOperand) {
    // After the command, "--help" is read as the plain word help, so a folder of that name is
    // needed for the preview to find.
    writeFile(inHome("work/help/a.pdf"), "a");
    const auto r = cliIn(inHome("work"), {"preview", "--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  a.pdf"), std::string::npos) << "the folder named help was previewed: " << r.out;

    const std::string downloads = inHome("Downloads");
    storeSetup(downloads, "Downloads");
    writeFile(downloads + "/a.pdf", "a");
    const auto before = cli({"--yes", "tidy", "Downloads"});
    EXPECT_EQ(before.status, 0) << before.err;
    EXPECT_FALSE(exists(downloads + "/a.pdf"));
    // The first tidy has already moved a.pdf away, so the second call needs a file of its own to
    // show that it did something.
    writeFile(downloads + "/b.pdf", "b");
    const auto after = cli({"tidy", "Downloads", "-y"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_FALSE(exists(downloads + "/b.pdf"));
}

TEST_F(CliCommandTest, ListShowsEachSetupWithItsAutomation) {
    EXPECT_EQ(cli({"list"}).out,
              "No folder setups yet. Add one in the app, or tidy a folder path directly.\n");
    {
        Store store(data());
        Profile plain = BuiltInRules::recommendedProfile(inHome("Desktop"));
        plain.name = "Desktop";
        store.save(plain);
        Profile watched = BuiltInRules::recommendedProfile(inHome("Downloads"));
        watched.name = "Downloads";
        watched.automation.watch = true;
        watched.automation.schedule.kind = ScheduleKind::hourly;
        store.save(watched);
        Profile login = BuiltInRules::recommendedProfile("/srv/shared/in");
        // One setup covers two display rules: the control character in the name is printed as
        // \x1b, and a path outside the home folder is printed in full.
        login.name = "Shared\x1b]0;x";
        login.automation.schedule.kind = ScheduleKind::atLogin;
        store.save(login);
        Profile weekly = BuiltInRules::recommendedProfile(inHome("Scans"));
        weekly.name = "Scans";
        // Replaces the absolute path with the tilde form. The listing must look the same for both,
        // as Desktop and Scans show.
        weekly.sourcePath = "~/Scans";
        weekly.automation.watch = true;
        store.save(weekly);
    }
    // Columns are separated by tabs, and the automation column is left out when a setup has none.
    // Watching is named before the schedule. Scans comes after Shared, so the order here is that
    // of saving, not of the names.
    EXPECT_EQ(cli({"list"}).out, "Desktop\t~/Desktop\n"
                                 "Downloads\t~/Downloads\tautomatic: new items, every hour\n"
                                 "Shared\\x1b]0;x\t/srv/shared/in\tautomatic: when i log in\n"
                                 "Scans\t~/Scans\tautomatic: new items\n");
}

TEST_F(CliCommandTest, HistoryListsTheNewestRunsUpToTheCount) {
    EXPECT_EQ(cli({"history"}).out, "Nothing tidied yet.\n");
    // 25 lies between the default of 20 and the largest ordinary count of 30, so both the default
    // limit and a count beyond the number of runs can be seen.
    journalRuns(inHome("Downloads"), 25);
    // A count is a whole number of at least 1 written plainly; anything else is a usage
    // error (0 lines, status 1) rather than another number read into it.
    const std::pair<std::vector<std::string>, size_t> cases[] = {
        {{"history"}, 20},
        {{"history", "5"}, 5},
        {{"history", "007"}, 7},
        {{"history", "30"}, 25},
        {{"history", "99999999999999999999"}, 25},
        {{"history", "3000000000"}, 25},
        {{"history", "5", "1"}, 5},
        {{"history", "+3"}, 0},
        {{"history", "0"}, 0},
        {{"history", "000"}, 0},
        {{"history", "lots"}, 0},
        {{"history", "5x"}, 0},
        {{"history", ""}, 0},
        {{"history", "--", "-5"}, 0},
    };
    // A line count of 0 also stands for failure, with status 1. The long row of nines does not fit
    // in 64 bits and 3000000000 does not fit in a signed 32-bit integer, yet both must list all 25
    // runs instead of wrapping or failing. "007" is read as decimal 7, and a second operand is
    // ignored. The "--" lets "-5" through as an operand, so it fails as a count and not as an
    // unknown option.
    for (const auto& [args, lines] : cases) {
        const auto r = cli(args);
        EXPECT_EQ(r.status, lines ? 0 : 1) << ::testing::PrintToString(args);
        EXPECT_EQ(lineCount(r.out), lines) << ::testing::PrintToString(args);
        if (!lines) {
            EXPECT_TRUE(r.err.starts_with("A count is a whole number of at least 1, such as 5.\n\n"
                                          "Sorvane File command line"))
                << r.err;
        }
    }
}

TEST_F(CliCommandTest, HistoryLinesUseTheShortDateAndTimeOfTheLocale) {
    journalRuns(inHome("Downloads"), 1);
    const std::string id = Store(data()).runs(1).front().id;
    const std::string summary = Store(data()).runs(1).front().summary();
    m_locale = "de_DE.UTF-8";
    const auto german = cli({"history"});
    // regex_match has to cover the whole output, and "." does not match a newline, so exactly one
    // line is allowed. The summary is looked up separately as plain text, since it could hold
    // characters with a meaning in a pattern.
    EXPECT_TRUE(std::regex_match(
        german.out, std::regex(id + "  \\d\\d\\.\\d\\d\\.\\d\\d, \\d\\d:\\d\\d  Done  Command line  .*\n")))
        << german.out;
    EXPECT_NE(german.out.find(summary), std::string::npos);
    m_locale = "en_US.UTF-8";
    const auto english = cli({"history"});
    // Only the date column is searched for here. U+202F, the narrow no-break space before AM or
    // PM, is matched as its UTF-8 bytes.
    EXPECT_TRUE(std::regex_search(english.out,
                                  std::regex("  \\d{1,2}/\\d{1,2}/\\d\\d, \\d{1,2}:\\d\\d\u202f[AP]M  ")))
        << english.out;
}

TEST_F(CliCommandTest, WhereFindsWhereAFileWentAndSaysWhenItIsGone) {
    const std::string downloads = inHome("Downloads");
    storeSetup(downloads, "Downloads");
    writeFile(downloads + "/annual report.pdf", "r");
    writeFile(downloads + "/old notes.txt", "n");
    const auto tidy = cli({"tidy", "Downloads", "--yes"});
    ASSERT_EQ(tidy.status, 0) << tidy.err;
    const std::string runID = Store(data()).runs(1).front().id;
    std::map<std::string, std::string> nowAt;
    // Maps each file's original name to where the tidy put it, so the test need not know the
    // rules' target folders. dst is optional and is dereferenced only for moves.
    for (const OpRecord& op : Store(data()).ops(runID))
        if (op.kind == OpKind::move) nowAt[path::lastComponent(op.src)] = *op.dst;
    // Asserted because nowAt[...] below would otherwise insert an empty path for a missing name,
    // and substr would then throw.
    ASSERT_EQ(nowAt.size(), 2u);

    // Separate words are joined with a space, so annual and report find "annual report.pdf".
    // Cutting off the length of the home path and putting "~" in front rebuilds the abbreviated
    // form.
    EXPECT_EQ(cli({"where", "annual", "report"}).out, "~/Downloads/annual report.pdf\n  now: ~" +
                                                          nowAt["annual report.pdf"].substr(home().size()) +
                                                          "  (tidy " + runID + ")\n");

    // The journal still records the move, so the file must be listed as not found, not left out of
    // the answer.
    removeTree(nowAt["old notes.txt"]);
    EXPECT_EQ(cli({"where", "NOTES"}).out,
              "~/Downloads/old notes.txt\n  now: not found  (tidy " + runID + ")\n");
    EXPECT_EQ(cli({"where", "nothing like it"}).out, "No recorded moves of \u201cnothing like it\u201d.\n");
}

TEST_F(CliCommandTest, ADamagedJournalIsReportedNeverReadAsAnEmptyOne) {
    const std::string downloads = inHome("Downloads");
    storeSetup(downloads, "Downloads");
    // The runs make the database grow past its first page. The overwrite below needs that, because
    // st_size - 4096 must be positive before it is cast to size_t.
    journalRuns(downloads, 40);
    const std::string database = data() + "/sorvane-files.sqlite";
    struct stat st {};
    ASSERT_EQ(stat(database.c_str(), &st), 0);
    {
        // Every page but the first (the schema), as a disk or another program might.
        std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
        // Opening for both input and output keeps the existing contents, where output alone would
        // have emptied the file. The first 4096 bytes stay as they were, so the damage appears on
        // reading, not on opening.
        file.seekp(4096);
        file << std::string(static_cast<size_t>(st.st_size - 4096), '\xA5');
    }
    const std::vector<std::string> commands[] = {
        {"history"}, {"where", "report"}, {"undo", "last"}, {"list"}, {"preview", "Downloads"},
    };
    for (const auto& args : commands) {
        const auto r = cli(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_TRUE(r.err.starts_with("Couldn\u2019t read Sorvane File data: ")) << args[0] << ": " << r.err;
    }

    // A journal cut to nothing is not started afresh over.
    ASSERT_EQ(truncate(database.c_str(), 0), 0);
    // SQLite keeps recent changes in these side files. They are removed so that nothing of the old
    // journal can be recovered from them.
    for (const char* suffix : {"-wal", "-shm"})
        unlink((database + suffix).c_str());
    const auto r = cli({"history"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(
        r.err.starts_with("Couldn\u2019t open Sorvane File data: Can\u2019t open the database: its file is "
                          "empty"))
        << r.err;
    ASSERT_EQ(stat(database.c_str(), &st), 0);
    // A size still at 0 shows that the failed open did not write a new schema into the file.
    EXPECT_EQ(st.st_size, 0);
}
