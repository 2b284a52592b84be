#include "Learner.h"

#include <gtest/gtest.h>

using namespace sorv;

TEST(LearnerPatternTest, GeneralisesNamesAsInTheWorkedExamples) {
    struct Case {
        const char* name;
        const char* pattern;
    };
    const Case cases[] = {
        {"IMG_1234.JPG", "img_*.jpg"},
        {"Screenshot 2024-05-01 at 10.22.33.png", "screenshot * at *.png"},
        {"Invoice-2023.pdf", "invoice-*.pdf"},
        {"report.pdf", "report.pdf"},
        {"a1.txt", "a1.txt"},
        {"2024.csv", "2024.csv"},
        {"Notes [v].txt", "notes \\[v\\].txt"},
        {"scan 001 (2).pdf", "scan *.pdf"},
        {"copy (2).docx", "copy (*.docx"},
        // Numbers of any script, not only ASCII digits.
        {"Rapport \u0662\u0660\u0662\u0664.pdf", "rapport *.pdf"},
        {"Chapter \u216B notes.txt", "chapter * notes.txt"},
        {"Recipe \u00BD cup.txt", "recipe * cup.txt"},
        // White space in the Unicode sense: a no-break space is trailing too.
        {"Draft 3\u00A0.txt", "draft *.txt"},
        // Without an extension, and with a name ending in ".".
        {"IMG 1234", "img *"},
        {"Track 07.", "track *"},
        // Stars joined by ":" or brackets collapse; a bracket after the last star and a trailing ":" stay.
        {"Take 1:2 [3] end.mov", "take *] end.mov"},
        {"Log 12:", "log *:"},
        // Only the first "." of a multi-part extension belongs to the stem.
        {"Backup 2024.tar.gz", "backup *.tar.gz"},
        // Fewer than three letters left.
        {"ab 12.txt", "ab 12.txt"},
        // Glob characters of an unchanged name are escaped.
        {"What? *Really*.txt", "what\\? \\*really\\*.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(Learner::pattern(c.name), c.pattern) << c.name;
}

TEST(LearnerPatternTest, APatternThatWouldMissItsOwnNameFallsBackToTheEscapedName) {
    struct Case {
        const char* name;
        const char* pattern;
    };
    const Case cases[] = {
        {"CV (English).pdf", "cv (english).pdf"},   // the stripped ")" would leave "cv (english.pdf"
        {"report_.txt", "report_.txt"},             // the stripped "_" would leave "report.txt"
        {"Notes (final).txt", "notes (final).txt"},
        {"Notes [v] 2.txt", "notes \\[v\\] 2.txt"}, // "[v]" would be a bracket expression
    };
    for (const auto& c : cases) EXPECT_EQ(Learner::pattern(c.name), c.pattern) << c.name;
}

TEST(LearnerPatternTest, EveryPatternMatchesTheNameItWasMadeFrom) {
    for (const char* name : {"IMG_1234.JPG", "Screenshot 2024-05-01 at 10.22.33.png", "Invoice-2023.pdf", "report.pdf",
                             "a1.txt", "2024.csv", "Notes [v].txt", "scan 001 (2).pdf", "copy (2).docx",
                             "CV (English).pdf", "report_.txt", "back\\slash 1.txt", "Ça va 2.pdf", "weird?*[name].bin",
                             "ÉTÉ 2024 ÉCOLE.PDF", "Log 12:", ".hidden 12", "x.y.z 3.."})
        EXPECT_TRUE(Lesson::patternMatches(Learner::pattern(name), name)) << name << " -> " << Learner::pattern(name);
}

TEST(LearnerPatternTest, EscapeGuardsEveryGlobCharacter) {
    EXPECT_EQ(Learner::escape("a*b?c[d]e\\f"), "a\\*b\\?c\\[d\\]e\\\\f");
    EXPECT_EQ(Learner::escape("plain (1).txt"), "plain (1).txt");
    EXPECT_EQ(Learner::escape(""), "");
}

TEST(LearnerPatternTest, SeenEntriesKeepLargeInodesExactly) {
    const Learner::Seen s{"/home/u/Downloads/a.pdf", -5, 2147483647, 18446744073709551557ull, DateTime{720000000.25}};
    const Learner::Seen back = json::as<Learner::Seen>(json::parse(json::dump(toJson(s))));
    EXPECT_EQ(back.path, s.path);
    EXPECT_EQ(back.fsid0, -5);
    EXPECT_EQ(back.fsid1, 2147483647);
    EXPECT_EQ(back.inode, s.inode);
    EXPECT_EQ(back.at, s.at);
    for (const char* key : {"path", "fsid0", "fsid1", "inode", "at"}) {
        Json j = toJson(s);
        j.erase(key);
        EXPECT_THROW(json::as<Learner::Seen>(j), JsonError) << key;
    }
    Json tooBig = toJson(s);
    tooBig["fsid0"] = 4294967296ll;
    EXPECT_THROW(json::as<Learner::Seen>(tooBig), JsonError);
}
