/*
 * Checks the summaries a plan gives of its items: the counts, the list of ticked items, the groups
 * and the one-line description, and also how folder paths are shortened for display. The items are
 * filled in by hand, so no folder is scanned and no rule is matched. HOME is pinned to /home/u
 * because the expected texts write paths below it with a ~.
 */
#include "model/Plan.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

class PlanTest : public ::testing::Test {
  protected:
    TempDir dir;
    ScopedEnv home{"HOME", "/home/u"};
    const std::string root = "/home/u/Downloads";

    // The name is what follows the last slash. Without a slash, rfind gives npos, which plus 1
    // wraps to 0, so the whole text becomes the name.
    static PlanItem item(const std::string& url, std::string ruleName = "Images", std::string group = {}) {
        PlanItem p;
        p.item.url = url;
        p.item.name = url.substr(url.rfind('/') + 1);
        p.ruleName = std::move(ruleName);
        p.group = std::move(group);
        return p;
    }
};

TEST_F(PlanTest, EmptyPlanHasNothingToDo) {
    Plan plan;
    EXPECT_EQ(plan.includedCount(), 0);
    EXPECT_EQ(plan.destructiveCount(), 0);
    EXPECT_TRUE(plan.included().empty());
    EXPECT_TRUE(plan.groups().empty());
}

TEST_F(PlanTest, CountsOnlyTickedItems) {
    Plan plan;
    auto trashed = item(root + "/old.dmg");
    trashed.trash = true;
    trashed.include = false;
    auto replacing = item(root + "/a.png");
    replacing.moveTo = root + "/Images/a.png";
    // The trash flag is unset here, so this field is what makes the item count as destructive.
    replacing.replaces = replacing.moveTo;
    auto plain = item(root + "/b.png");
    plan.items = {trashed, replacing, plain};
    EXPECT_EQ(plan.includedCount(), 2);
    EXPECT_EQ(plan.destructiveCount(), 1); // the replacing move, not the unticked trash
    auto included = plan.included();
    ASSERT_EQ(included.size(), 2u);
    EXPECT_EQ(included[0].id(), root + "/a.png");
}

TEST_F(PlanTest, GroupsByGroupElseRuleNameInOrderOfFirstAppearance) {
    Plan plan;
    // Items 1 and 3 share "Documents" although their rules differ; 2 and 4 have no group and fall
    // back to "Images". Item 3 joins the first group even though 2 stands between them.
    plan.items = {item(root + "/1", "PDFs", "Documents"), item(root + "/2", "Images"),
                  item(root + "/3", "Text files", "Documents"), item(root + "/4", "Images")};
    auto groups = plan.groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, "Documents");
    ASSERT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[0].second[1].id(), root + "/3");
    EXPECT_EQ(groups[1].first, "Images");
    EXPECT_EQ(groups[1].second.size(), 2u);
}

TEST_F(PlanTest, DescribeNamesEachChangeInOrder) {
    struct Case {
        const char* name;
        PlanItem item;
        std::string line;
    };
    auto moveCopyTag = item(root + "/photo.jpg");
    moveCopyTag.moveTo = root + "/Images/2026/photo.jpg";
    // The copy goes into the root itself, which is shown by its own name, "Downloads".
    moveCopyTag.copyTo = root + "/photo.jpg";
    moveCopyTag.addTags = {"Red", "Work"};
    auto trashTagged = item(root + "/x.tmp");
    trashTagged.trash = true;
    trashTagged.addTags = {"Red"};
    auto caseOnly = item(root + "/report.PDF");
    // The folder stays the same, so only the new name is described.
    caseOnly.moveTo = root + "/report.pdf";
    auto elsewhere = item(root + "/inv.pdf");
    elsewhere.moveTo = "/home/u/Documents/Invoices/Invoice 1.pdf";
    elsewhere.compressTo = "/srv/archive/inv.zip";
    const std::vector<Case> cases = {
        {"move, copy and tag", moveCopyTag, "→ Images/2026, copy → Downloads, tag Red, Work"},
        {"trash wins", trashTagged, "Move to Trash"},
        {"letter case is a new name", caseOnly, "rename to “report.pdf”"},
        {"outside the root", elsewhere,
         "→ ~/Documents/Invoices, rename to “Invoice 1.pdf”, zip → /srv/archive"},
        {"nothing", item(root + "/n"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.item.describe(root), c.line) << c.name;
}

TEST_F(PlanTest, DisplayShortensFoldersAgainstTheRootAndHome) {
    EXPECT_EQ(Planner::display(root, root), "Downloads");
    EXPECT_EQ(Planner::display(root + "/", root), "Downloads");
    EXPECT_EQ(Planner::display(root + "/Images/2026", root), "Images/2026");
    // Sharing the root's leading text is not enough: "Downloads2" is a sibling, so it is shortened
    // against the home folder instead.
    EXPECT_EQ(Planner::display("/home/u/Downloads2", root), "~/Downloads2");
    EXPECT_EQ(Planner::display("/home/u", root), "~");
    EXPECT_EQ(Planner::display("/home/user2/x", root), "/home/user2/x");
    EXPECT_EQ(Planner::display("/mnt/usb", root), "/mnt/usb");
    // The root "/" itself, and a root or a folder not yet in standard form.
    EXPECT_EQ(Planner::display("/mnt/usb", "/"), "mnt/usb");
    EXPECT_EQ(Planner::display("/", "/"), "/");
    EXPECT_EQ(Planner::display(root + "/Images/./2026", root + "/"), "Images/2026");
    // The ".." is resolved first, which leaves Images directly below the root.
    EXPECT_EQ(Planner::display(root + "/../Downloads/Images", root), "Images");
}
