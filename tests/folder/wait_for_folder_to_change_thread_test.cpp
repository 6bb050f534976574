#include "folder/wait_for_folder_to_change_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "folder/folder_workers_fixture.h"

namespace {

using namespace QV;
using QV::Test::FolderWorkersTest;
using QV::Test::WaitUntil;
using Clock = std::chrono::steady_clock;

class WaitForFolderToChangeThreadTest : public FolderWorkersTest {
protected:
    WaitForFolderToChangeThread& Watcher() { return state->GetFolderWatch(); }

    // The thumbnail control's periodic check for `seconds`: every refresh that
    // fell due, as the time since `from`.
    std::vector<Clock::duration> CheckRefreshes(Clock::time_point from, double seconds)
    {
        std::vector<Clock::duration> refreshes;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (Document().IsRefreshDue()) {
                refreshes.push_back(Clock::now() - from);
                Document().RefreshFolder(false);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return refreshes;
    }
};

TEST_F(WaitForFolderToChangeThreadTest, ARenameLeadsToOneRefreshASecondLater)
{
    QV::Test::WriteText(temp.path / "photos" / "old.jpg", "x");
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));

    const auto renamed = Clock::now();
    std::filesystem::rename(temp.path / "photos" / "old.jpg", temp.path / "photos" / "new.jpg");
    const std::vector<Clock::duration> refreshes = CheckRefreshes(renamed, 3);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_GE(refreshes[0], std::chrono::milliseconds(950));
    EXPECT_LT(refreshes[0], std::chrono::milliseconds(2500));
    EXPECT_EQ(Open()->FindItem(L"old.jpg"), -1);
    EXPECT_NE(Open()->FindItem(L"new.jpg"), -1);
    // The refresh woke the watcher, which watches the folder again.
    EXPECT_TRUE(Watcher().IsWatching());
}

TEST_F(WaitForFolderToChangeThreadTest, ChangesDuringASearchLeadToNoRefresh)
{
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));
    Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"zzz"));
    QV::Test::WriteText(temp.path / "photos" / "new.jpg", "x");
    EXPECT_TRUE(CheckRefreshes(Clock::now(), 1.5).empty());
    EXPECT_EQ(Document().GetRefreshDue(), FolderState::kNoRefresh);
}

TEST_F(WaitForFolderToChangeThreadTest, ALocationWithoutAPathIsBrowsedWithoutAutomaticRefresh)
{
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));
    // The desktop root lists places but has no path to watch.
    ASSERT_TRUE(Document().OpenFolder(CShellDesktopItem()));
    ASSERT_TRUE(WaitUntil([this] { return !Watcher().IsWatching(); }));
    QV::Test::WriteText(temp.path / "photos" / "new.jpg", "x");
    EXPECT_TRUE(CheckRefreshes(Clock::now(), 1.5).empty());

    // Back in a folder it watches again.
    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("photos")));
    EXPECT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));
}

TEST_F(WaitForFolderToChangeThreadTest, TheStopEventEndsTheWatcherAtOnce)
{
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));
    const auto start = Clock::now();
    EXPECT_TRUE(state->StopWorkers());
    // Far within the closing window's wait, even on a busy machine.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_FALSE(Watcher().IsWatching());
}

} // namespace
