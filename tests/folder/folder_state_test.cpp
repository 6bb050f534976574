/*
 * Exercises FolderState against real files in a temporary folder, with its surroundings replaced
 * by recorders: the worker calls go to a RecordingCoupling, opened files to a list of paths, and
 * the clock to a plain variable. The fixture wires these up before a test body runs. Tests then
 * open a folder, act on the state and compare three things: the folder's items, the events counted
 * by EventCounts and the recorded worker calls. Item positions change with sorting and refreshing,
 * so checks that follow an item look it up by name. Settings are written below a temporary
 * XDG_CONFIG_HOME, through which separate FolderState objects share the default folder.
 */
#include "folder/folder_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "base/temporary_home.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
using QV::Test::WriteText;

// Counts what the document fires.
struct EventCounts {
    int folderChanged = 0;
    int folderRefreshed = 0;
    int selectionChanged = 0;
    int focusChanged = 0;

    void OnFolderChanged() { ++folderChanged; }
    void OnFolderRefreshed() { ++folderRefreshed; }
    void OnSelectionChanged() { ++selectionChanged; }
    void OnFocusChanged() { ++focusChanged; }

    // Registers this object's address with four events. The counters are therefore cleared by
    // assigning to the same object, which keeps the registration valid.
    void Subscribe(FolderState& state)
    {
        state.FolderChanged.Add(this, &EventCounts::OnFolderChanged);
        state.FolderRefreshed.Add(this, &EventCounts::OnFolderRefreshed);
        state.SelectionChanged.Add(this, &EventCounts::OnSelectionChanged);
        state.FocusChanged.Add(this, &EventCounts::OnFocusChanged);
    }
};

// Supplies a state with fake workers, clock and file opener, plus a folder "photos" holding three
// files. No folder is open until a test opens one.
class FolderStateTest : public ::testing::Test {
protected:
    FolderStateTest()
    {
        state.AttachWorkers(&coupling);
        // Time stands still unless a test changes now, so delays can be checked without waiting.
        state.SetTickSource([this] { return now; });
        // Stands in for launching a file: the path is noted and success is reported.
        state.SetOpenFunction([this](std::wstring_view path) {
            opened.emplace_back(path);
            return true;
        });
        std::filesystem::create_directories(temp.path / "photos");
        // Created out of name order, so a listing of a, b, c can't come from the order of
        // creation.
        for (const char* name : {"c.jpg", "a.jpg", "b.jpg"})
            WriteText(temp.path / "photos" / name, name);
    }

    // Opens the three photos and only then subscribes, so that the event of this opening isn't
    // counted and tests start from zero. A failed ASSERT here leaves this helper only; the calling
    // test goes on.
    void OpenPhotos()
    {
        ASSERT_TRUE(state.OpenFolderPath(temp.Wide("photos")));
        counts = EventCounts{};
        counts.Subscribe(state);
    }

    std::wstring NameAt(int index) { return state.GetFolder()->GetItemName(index); }
    int Focus() { return state.GetFolder()->GetFocus(); }
    // The position holds only until the next sort or refresh.
    int Index(const std::wstring& name) { return state.GetFolder()->FindItem(name); }

    // The archive goes out of scope on return, so it is already gone when the caller lets a state
    // read the setting.
    void StoreDefaultFolder(const std::string& path)
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.WriteString(L"DefaultFolder", Platform::FileNameToWide(path)));
    }

    // The order of these members matters. configHome is built from temp's path and must be set
    // before state is constructed; coupling comes before state because state holds a pointer to it
    // and is destroyed first.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling coupling;
    FolderState state;
    DWORD now = 100000;
    std::vector<std::wstring> opened;
    EventCounts counts;
};

TEST_F(FolderStateTest, OpeningInstallsANewSortedFolderAndWakesTheWorkers)
{
    // Holding a reference keeps the old folder alive, so the new one can't be allocated at the
    // same address and the pointer comparison below means something.
    const RefPtr<Folder> before = state.GetFolder();
    EventCounts events;
    events.Subscribe(state);
    // Calls recorded up to here, including any made while the fixture was set up, are skipped;
    // only the tail of the list is compared.
    const std::size_t callsBefore = coupling.Calls().size();

    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("photos")));
    EXPECT_NE(state.GetFolder().get(), before.get());
    EXPECT_EQ(state.GetFolderPath(), temp.Wide("photos"));
    ASSERT_EQ(state.GetItemCount(), 3);
    EXPECT_EQ(NameAt(0), L"a.jpg");
    EXPECT_EQ(NameAt(2), L"c.jpg");
    EXPECT_EQ(events.folderChanged, 1);
    const std::vector<std::string> calls = coupling.Calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(callsBefore), calls.end()),
              (std::vector<std::string>{"StopDecodeThumbs", "WakeDecodeThumbs", "WakeFolderWatch"}));
}

TEST_F(FolderStateTest, AFolderOpenedEarlierIsListedAgainWhenItIsInstalled)
{
    RefPtr<Folder> folder(new RefObj<Folder>());
    ASSERT_TRUE(folder->OpenPath(temp.Wide("photos")));
    // One file is added and one removed, so the count stays 3 and only the names can show that the
    // folder was listed again.
    WriteText(temp.path / "photos" / "0.jpg", "new");
    std::filesystem::remove(temp.path / "photos" / "b.jpg");

    state.SetFolder(folder);
    ASSERT_EQ(state.GetItemCount(), 3);
    EXPECT_EQ(NameAt(0), L"0.jpg");
    EXPECT_EQ(NameAt(1), L"a.jpg");
    EXPECT_EQ(NameAt(2), L"c.jpg");
}

TEST_F(FolderStateTest, APathThatDoesNotOpenLeavesTheFolderAndItsSelection)
{
    OpenPhotos();
    state.Select(1, 0, true);
    const RefPtr<Folder> before = state.GetFolder();
    WriteText(temp.path / "file.txt", "not a folder");
    // One path for each way to fail: empty, relative, nonsense, absolute but missing, and an
    // existing file that is no folder.
    const std::wstring paths[] = {L"", L"relative/photos", L"not a path at all", temp.Wide("missing"),
                                  temp.Wide("file.txt")};
    for (const std::wstring& path : paths) {
        EXPECT_FALSE(state.OpenFolderPath(path)) << Platform::WideToUtf8(path);
        EXPECT_EQ(state.GetFolder().get(), before.get());
    }
    EXPECT_TRUE(state.GetFolder()->IsItemSelected(1));
    EXPECT_EQ(counts.folderChanged, 0);
}

QV_TEST_STARTS_THREADS(FolderStateTest, StartFolderFallsBackFromTheStoredOneToDocumentsThenTheDesktop);

TEST_F(FolderStateTest, StartFolderFallsBackFromTheStoredOneToDocumentsThenTheDesktop)
{
    std::filesystem::create_directories(temp.path / "Documents");
    const QV::Test::ScopedDocumentsFolder documents(temp.path / "Documents");
    std::filesystem::create_directories(temp.path / "kept");

    // A stored folder that opens.
    StoreDefaultFolder(temp.Native("kept"));
    state.OpenDefaultFolder();
    EXPECT_EQ(state.GetFolderPath(), temp.Wide("kept"));

    // The stored folder was removed (a drive that is gone): the documents folder.
    StoreDefaultFolder(temp.Native("removed"));
    state.OpenDefaultFolder();
    EXPECT_EQ(state.GetFolderPath(), temp.Wide("Documents"));

    // No documents folder either: the desktop.
    std::filesystem::remove(temp.path / "Documents");
    // The stored path still names the removed folder, so both earlier choices fail here.
    state.OpenDefaultFolder();
    // The desktop is the root of the shell's namespace, and its item list is empty.
    EXPECT_TRUE(state.GetFolderItem().IsEmpty());
    EXPECT_GT(state.GetItemCount(), 0);
}

TEST_F(FolderStateTest, SavedDefaultFolderOpensAtTheNextStart)
{
    OpenPhotos();
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(state.SaveDefaultFolder(&archive));
    }
    // A second state that has opened nothing shares just the stored settings with the first, so
    // the path it finds must come from there.
    FolderState next;
    next.OpenDefaultFolder();
    EXPECT_EQ(next.GetFolderPath(), temp.Wide("photos"));
}

TEST_F(FolderStateTest, RefreshOfADeletedFolderOpensItsParent)
{
    std::filesystem::create_directories(temp.path / "photos" / "gone");
    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("photos/gone")));
    counts.Subscribe(state);
    std::filesystem::remove(temp.path / "photos" / "gone");

    state.RefreshFolder(true);
    EXPECT_EQ(state.GetFolderPath(), temp.Wide("photos"));
    // Moving to the parent counts as a change of folder, not as a refresh.
    EXPECT_EQ(counts.folderChanged, 1);
    EXPECT_EQ(counts.folderRefreshed, 0);
}

TEST_F(FolderStateTest, RefreshMergesKeepsTheFocusAndFiresSelectionAndRefreshed)
{
    OpenPhotos();
    state.Select(2, 0, false);  // c.jpg
    WriteText(temp.path / "photos" / "0.jpg", "new");
    state.RefreshFolder(false);
    EXPECT_EQ(state.GetItemCount(), 4);
    EXPECT_EQ(NameAt(Focus()), L"c.jpg");
    EXPECT_EQ(NameAt(3), L"0.jpg");  // appended until the next sort
    // One event from Select and one from the refresh.
    EXPECT_EQ(counts.selectionChanged, 2);
    EXPECT_EQ(counts.folderRefreshed, 1);

    // With true the refresh also sorts: 0.jpg moves from position 3 to 0, which pushes c.jpg from
    // 2 to 3, and the focus has to follow it.
    state.RefreshFolder(true);
    EXPECT_EQ(NameAt(0), L"0.jpg");
    EXPECT_EQ(NameAt(Focus()), L"c.jpg");
}

TEST_F(FolderStateTest, SortingKeepsTheFocusOnTheSameItem)
{
    OpenPhotos();
    EXPECT_EQ(Focus(), -1);
    // Setting the field alone reorders nothing; SortFolder applies it.
    state.ascending = false;
    state.SortFolder();
    EXPECT_EQ(NameAt(0), L"c.jpg");
    EXPECT_EQ(Focus(), -1);

    state.Select(2, 0, false);  // a.jpg
    state.ascending = true;
    // a.jpg moves from position 2 to 0. A focus kept by position would stay at 2 and land on
    // c.jpg.
    state.SortFolder();
    EXPECT_EQ(NameAt(0), L"a.jpg");
    EXPECT_EQ(Focus(), 0);
    EXPECT_EQ(counts.folderChanged + counts.folderRefreshed, 0);
}

TEST_F(FolderStateTest, SelectionEventsAndTheFocus)
{
    OpenPhotos();
    // Another case of the name: selected, focused, both events.
    EXPECT_TRUE(state.SelectItemByName(L"B.JPG"));
    EXPECT_EQ(NameAt(Focus()), L"b.jpg");
    EXPECT_TRUE(state.GetFolder()->IsItemSelected(Focus()));
    EXPECT_EQ(counts.selectionChanged, 1);
    EXPECT_EQ(counts.focusChanged, 1);

    // The focus did not move: no focus event.
    EXPECT_TRUE(state.SelectItemByName(L"b.jpg"));
    EXPECT_EQ(counts.selectionChanged, 2);
    EXPECT_EQ(counts.focusChanged, 1);

    EXPECT_FALSE(state.SelectItemByName(L"missing.jpg"));
    EXPECT_EQ(counts.selectionChanged, 2);

    // Without notify only the selection event, though the focus moved.
    state.Select(0, 0, false);
    EXPECT_EQ(Focus(), 0);
    EXPECT_EQ(counts.selectionChanged, 3);
    EXPECT_EQ(counts.focusChanged, 1);

    state.SelectAll();
    EXPECT_EQ(state.GetFolder()->GetSelectedCount(), 3);
    state.InvertSelection();
    EXPECT_EQ(state.GetFolder()->GetSelectedCount(), 0);
    // Three from the selections above, then one each for SelectAll and InvertSelection. The failed
    // lookup added none.
    EXPECT_EQ(counts.selectionChanged, 5);
}

QV_TEST_STARTS_THREADS(FolderStateTest, OpeningTheFocusedItem);

TEST_F(FolderStateTest, OpeningTheFocusedItem)
{
    std::filesystem::create_directories(temp.path / "target");
    WriteText(temp.path / "target" / "inside.jpg", "x");
    // The link must exist before the folder is opened, or it would not be in the listing.
    std::filesystem::create_directory_symlink(temp.path / "target", temp.path / "photos" / "link");
    OpenPhotos();

    // Nothing has the focus: nothing happens.
    state.OpenFocusItem();
    EXPECT_TRUE(opened.empty());

    // A file that is not selected becomes the only selection and is opened.
    const int a = Index(L"a.jpg"), b = Index(L"b.jpg"), c = Index(L"c.jpg");
    state.Select(a, 0, true);
    state.Select(b, MK_CONTROL, true);  // now the focus
    state.Select(b, MK_CONTROL, true);  // unselected again, still the focus
    // At this point a.jpg is the only selected item while b.jpg has the focus. The focus wins:
    // b.jpg alone is opened and replaces a.jpg in the selection.
    state.OpenFocusItem();
    EXPECT_EQ(opened, std::vector<std::wstring>{temp.Wide("photos/b.jpg")});
    EXPECT_EQ(state.GetFolder()->GetSelectedCount(), 1);

    // Several selected, the focused one among them: each opened by itself.
    opened.clear();
    state.Select(c, MK_CONTROL, true);  // joins and takes the focus
    state.OpenFocusItem();
    EXPECT_EQ(opened, (std::vector<std::wstring>{temp.Wide("photos/b.jpg"), temp.Wide("photos/c.jpg")}));

    // A link to a folder opens its target.
    opened.clear();
    ASSERT_TRUE(state.SelectItemByName(L"link"));
    state.OpenFocusItem();
    // The folder is opened by the state itself, so the file opener is not called.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(state.GetFolderPath(), temp.Wide("target"));
    EXPECT_EQ(counts.folderChanged, 1);
}

TEST_F(FolderStateTest, ABurstOfChangesGivesOneRefreshASecondAfterTheLast)
{
    OpenPhotos();
    // With nothing scheduled there is no due time.
    EXPECT_EQ(state.GetRefreshDue(), FolderState::kNoRefresh);
    // The thumbnail control's periodic check, every 50 ms of the fake clock.
    std::vector<DWORD> refreshedAt;
    const DWORD start = now;
    // Changes come at 0, 50 and so on up to 450 ms. If the delay ran from the first change, a
    // refresh would already appear shortly after 1000 ms; each new change has to push it back.
    for (DWORD tick = 0; tick <= 3000; tick += 50) {
        now = start + tick;
        if (tick < 500 && tick % 50 == 0)
            state.ScheduleRefresh();  // ten changes within half a second
        if (state.IsRefreshDue()) {
            state.RefreshFolder(false);
            refreshedAt.push_back(now - start);
        }
    }
    ASSERT_EQ(refreshedAt.size(), 1u);
    // The last change came at 450 ms; the first check past 1450 ms refreshes.
    EXPECT_EQ(refreshedAt[0], 1500u);
    EXPECT_EQ(counts.folderRefreshed, 1);
    // The refresh clears the due time; otherwise the remaining checks up to 3000 ms would refresh
    // again.
    EXPECT_EQ(state.GetRefreshDue(), FolderState::kNoRefresh);
}

TEST_F(FolderStateTest, NoRefreshFallsDueWhileASearchIsActive)
{
    OpenPhotos();
    state.searchActive = true;
    state.ScheduleRefresh();
    // Far beyond the one-second delay, so only the active search can be holding the refresh back.
    now += 5000;
    EXPECT_EQ(state.GetRefreshDue(), FolderState::kNoRefresh);
    EXPECT_FALSE(state.IsRefreshDue());
}

TEST_F(FolderStateTest, SearchEmptiesTheOpenFolderAtOnceAndHandsTheJobOver)
{
    OpenPhotos();
    // Kept to show that the search empties this same folder object and doesn't install another.
    const RefPtr<Folder> folder = state.GetFolder();
    // The views start their list afresh only once the old list is gone, so
    // that they lay out the empty list the results arrive in.
    struct CountAtStart {
        // Records what a view would find at the moment SearchStarted fires: the number of items
        // and how many worker calls had been made.
        FolderState* state = nullptr;
        QV::Test::RecordingCoupling* workers = nullptr;
        int countSeen = -1;
        std::size_t callsSeen = 0;
        void OnSearchStarted()
        {
            countSeen = state->GetItemCount();
            callsSeen = workers->Calls().size();
        }
    } view{&state, &coupling};
    state.SearchStarted.Add(&view, &CountAtStart::OnSearchStarted);
    const std::size_t callsBefore = coupling.Calls().size();
    state.Search(FolderState::SearchOpenFolder, SearchCriteria(L"jpg"));
    // The view is local to this test while the state outlives it, so it must be unsubscribed
    // before it goes out of scope.
    state.SearchStarted.Remove(&view);

    EXPECT_EQ(state.GetFolder().get(), folder.get());
    EXPECT_EQ(state.GetItemCount(), 0);
    EXPECT_EQ(state.GetFolderPath(), temp.Wide("photos"));
    const std::vector<std::string> calls = coupling.Calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(callsBefore), calls.end()),
              (std::vector<std::string>{"StopDecodeThumbs", "StartDecodeThumbs 0 jpg"}));
    EXPECT_EQ(view.countSeen, 0);
    EXPECT_EQ(view.callsSeen, callsBefore + 1) << "between the worker's stop and the search's start";

    // A refresh lists the searched location's own items again.
    state.RefreshFolder(false);
    EXPECT_EQ(state.GetItemCount(), 3);
}

TEST_F(FolderStateTest, WithoutWorkersASearchIsRefusedAndTheFolderStays)
{
    FolderState alone;
    ASSERT_TRUE(alone.OpenFolderPath(temp.Wide("photos")));
    // Neither call has workers to reach, and both must simply return.
    alone.WakeWorkers();
    alone.StopLoading();
    // The refusal has to come before the folder is emptied, which the count of 3 confirms.
    EXPECT_THROW(alone.Search(FolderState::SearchOpenFolder, SearchCriteria(L"x")), std::logic_error);
    EXPECT_EQ(alone.GetItemCount(), 3);

    // Detached workers are no longer called.
    const std::size_t callsBefore = coupling.Calls().size();
    state.AttachWorkers(nullptr);
    state.WakeWorkers();
    EXPECT_EQ(coupling.Calls().size(), callsBefore);
}

} // namespace
