#include "browser/folder_window_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/file_fixtures.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"

namespace {

using QV::FolderWindowImpl;
using QV::IFolderWindowHost;

// Records what the logic asks of the window.
class FakeHost : public IFolderWindowHost {
public:
    std::vector<RECT> invalidated;
    int invalidatedAll = 0;
    int menus = 0;
    DragResult drag = DragResult::NoDrag;
    int drags = 0;

    void InvalidateClient(const RECT& rect) override { invalidated.push_back(rect); }
    void InvalidateAll() override { ++invalidatedAll; }
    void UpdateScrollBars() override {}
    void SetFocusToWindow() override {}
    void ActivateToolTip(bool) override {}
    DragResult DragSelection(POINT) override
    {
        ++drags;
        return drag;
    }
    void ShowContextMenu(POINT) override { ++menus; }
    RECT FocusTextRect(int, const RECT&) override { return RECT{0, 0, 0, 0}; }
};

class FolderWindowImplTest : public ::testing::Test {
protected:
    FolderWindowImplTest()
    {
        state.SetTickSource([this] { return now; });
        state.SetOpenFunction([this](std::wstring_view path) {
            opened.emplace_back(path);
            return true;
        });
        std::filesystem::create_directories(temp.path / "empty");
        std::filesystem::create_directories(temp.path / "photos");
        // Sorted by name: apple, Beach, beach2, cat, dog, emu, fox (7 items; 3 columns in 400 pixels).
        for (const char* name : {"apple.jpg", "Beach.jpg", "beach2.jpg", "cat.jpg", "dog.jpg", "emu.jpg", "fox.jpg"})
            QV::Test::WriteText(temp.path / "photos" / name, name);
    }

    void Open(const char* folder, int layout = QV::kFolderLayoutNormal)
    {
        ASSERT_TRUE(state.OpenFolderPath(temp.Wide(folder)));
        ctrl.SetLayout(layout);
        ctrl.OnSize(SIZE{400, 300});
    }
    int Index(const std::wstring& name) { return state.GetFolder()->FindItem(name); }
    int Focus() { return state.GetFolder()->GetFocus(); }
    std::vector<int> Selected()
    {
        std::vector<int> selected;
        for (int i = 0; i < state.GetItemCount(); ++i)
            if (state.GetFolder()->IsItemSelected(i))
                selected.push_back(i);
        return selected;
    }
    // The centre of an item's cell in client coordinates.
    POINT At(int index)
    {
        const RECT cell = ctrl.ClientCell(index);
        return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling coupling;
    FolderState state{&coupling};
    DWORD now = 100000;
    std::vector<std::wstring> opened;
    FakeHost host;
    FolderWindowImpl ctrl{state, &coupling, host};
};

TEST_F(FolderWindowImplTest, AnEmptyFolderHasNothingToPaintAndNoScrollRange)
{
    for (const int layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        Open("empty", layout);
        EXPECT_TRUE(ctrl.ItemsToPaint(RECT{0, 0, 400, 300}).empty());
        EXPECT_EQ(ctrl.Geometry().scroll.extent.cx, 400);
        EXPECT_EQ(ctrl.Geometry().scroll.extent.cy, 300);
        EXPECT_EQ(ctrl.HitTestClient(POINT{10, 10}), -1);
        // Keys and clicks on nothing change nothing and fault nowhere.
        for (const UINT key : {37u, 38u, 39u, 40u, 35u, 36u, 13u, UINT{'B'}})
            ctrl.OnKeyDown(key, 0);
        ctrl.OnLButtonDown(POINT{10, 10}, 0, POINT{10, 10});
        EXPECT_EQ(Focus(), -1);
        EXPECT_TRUE(opened.empty());
    }
    // A minimised window on an empty folder.
    ctrl.OnSize(SIZE{0, 0});
    EXPECT_GE(ctrl.Geometry().scroll.extent.cx, 1);
}

TEST_F(FolderWindowImplTest, LeftPressSelectsAndAPlainClickOnASelectedItemNarrowsTheSelection)
{
    Open("photos");
    ctrl.OnLButtonDown(At(1), 0, POINT{0, 0});
    ctrl.OnLButtonDown(At(3), MK_SHIFT, POINT{0, 0});
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // Empty space: the selection stays.
    ctrl.OnLButtonDown(POINT{5, 290}, 0, POINT{0, 0});
    ctrl.OnLButtonDown(POINT{399, 10}, 0, POINT{0, 0});
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // A drag that drops keeps the whole selection.
    host.drag = IFolderWindowHost::DragResult::Dropped;
    ctrl.OnLButtonDown(At(2), 0, POINT{0, 0});
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // Press and release without a drop: only that item.
    host.drag = IFolderWindowHost::DragResult::NoDrag;
    ctrl.OnLButtonDown(At(2), 0, POINT{0, 0});
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    EXPECT_EQ(Focus(), 2);
}

TEST_F(FolderWindowImplTest, RightClickKeepsASelectionOrReplacesIt)
{
    Open("photos");
    ctrl.OnLButtonDown(At(0), 0, POINT{0, 0});
    ctrl.OnLButtonDown(At(2), MK_CONTROL, POINT{0, 0});
    ctrl.OnRButtonUp(At(2), 0);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    EXPECT_EQ(host.menus, 1);
    ctrl.OnRButtonUp(POINT{5, 290}, 0);  // empty space
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    ctrl.OnRButtonUp(At(4), 0);
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
    EXPECT_EQ(host.menus, 3);
}

TEST_F(FolderWindowImplTest, TypeAheadFindsTheNextNameInAnyCaseAndWraps)
{
    Open("photos");
    const int beach = Index(L"Beach.jpg");
    const int beach2 = Index(L"beach2.jpg");
    ASSERT_GE(beach, 0);
    ASSERT_GE(beach2, 0);
    struct Step {
        UINT key;
        DWORD keys;
        int focus;
    };
    const Step steps[] = {
        {'B', 0, beach},                 // no focus: from the top
        {'B', 0, beach2},                // the next, in another case
        {'B', 0, beach},                 // none after: wraps to the top
        {'Z', 0, beach},                 // no match: nothing
        {'F', MK_CONTROL, beach},    // Ctrl is a command, not a search
        {'F', MK_SHIFT, Index(L"fox.jpg")},
        {'1', 0, Index(L"fox.jpg")},
    };
    for (const Step& step : steps) {
        ctrl.OnKeyDown(step.key, step.keys);
        EXPECT_EQ(Focus(), step.focus) << static_cast<char>(step.key);
    }
    EXPECT_EQ(Selected(), (std::vector<int>{Index(L"fox.jpg")}));
}

TEST_F(FolderWindowImplTest, ArrowKeysStopAtTheEdges)
{
    Open("photos");  // 3 columns: rows 0-2, 3-5, 6
    struct Step {
        int from;
        UINT key;
        int to;
    };
    const Step steps[] = {
        {1, QV::VK_UP, 1},       {1, QV::VK_PRIOR, 1},
        {0, QV::VK_LEFT, 0},     {6, QV::VK_RIGHT, 6},
        {4, QV::VK_DOWN, 4},     {5, QV::VK_NEXT, 5},
        {3, QV::VK_DOWN, 6},     {6, QV::VK_UP, 3},
        {2, QV::VK_RIGHT, 3},    {3, QV::VK_LEFT, 2},
        {2, QV::VK_HOME, 0},     {2, QV::VK_END, 6},
    };
    for (const Step& step : steps) {
        state.Select(step.from, 0, true);
        ctrl.OnKeyDown(step.key, 0);
        EXPECT_EQ(Focus(), step.to) << step.from << " key " << step.key;
        EXPECT_EQ(Selected(), (std::vector<int>{step.to}));
    }
    state.Select(3, 0, true);
    ctrl.OnXButtonUp(1);
    EXPECT_EQ(Focus(), 2);
    ctrl.OnXButtonUp(2);
    EXPECT_EQ(Focus(), 3);
}

TEST_F(FolderWindowImplTest, UnknownLayoutTypesGiveTheMatrix)
{
    Open("photos");
    ctrl.SetLayout(5);
    EXPECT_EQ(ctrl.GetLayoutType(), QV::kFolderLayoutMatrix);
    ctrl.SetLayout(1);
    EXPECT_EQ(ctrl.GetLayoutType(), QV::kFolderLayoutDetail);
    EXPECT_EQ(ctrl.Geometry().scroll.columns, 1);
}

TEST_F(FolderWindowImplTest, ADueRefreshRunsOnce)
{
    Open("photos");
    int refreshed = 0;
    struct Counter {
        int* count;
        void On() { ++*count; }
    } counter{&refreshed};
    state.FolderRefreshed.Add(&counter, &Counter::On);
    ctrl.OnIdle();
    EXPECT_EQ(refreshed, 0);
    state.SetRefreshDue(now + 1000);
    ctrl.OnIdle();
    EXPECT_EQ(refreshed, 0);
    now += 1001;
    QV::Test::WriteText(temp.path / "photos" / "gnu.jpg", "g");
    ctrl.OnIdle();
    ctrl.OnIdle();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(state.GetItemCount(), 8);
    state.FolderRefreshed.Remove(&counter);
}

TEST_F(FolderWindowImplTest, PaintOrderPutsFocusAndHoverLastAndSetsTheScanPosition)
{
    Open("photos");
    state.Select(1, 0, true);
    ctrl.OnMouseMove(At(4));
    EXPECT_EQ(ctrl.ItemsToPaint(RECT{0, 0, 400, 300}), (std::vector<int>{0, 2, 3, 5, 6, 1, 4}));
    // Only the second row: focus and hover drawn only when inside.
    const RECT row = ctrl.ClientCell(3);
    EXPECT_EQ(ctrl.ItemsToPaint(RECT{row.left, row.top, row.right - 1, row.bottom - 1}), (std::vector<int>{3}));
    EXPECT_EQ(state.GetFolder()->GetScanPosition(), 3);
    ctrl.OnMouseLeave();
    EXPECT_EQ(ctrl.GetHoverIndex(), -1);
}

TEST_F(FolderWindowImplTest, TheHoveredMatrixThumbnailZoomsInThreeTicks)
{
    Open("photos", QV::kFolderLayoutMatrix);
    ctrl.OnMouseMove(At(2));
    EXPECT_EQ(ctrl.GetZoom(), 40);
    ctrl.OnIdle();
    ctrl.OnIdle();
    EXPECT_EQ(ctrl.GetZoom(), 100);
}

TEST_F(FolderWindowImplTest, ArrangeByTogglesTheDirectionOfTheSameKey)
{
    Open("photos");
    state.arrangeBy = 0;
    state.ascending = true;
    ctrl.ArrangeBy(0);
    EXPECT_FALSE(state.ascending.load());
    EXPECT_EQ(state.GetFolder()->GetItemName(0), L"fox.jpg");
    ctrl.ArrangeBy(1);
    EXPECT_EQ(state.arrangeBy.load(), 1);
    EXPECT_TRUE(state.ascending.load());
    ctrl.ArrangeByDirection(0, true);
    EXPECT_EQ(state.GetFolder()->GetItemName(0), L"apple.jpg");
    const std::vector<std::string> calls = coupling.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetProgress 1"), 1);
}

TEST_F(FolderWindowImplTest, ChangedItemsAreRepaintedOnceWhileAWorkerMarksThem)
{
    Open("photos");
    const QV::RefPtr<QV::Folder> folder = state.GetFolder();
    const int count = folder->GetCount();
    // The worker marks every item changed, one at a time under the folder's
    // lock, while the control paints and collects; no lock order can deadlock.
    std::atomic<int> marked{0};
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) {
            folder->SetItemFlags(i, 0, QV::FolderItem::Changed | QV::FolderItem::Loaded);
            marked = i + 1;
        }
    });
    while (marked.load() < count) {
        ctrl.ItemsToPaint(RECT{0, 0, 400, 300});
        ctrl.RedrawLoadedThumbnails();
    }
    worker.join();
    ctrl.RedrawLoadedThumbnails();
    // Each item invalidated exactly once: each flag is cleared as it is seen.
    EXPECT_EQ(static_cast<int>(host.invalidated.size()), count);
    std::map<std::pair<int, int>, int> seen;
    for (const RECT& rect : host.invalidated)
        ++seen[{rect.left, rect.top}];
    EXPECT_EQ(static_cast<int>(seen.size()), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(folder->GetItemFlags(i) & QV::FolderItem::Changed, 0u);
    host.invalidated.clear();
    ctrl.RedrawLoadedThumbnails();
    EXPECT_TRUE(host.invalidated.empty());
}

TEST_F(FolderWindowImplTest, EnterOpensTheFocusAndDoubleClickMayShowItFullScreen)
{
    Open("photos");
    ctrl.OnKeyDown(QV::VK_RETURN, 0);
    EXPECT_TRUE(opened.empty());  // no focus
    state.Select(3, 0, true);
    ctrl.OnKeyDown(QV::VK_RETURN, MK_CONTROL);
    EXPECT_TRUE(opened.empty());
    ctrl.OnKeyDown(QV::VK_RETURN, 0);
    ASSERT_EQ(opened.size(), 1u);
    ctrl.OnLButtonDblClk(POINT{5, 290}, 0);  // empty space
    EXPECT_EQ(opened.size(), 1u);
    ctrl.OnLButtonDblClk(At(2), 0);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(Focus(), 2);
}

}  // namespace

namespace {

TEST_F(FolderWindowImplTest, OnlyANewThumbnailSizeReloadsTheFolder)
{
    Open("photos");
    struct Counter {
        int count = 0;
        void On() { ++count; }
    } refreshed;
    state.FolderRefreshed.Add(&refreshed, &Counter::On);
    ctrl.CheckThumbnailSize();
    EXPECT_EQ(refreshed.count, 0);
    ctrl.settings.thumbnail = SIZE{160, 120};
    ctrl.CheckThumbnailSize();
    EXPECT_EQ(refreshed.count, 1);
    EXPECT_EQ(ctrl.Geometry().cell.cellWidth, 168);
    ctrl.CheckThumbnailSize();
    EXPECT_EQ(refreshed.count, 1);
    state.FolderRefreshed.Remove(&refreshed);
}

}  // namespace

namespace {

TEST_F(FolderWindowImplTest, TheDescriptionColumnNeedsTheSettingAndADescription)
{
    struct Case {
        const char* name;
        const char* folder;
        bool setting;
    };
    // None of these items has a description: the column never shows.
    const Case cases[] = {{"setting on", "photos", true}, {"setting off", "photos", false}, {"empty", "empty", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl.settings.showDescriptions = c.setting;
        Open(c.folder, QV::kFolderLayoutDetail);
        EXPECT_FALSE(ctrl.ShowsDescriptions());
        EXPECT_FALSE(ctrl.HasDescriptions());
    }
}

}  // namespace
