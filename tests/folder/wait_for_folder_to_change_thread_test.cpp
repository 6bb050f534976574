#include "folder/wait_for_folder_to_change_thread.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "folder/folder_workers_fixture.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
using QV::Test::FolderWorkersTest;
using QV::Test::WaitUntil;

// The folder document's refresh runs on a clock of the test's own: the
// watcher's threads and the file system take what time they take, and the
// refresh falls due by that clock alone.
class WaitForFolderToChangeThreadTest : public FolderWorkersTest {
protected:
    WaitForFolderToChangeThreadTest()
    {
        Document().SetTickSource([this] { return now.load(); });
    }

    WaitForFolderToChangeThread& Watcher() { return state->GetFolderWatch(); }
    bool RefreshScheduled() { return Document().GetRefreshDue() != FolderState::kNoRefresh; }

    std::atomic<DWORD> now{500000};
};

QV_SUITE_STARTS_THREADS(WaitForFolderToChangeThreadTest);

TEST_F(WaitForFolderToChangeThreadTest, ARenameLeadsToOneRefreshASecondLater)
{
    QV::Test::WriteText(temp.path / "photos" / "old.jpg", "x");
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));

    std::filesystem::rename(temp.path / "photos" / "old.jpg", temp.path / "photos" / "new.jpg");
    ASSERT_TRUE(WaitUntil([this] { return RefreshScheduled(); })) << "the watcher never saw the rename";
    // However many notifications the rename made, they fall due together.
    EXPECT_EQ(Document().GetRefreshDue(), now + FolderState::kRefreshDelay);
    now += FolderState::kRefreshDelay;
    EXPECT_FALSE(Document().IsRefreshDue()) << "due only once the second has passed";
    now += 1;
    ASSERT_TRUE(Document().IsRefreshDue());
    Document().RefreshFolder(false);
    EXPECT_FALSE(Document().IsRefreshDue()) << "one refresh";
    EXPECT_EQ(Open()->FindItem(L"old.jpg"), -1);
    EXPECT_NE(Open()->FindItem(L"new.jpg"), -1);
    // The refresh woke the watcher, which watches the folder again.
    EXPECT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));
}

// A picture shown through a link: another program's change of the file the
// link leads to, in a folder of its own, leaves the link's entry as it was.
// The watcher watches that file too: the one the shown link leads to, and
// none for a plain file of the folder.
TEST_F(WaitForFolderToChangeThreadTest, AChangeOfTheFileAShownLinkLeadsToIsSeen)
{
    namespace fs = std::filesystem;
    fs::create_directory(temp.path / "elsewhere");
    QV::Test::WriteText(temp.path / "elsewhere" / "real.jpg", "x");
    QV::Test::WriteText(temp.path / "elsewhere" / "other.jpg", "y");
    fs::create_symlink(temp.path / "elsewhere" / "real.jpg", temp.path / "photos" / "a.jpg");
    fs::create_symlink(temp.path / "elsewhere" / "other.jpg", temp.path / "photos" / "b.jpg");
    QV::Test::WriteText(temp.path / "photos" / "plain.jpg", "z");
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));
    EXPECT_FALSE(Watcher().IsWatchingLinkedFile()) << "nothing is shown";

    Document().SetShownFile(temp.Wide("photos/a.jpg"));
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatchingLinkedFile(); }));
    QV::Test::WriteText(temp.path / "elsewhere" / "real.jpg", "changed");
    ASSERT_TRUE(WaitUntil([this] { return RefreshScheduled(); })) << "the change behind the link was not seen";

    Document().SetShownFile(temp.Wide("photos/plain.jpg"));
    ASSERT_TRUE(WaitUntil([this] { return !Watcher().IsWatchingLinkedFile(); }));
    // The next shown link: the file it leads to is watched instead.
    Document().SetShownFile(temp.Wide("photos/b.jpg"));
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatchingLinkedFile(); }));
    Document().SetRefreshDue(FolderState::kNoRefresh);
    QV::Test::WriteText(temp.path / "elsewhere" / "other.jpg", "changed too");
    EXPECT_TRUE(WaitUntil([this] { return RefreshScheduled(); }));
}

// A step to another picture while a change is still on its way: the watcher
// is held inside its report of a first change (a file's mode, one event)
// while a second change is made and another file is shown, so that both wait
// for it together. The step re-arms only what the shown file needs: a change
// of the folder is still reported, and so is a change of the file the
// picture shown until then led to, which that file's watch had taken before
// it was closed (the watcher is let go only once the change waits in its
// queue).
TEST_F(WaitForFolderToChangeThreadTest, AChangePendingWhileAnotherPictureIsShownIsStillSeen)
{
    namespace fs = std::filesystem;
    fs::create_directory(temp.path / "elsewhere");
    QV::Test::WriteText(temp.path / "elsewhere" / "real.jpg", "x");
    fs::create_symlink(temp.path / "elsewhere" / "real.jpg", temp.path / "photos" / "a.jpg");
    for (const char* name : {"first.jpg", "second.jpg", "b.jpg"})
        QV::Test::WriteText(temp.path / "photos" / name, "x");
    const auto toggleMode = [](const fs::path& file) {
        const bool readOnly = (fs::status(file).permissions() & fs::perms::owner_write) == fs::perms::none;
        fs::permissions(file, fs::perms::owner_write, readOnly ? fs::perm_options::add : fs::perm_options::remove);
    };
    const struct {
        const char* name;
        fs::path changed;
        bool queuedBeforeTheStep;
    } cases[] = {
        {"of the folder", temp.path / "photos" / "second.jpg", false},
        {"of the file the shown link led to", temp.path / "elsewhere" / "real.jpg", true},
    };
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));
    const std::thread::id testThread = std::this_thread::get_id();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document().SetShownFile(temp.Wide("photos/a.jpg"));
        ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatchingLinkedFile(); }));
        std::atomic<int> reports{0};
        std::atomic<bool> queued{true};
        // The refresh's clock is read once for every change the watcher reports.
        Document().SetTickSource([&] {
            if (std::this_thread::get_id() != testThread && ++reports == 1) {
                toggleMode(c.changed);
                if (c.queuedBeforeTheStep) {
                    // On the watcher's thread, whose context the watches post to.
                    GMainContext* context = g_main_context_get_thread_default();
                    queued = WaitUntil([context] { return g_main_context_pending(context) != FALSE; });
                }
                Document().SetShownFile(temp.Wide("photos/b.jpg"));
            }
            return now.load();
        });
        Document().SetRefreshDue(FolderState::kNoRefresh);

        toggleMode(temp.path / "photos" / "first.jpg");
        EXPECT_TRUE(WaitUntil([&] { return reports.load() >= 2; })) << "the change made during the step was lost";
        EXPECT_TRUE(queued) << "the change never reached the watcher";
        EXPECT_EQ(Document().GetShownFile(), temp.Wide("photos/b.jpg"));
        EXPECT_TRUE(WaitUntil([this] { return !Watcher().IsWatchingLinkedFile(); }));
        Document().SetTickSource([this] { return now.load(); });
    }
}

// That a change during a search schedules nothing is the folder document's
// rule (FolderStateTest); here the watcher stops watching a location that has
// no path, and watches again in a folder.
TEST_F(WaitForFolderToChangeThreadTest, ALocationWithoutAPathIsBrowsedWithoutAutomaticRefresh)
{
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));
    // The desktop root lists places but has no path to watch.
    ASSERT_TRUE(Document().OpenFolder(CShellDesktopItem()));
    ASSERT_TRUE(WaitUntil([this] { return !Watcher().IsWatching(); }));
    // No watch is left behind on the folder: its change schedules nothing.
    QV::Test::WriteText(temp.path / "photos" / "new.jpg", "x");
    EXPECT_FALSE(RefreshScheduled());

    // Back in a folder it watches again.
    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("photos")));
    EXPECT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));
    QV::Test::WriteText(temp.path / "photos" / "newer.jpg", "x");
    EXPECT_TRUE(WaitUntil([this] { return RefreshScheduled(); }));
}

// The watcher waits on the stop event with its folder's changes: the stop
// ends it within the closing window's wait, which a watcher that missed the
// event would outlast (the stop then answers false).
TEST_F(WaitForFolderToChangeThreadTest, TheStopEventEndsTheWatcher)
{
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([this] { return Watcher().IsWatching(); }));
    EXPECT_TRUE(state->StopWorkers());
    EXPECT_FALSE(Watcher().IsWatching());
}

} // namespace
