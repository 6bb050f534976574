/*
 * Checks the list of visited folders, in which adding, stepping and both menus work from one
 * current index. The fixture turns short names into folder items through one LocationFolders
 * object and compares the paths of the whole history with those expected for the names. Each test
 * starts with an empty history, so indexes count from the first folder visited.
 */
#include "folder/folder_history.h"

#include <gtest/gtest.h>

#include "folder/location_menus_fixture.h"
#include "folder/shell_menu.h"

namespace {

using namespace QV;

class FolderHistoryTest : public ::testing::Test {
protected:
    std::vector<std::wstring> Paths() const { return QV::Test::LocationFolders::EntryPaths(history); }
    std::vector<std::wstring> PathsOf(std::initializer_list<const char*> names) const { return folders.PathsOf(names); }
    void Visit(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            history.Add(folders.Item(name));
    }

    QV::Test::LocationFolders folders;
    FolderHistory history;
};

TEST_F(FolderHistoryTest, AddDropsTheForwardPartKeepsTenAndIgnoresTheOpenFolder)
{
    EXPECT_EQ(history.GetCurrent(), -1);
    Visit({"a", "b", "c"});
    CShellItem item;
    // Three visits leave the index at 2, so -2 lands on 0; "b" and "c" become the forward part
    // that the next Add discards.
    ASSERT_TRUE(history.Step(-2, item));
    EXPECT_EQ(history.GetCurrent(), 0);
    Visit({"d"});
    EXPECT_EQ(Paths(), PathsOf({"a", "d"}));
    EXPECT_EQ(history.GetCurrent(), 1);

    // The open folder again adds nothing; another folder twice in a row is kept once.
    Visit({"d", "e", "e"});
    EXPECT_EQ(Paths(), PathsOf({"a", "d", "e"}));

    FolderHistory eleven;
    for (const char* name : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"})
        eleven.Add(folders.Item(name));
    // The eleventh folder pushes out the oldest: "0" goes, entry 0 becomes "1" and the index ends
    // at 9.
    ASSERT_EQ(eleven.GetCount(), 10);
    EXPECT_EQ(QV::Test::LocationFolders::PathOf(eleven.GetEntry(0)), folders.Path("1"));
    EXPECT_EQ(eleven.GetCurrent(), 9);
}

TEST_F(FolderHistoryTest, StepStaysInsideTheHistory)
{
    CShellItem item;
    // With no entry to hand out, even a step of 0 is refused.
    EXPECT_FALSE(history.Step(0, item));
    Visit({"a", "b"});
    // From index 1 of two entries, +1 would reach 2 and -2 would reach -1. Both are refused
    // outright rather than clamped, so the index stays put.
    EXPECT_FALSE(history.Step(1, item));
    EXPECT_FALSE(history.Step(-2, item));
    EXPECT_EQ(history.GetCurrent(), 1);
    ASSERT_TRUE(history.Step(-1, item));
    EXPECT_EQ(QV::Test::LocationFolders::PathOf(item), folders.Path("a"));
}

TEST_F(FolderHistoryTest, BackAndForwardMenusListTheNearestFirstWithoutPrefix)
{
    Visit({"a", "b", "c"});
    CShellMenu back;
    CShellMenu forward;
    history.BuildBackMenu(back);
    history.BuildForwardMenu(forward);
    ASSERT_EQ(back.GetEntries().size(), 2u);
    // The id carries the distance from the current entry: 5000 plus the steps back, 5100 plus the
    // steps forward.
    EXPECT_EQ(back.GetEntries()[0].id, 5001u);
    EXPECT_EQ(back.GetEntries()[0].text, folders.Path("b"));
    EXPECT_EQ(back.GetEntries()[1].id, 5002u);
    EXPECT_EQ(back.GetEntries()[1].text, folders.Path("a"));
    EXPECT_TRUE(forward.IsEmpty());

    CShellItem item;
    ASSERT_TRUE(history.Step(-2, item));
    CShellMenu forwardFromA;
    CShellMenu backFromA;
    history.BuildForwardMenu(forwardFromA);
    history.BuildBackMenu(backFromA);
    ASSERT_EQ(forwardFromA.GetEntries().size(), 2u);
    EXPECT_EQ(forwardFromA.GetEntries()[0].id, 5101u);
    EXPECT_EQ(forwardFromA.GetEntries()[0].text, folders.Path("b"));
    EXPECT_EQ(forwardFromA.GetEntries()[1].id, 5102u);
    EXPECT_TRUE(backFromA.IsEmpty());
}

} // namespace
