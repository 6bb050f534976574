/*
 * Drives the logic of the thumbnail control directly, with no real window. A test opens a
 * temporary folder through the fixture, sends presses, keys or idle calls to the control, and
 * reads the outcome from the folder's focus and selection, the geometry, the records of the fakes
 * or the disk. The folder state and the control are separate objects, so a test that refreshes
 * through the state calls the control's own handler afterwards where the control has to follow.
 * Items made by saving, pasting or creating a folder are selected only after that second call.
 */
#include "browser/folder_window_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "formats/image_loader_registry.h"
#include "imaging/uri_list_data_object.h"
#include "platform/data_object.h"
#include "platform/global_memory.h"
#include "platform/shell_namespace.h"
#include "support/test_labels.h"
#include "tests/browser/folder_window_fixture.h"

namespace {

using QV::FolderWindowImpl;
using QV::IFolderWindowHost;
using FolderWindowImplTest = QV::Test::FolderWindowFixture;

// With no items the scroll extent falls back to the client size, 400 by 300, instead of shrinking
// to zero, and this holds in each of the three layouts.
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
        // A press that hits no item must leave the focus at -1, the value that stands for no
        // focus.
        ctrl.OnLButtonDown(POINT{10, 10}, 0, POINT{10, 10});
        EXPECT_EQ(Focus(), -1);
        EXPECT_TRUE(opened.empty());
    }
    // A minimised window on an empty folder.
    ctrl.OnSize(SIZE{0, 0});
    // Even a client area of zero width leaves an extent of at least 1.
    EXPECT_GE(ctrl.Geometry().scroll.extent.cx, 1);
}

TEST_F(FolderWindowImplTest, LeftPressSelectsAndAPlainClickOnASelectedItemNarrowsTheSelection)
{
    Open("photos");
    // The plain press on item 1 sets the start of the range, so the Shift press on item 3 selects
    // 1 to 3.
    ctrl.OnLButtonDown(At(1), 0, POINT{0, 0});
    ctrl.OnLButtonDown(At(3), MK_SHIFT, POINT{0, 0});
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // Empty space: the selection stays.
    ctrl.OnLButtonDown(POINT{5, 290}, 0, POINT{0, 0});
    ctrl.OnLButtonDown(POINT{399, 10}, 0, POINT{0, 0});
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // A drag that drops keeps the whole selection.
    host.drag = IFolderWindowHost::DragResult::Dropped;
    // Item 2 is already selected, so the press may not narrow the selection before the result of
    // the drag is known. Otherwise a drag of three items would carry only one.
    ctrl.OnLButtonDown(At(2), 0, POINT{0, 0});
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // Press and release without a drop: only that item.
    host.drag = IFolderWindowHost::DragResult::NoDrag;
    // The same press with NoDrag counts as a click, and the selection shrinks from 1, 2, 3 to 2.
    ctrl.OnLButtonDown(At(2), 0, POINT{0, 0});
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    EXPECT_EQ(Focus(), 2);
}

// The image pane follows the focus: a click that leaves the focus on the
// item pressed tells it, also when it was there already (the pane may show
// another file, or none); a press that dropped the selection somewhere, or a
// click that deselected the item, asks for nothing.
TEST_F(FolderWindowImplTest, AClickOnTheFocusedItemTellsTheFocusAgain)
{
    struct Counter {
        void Changed() { ++count; }
        int count = 0;
    } told;
    Open("photos");
    // The counter is a local object while the state belongs to the fixture, so it has to be
    // removed before the test ends.
    state.FocusChanged.Add(&told, &Counter::Changed);
    // The rows build on each other: the first selects item 2, the fifth deselects it with Ctrl,
    // and the sixth can select it again only because of the fifth.
    const struct {
        const char* name;
        int item;
        DWORD keys;
        IFolderWindowHost::DragResult drag;
        int told;
    } clicks[] = {
        {"another item", 2, 0, IFolderWindowHost::DragResult::NoDrag, 1},
        {"the focused item again", 2, 0, IFolderWindowHost::DragResult::NoDrag, 1},
        {"again, after a drag that was not dropped", 2, 0, IFolderWindowHost::DragResult::NotDropped, 1},
        {"a drag of it that dropped", 2, 0, IFolderWindowHost::DragResult::Dropped, 0},
        {"Ctrl deselects it", 2, MK_CONTROL, IFolderWindowHost::DragResult::NoDrag, 0},
        {"Ctrl selects it again", 2, MK_CONTROL, IFolderWindowHost::DragResult::NoDrag, 1},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        host.drag = click.drag;
        // Reset before each press, so the expected number is that of one click and not a running
        // total.
        told.count = 0;
        ctrl.OnLButtonDown(At(click.item), click.keys, POINT{0, 0});
        EXPECT_EQ(told.count, click.told);
        // The focus stays on item 2 even in the rows that tell nothing, so a missing notice does
        // not mean that the focus moved.
        EXPECT_EQ(Focus(), click.item);
    }
    told.count = 0;
    ctrl.OnLButtonDown(POINT{5, 290}, 0, POINT{0, 0});  // empty space
    EXPECT_EQ(told.count, 0);
    state.FocusChanged.Remove(&told);
}

TEST_F(FolderWindowImplTest, RightClickKeepsASelectionOrReplacesIt)
{
    Open("photos");
    ctrl.OnLButtonDown(At(0), 0, POINT{0, 0});
    ctrl.OnLButtonDown(At(2), MK_CONTROL, POINT{0, 0});
    // Item 2 belongs to the selection of 0 and 2, so the menu applies to both and nothing is
    // narrowed.
    ctrl.OnRButtonUp(At(2), 0);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    EXPECT_EQ(host.menus, 1);
    ctrl.OnRButtonUp(POINT{5, 290}, 0);  // empty space
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    // Item 4 is outside the selection and therefore replaces it.
    ctrl.OnRButtonUp(At(4), 0);
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
    // All three clicks open a menu, including the one on empty space.
    EXPECT_EQ(host.menus, 3);
}

TEST_F(FolderWindowImplTest, TypeAheadFindsTheNextNameInAnyCaseAndWraps)
{
    Open("photos");
    const int beach = Index(L"Beach.jpg");
    const int beach2 = Index(L"beach2.jpg");
    // FindItem could give -1 for a missing name, which would look the same as no focus in the
    // steps below.
    ASSERT_GE(beach, 0);
    ASSERT_GE(beach2, 0);
    struct Step {
        UINT key;
        DWORD keys;
        int focus;
    };
    // The steps share one focus, so their order counts. It goes from none to 1, then 2, back to 1,
    // stays at 1 for Z and for Ctrl with F, moves to 6 for Shift with F, and stays at 6 for the
    // digit.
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
    // Type-ahead moves the selection along with the focus, so no earlier match stays selected.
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
    // Down adds the three columns and is ignored when the result passes the last item: 3 + 3 = 6
    // is accepted, 4 + 3 = 7 is not. Left and Right go by index and cross rows, so Right on 2, the
    // end of the first row, gives 3.
    const Step steps[] = {
        {1, QV::VK_UP, 1},       {1, QV::VK_PRIOR, 1},
        {0, QV::VK_LEFT, 0},     {6, QV::VK_RIGHT, 6},
        {4, QV::VK_DOWN, 4},     {5, QV::VK_NEXT, 5},
        {3, QV::VK_DOWN, 6},     {6, QV::VK_UP, 3},
        {2, QV::VK_RIGHT, 3},    {3, QV::VK_LEFT, 2},
        {2, QV::VK_HOME, 0},     {2, QV::VK_END, 6},
    };
    for (const Step& step : steps) {
        // Each step starts from a fresh single selection and so does not depend on the one before.
        state.Select(step.from, 0, true);
        ctrl.OnKeyDown(step.key, 0);
        EXPECT_EQ(Focus(), step.to) << step.from << " key " << step.key;
        EXPECT_EQ(Selected(), (std::vector<int>{step.to}));
    }
    state.Select(3, 0, true);
    // The extra mouse buttons step by one item: the first goes back from 3 to 2, the second
    // forward to 3 again.
    ctrl.OnXButtonUp(1);
    EXPECT_EQ(Focus(), 2);
    ctrl.OnXButtonUp(2);
    EXPECT_EQ(Focus(), 3);
}

TEST_F(FolderWindowImplTest, UnknownLayoutTypesGiveTheMatrix)
{
    Open("photos");
    // 5 is not a known layout, and the control falls back to the matrix rather than keeping the
    // layout it had.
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
    // The clock stands at 100000, so the refresh is due at 101000. The idle call before that does
    // nothing, and the step of 1001 takes the clock just past it.
    state.SetRefreshDue(now + 1000);
    ctrl.OnIdle();
    EXPECT_EQ(refreshed, 0);
    now += 1001;
    QV::Test::WriteText(temp.path / "photos" / "gnu.jpg", "g");
    ctrl.OnIdle();
    // The second idle call finds nothing due any more, because the refresh clears its own due
    // time; otherwise the count would be 2.
    ctrl.OnIdle();
    EXPECT_EQ(refreshed, 1);
    // The eighth item is the file written just before the refresh, so the folder really was read
    // again.
    EXPECT_EQ(state.GetItemCount(), 8);
    state.FolderRefreshed.Remove(&counter);
}

TEST_F(FolderWindowImplTest, PaintOrderPutsFocusAndHoverLastAndSetsTheScanPosition)
{
    Open("photos");
    state.Select(1, 0, true);
    ctrl.OnMouseMove(At(4));
    // Items painted later cover earlier ones. Focus 1 and hover 4 are taken out of the ascending
    // order and put at the end, the hovered item last of all.
    EXPECT_EQ(ctrl.ItemsToPaint(RECT{0, 0, 400, 300}), (std::vector<int>{0, 2, 3, 5, 6, 1, 4}));
    // Only the second row: focus and hover drawn only when inside.
    const RECT row = ctrl.ClientCell(3);
    // The rectangle ends one pixel short of the cell of item 3, so no neighbour touches it, and
    // neither the focused nor the hovered item is added from outside.
    EXPECT_EQ(ctrl.ItemsToPaint(RECT{row.left, row.top, row.right - 1, row.bottom - 1}), (std::vector<int>{3}));
    // Asking for the items to paint has a side effect: the folder's scan position moves to item 3,
    // the only one in this rectangle.
    EXPECT_EQ(state.GetFolder()->GetScanPosition(), 3);
    ctrl.OnMouseLeave();
    EXPECT_EQ(ctrl.GetHoverIndex(), -1);
}

TEST_F(FolderWindowImplTest, TheHoveredItemsTipGoesWhenTheItemsChangeUnderTheMouse)
{
    Open("photos");
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"refreshed", [&] { ctrl.OnFolderRefreshed(); }},
        {"another folder", [&] { ctrl.OnFolderChanged(); }},
        {"reset", [&] { ctrl.Reset(); }},
        {"another layout", [&] { ctrl.SetLayout(QV::kFolderLayoutMatrix); }},
    };
    for (const auto& c : cases) {
        // Every change clears the hover, so the mouse has to move onto the item again before the
        // next case. The layout change comes last because it also moves the cells.
        ctrl.OnMouseMove(At(2));
        ASSERT_TRUE(host.toolTipActive) << c.name;
        c.change();
        EXPECT_EQ(ctrl.GetHoverIndex(), -1) << c.name;
        EXPECT_FALSE(host.toolTipActive) << c.name << ": the tip of an item that may be gone";
    }
}

TEST_F(FolderWindowImplTest, TheHoveredMatrixThumbnailZoomsInThreeTicks)
{
    Open("photos", QV::kFolderLayoutMatrix);
    ctrl.OnMouseMove(At(2));
    // Entering the item already counts as the first tick and sets 40; the two idle calls that
    // follow bring the zoom to 100.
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
    // Key 0 is already in use, so asking for it again flips the direction, and the last name comes
    // first.
    ctrl.ArrangeBy(0);
    EXPECT_FALSE(state.ascending.load());
    EXPECT_EQ(state.GetFolder()->GetItemName(0), L"fox.jpg");
    // A different key starts ascending, although the direction before it was descending.
    ctrl.ArrangeBy(1);
    EXPECT_EQ(state.arrangeBy.load(), 1);
    EXPECT_TRUE(state.ascending.load());
    // Here the direction is given and not toggled, so ascending by name holds whatever was set
    // before.
    ctrl.ArrangeByDirection(0, true);
    EXPECT_EQ(state.GetFolder()->GetItemName(0), L"apple.jpg");
    const std::vector<std::string> calls = coupling.Calls();
    // Counts over the whole recording, from opening the folder through the three sorts, and the
    // call must occur exactly once.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetProgress 1"), 1);
}

TEST_F(FolderWindowImplTest, ChangedItemsAreRepaintedOnceWhileAWorkerMarksThem)
{
    Open("photos");
    // The reference keeps this folder alive for the worker as long as the test runs.
    const QV::RefPtr<QV::Folder> folder = state.GetFolder();
    const int count = folder->GetCount();
    // The worker marks every item changed, one at a time under the folder's
    // lock, while the control paints and collects; no lock order can deadlock.
    std::atomic<int> marked{0};
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) {
            // The second argument names the flags to clear and the third those to set, so this
            // adds both flags and removes none.
            folder->SetItemFlags(i, 0, QV::FolderItem::Changed | QV::FolderItem::Loaded);
            marked = i + 1;
        }
    });
    // Marks made after the last pass of this loop may still be uncollected when it ends, which is
    // why one more pass follows the join.
    while (marked.load() < count) {
        ctrl.ItemsToPaint(RECT{0, 0, 400, 300});
        ctrl.RedrawLoadedThumbnails();
    }
    worker.join();
    ctrl.RedrawLoadedThumbnails();
    // Each item invalidated exactly once: each flag is cleared as it is seen.
    EXPECT_EQ(static_cast<int>(host.invalidated.size()), count);
    // Counting distinct corners shows that the total was not reached by repainting one item twice
    // and missing another.
    std::map<std::pair<int, int>, int> seen;
    for (const RECT& rect : host.invalidated)
        ++seen[{rect.left, rect.top}];
    EXPECT_EQ(static_cast<int>(seen.size()), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(folder->GetItemFlags(i) & QV::FolderItem::Changed, 0u);
    host.invalidated.clear();
    // With all the flags cleared a further pass has nothing to invalidate.
    ctrl.RedrawLoadedThumbnails();
    EXPECT_TRUE(host.invalidated.empty());
}
QV_TEST_STARTS_THREADS(FolderWindowImplTest, ChangedItemsAreRepaintedOnceWhileAWorkerMarksThem);

TEST_F(FolderWindowImplTest, ResultsArrivingInAnEmptiedListAreLaidOutAndReachable)
{
    // A search empties the list and resets the window; its results then come
    // in while it runs, each progress notice redrawing the loaded thumbnails.
    for (const int layout : {QV::kFolderLayoutNormal, QV::kFolderLayoutDetail, QV::kFolderLayoutMatrix}) {
        SCOPED_TRACE(layout);
        Open("photos", layout);
        const QV::RefPtr<QV::Folder> folder = state.GetFolder();
        folder->Clear();
        // Clearing the folder tells the control nothing; the reset brings its layout back to an
        // empty list, one client height tall.
        ctrl.Reset();
        EXPECT_EQ(ctrl.Geometry().scroll.extent.cy, 300);
        constexpr int kResults = 300;
        for (int i = 0; i < kResults; ++i) {
            // The items go straight into the folder without a refresh, so the control learns of
            // the new count only through RedrawLoadedThumbnails.
            folder->AddItem(QV::RefPtr<QV::FolderItem>(new QV::RefObj<QV::FolderItem>()));
            // This redraws at 0, 50 and so on up to 250, which leaves items 251 to 299 to be laid
            // out by the call after the loop.
            if (i % 50 == 0)
                ctrl.RedrawLoadedThumbnails();
        }
        // The pass ends: the list is final.
        ctrl.RedrawLoadedThumbnails();
        const QV::FolderGeometry& geometry = ctrl.Geometry();
        // The matrix fits every cell into the window; the others scroll.
        if (layout != QV::kFolderLayoutMatrix) {
            EXPECT_GT(geometry.scroll.extent.cy, 300);
        }
        // The extent must reach the bottom of the last cell, or the last results could not be
        // scrolled to.
        EXPECT_GE(geometry.scroll.extent.cy, ctrl.ClientCell(kResults - 1).bottom);
        // End shows the last result (the window answers the document's focus event).
        ctrl.OnKeyDown(35, 0);
        EXPECT_EQ(Focus(), kResults - 1);
        // The key moves the focus in the state; this call makes the control scroll to it, so
        // without it the last cell could still lie below the client area.
        ctrl.OnFocusChanged();
        const RECT last = ctrl.ClientCell(kResults - 1);
        EXPECT_GE(last.top, 0);
        EXPECT_LE(last.bottom, 300);
    }
}

TEST_F(FolderWindowImplTest, EnterOpensTheFocusAndDoubleClickMayShowItFullScreen)
{
    Open("photos");
    ctrl.OnKeyDown(QV::VK_RETURN, 0);
    EXPECT_TRUE(opened.empty());  // no focus
    state.Select(3, 0, true);
    // Enter with Ctrl does not open the item even though there is a focus.
    ctrl.OnKeyDown(QV::VK_RETURN, MK_CONTROL);
    EXPECT_TRUE(opened.empty());
    ctrl.OnKeyDown(QV::VK_RETURN, 0);
    ASSERT_EQ(opened.size(), 1u);
    ctrl.OnLButtonDblClk(POINT{5, 290}, 0);  // empty space
    EXPECT_EQ(opened.size(), 1u);
    // The double click opens the item under the mouse and moves the focus to it from 3.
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
    // The size has not changed since the folder was opened, so the check must not cost a reload.
    ctrl.CheckThumbnailSize();
    EXPECT_EQ(refreshed.count, 0);
    ctrl.settings.thumbnail = SIZE{160, 120};
    ctrl.CheckThumbnailSize();
    EXPECT_EQ(refreshed.count, 1);
    // The geometry is already rebuilt when the check returns: 160 for the thumbnail and 8 more
    // give 168.
    EXPECT_EQ(ctrl.Geometry().cell.cellWidth, 168);
    // The first check has taken over the new size, so a repeated one finds no difference.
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
        // Set before the folder is opened, so the setting is in place when the layout is chosen.
        ctrl.settings.showDescriptions = c.setting;
        Open(c.folder, QV::kFolderLayoutDetail);
        EXPECT_FALSE(ctrl.ShowsDescriptions());
        EXPECT_FALSE(ctrl.HasDescriptions());
    }
}

// What another program makes of a file: ImageMagick's format and size.
std::string Identify(const std::filesystem::path& path)
{
    // Stays empty when the pipe cannot be opened or nothing is printed, so a comparison with the
    // expected format and size then fails.
    std::string output;
    if (FILE* pipe = ::popen(("identify -format '%m %wx%h' '" + path.string() + "' 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// One page of 8 by 6 pixels. Tests look for exactly this size in the written file, so the two have
// to change together.
QV::Image Picture()
{
    QV::Image image;
    image.CreatePage(RECT{0, 0, 8, 6}, QV::PixelFormat24);
    return image;
}

TEST_F(FolderWindowImplTest, NewImagesTakeTheFirstFreeNumberAndAreSelectedAfterTheRefresh)
{
    std::filesystem::create_directories(temp.path / "new");
    // The existing files hold plain text, which makes it easy to see afterwards that saving left
    // them alone.
    QV::Test::WriteText(temp.path / "new" / "New Image.jpg", "first");
    QV::Test::WriteText(temp.path / "new" / "New Image 2.jpg", "second");
    Open("new");
    const ImageLoaderRegistry registry;
    // The control keeps only a pointer, so the registry must live as long as the control may save.
    ctrl.services.registry = &registry;
    QV::Test::RecordingMessageBoxHost boxes;
    ASSERT_TRUE(ctrl.SaveNewImage(Picture()));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Identify(temp.path / "new" / "New Image 3.jpg"), "JPEG 8x6");
    EXPECT_EQ(QV::Test::ReadText(temp.path / "new" / "New Image.jpg"), "first");
    EXPECT_EQ(QV::Test::ReadText(temp.path / "new" / "New Image 2.jpg"), "second");
    // Saving only remembers the new name. The refresh brings the file into the list, and the
    // control's handler then finds and selects it; the other order would search a list without it.
    state.RefreshFolder(false);
    ctrl.OnFolderRefreshed();
    EXPECT_EQ(Focus(), Index(L"New Image 3.jpg"));
    EXPECT_EQ(Selected(), std::vector<int>{Index(L"New Image 3.jpg")});
    // An image without pages writes nothing.
    EXPECT_FALSE(ctrl.SaveNewImage(QV::Image()));
    EXPECT_FALSE(std::filesystem::exists(temp.path / "new" / "New Image 4.jpg"));
}

TEST_F(FolderWindowImplTest, NewImagesFollowTheCaptureFormatAndReportAFolderTheyCannotBeWrittenTo)
{
    {
        // The inner block closes the archive before the first save, which takes its format, and
        // with it the extension, from this section.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(L"Capture"));
        archive.WriteString(L"Loader", L"PNG");
        archive.EndWriteSection();
    }
    std::filesystem::create_directories(temp.path / "png");
    Open("png");
    const ImageLoaderRegistry registry;
    ctrl.services.registry = &registry;
    QV::Test::RecordingMessageBoxHost boxes;
    ASSERT_TRUE(ctrl.SaveNewImage(Picture()));
    EXPECT_EQ(Identify(temp.path / "png" / "New Image.png"), "PNG 8x6");
    EXPECT_EQ(ctrl.pendingName, L"New Image.png");
    // Without the write permission the folder can still be listed and searched for a free number,
    // but no file can be created in it.
    std::filesystem::permissions(temp.path / "png", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        const QV::Test::PermissionsApply asAUser;
        EXPECT_FALSE(ctrl.SaveNewImage(Picture()));
    }
    // Given back at once, because files cannot be removed from a folder without write permission.
    std::filesystem::permissions(temp.path / "png", std::filesystem::perms::owner_all);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(L"cannot be opened or created"), std::wstring::npos) << boxes.shown[0].text;
    // New Image.png exists from the first save, so the failed attempt was for number 2, and the
    // message names that full path.
    EXPECT_NE(boxes.shown[0].text.find(temp.Wide("png/New Image 2.png")), std::wstring::npos) << boxes.shown[0].text;
}

TEST_F(FolderWindowImplTest, NewFoldersTakeTheFirstFreeNumber)
{
    // Folders count from 1 after the bare name, whereas images go from the bare name to 2.
    std::filesystem::create_directories(temp.path / "tree" / "New Folder");
    Open("tree");
    QV::Test::RecordingMessageBoxHost boxes;
    ASSERT_TRUE(ctrl.NewFolder());
    EXPECT_TRUE(std::filesystem::is_directory(temp.path / "tree" / "New Folder 1"));
    ASSERT_TRUE(ctrl.NewFolder());
    EXPECT_TRUE(std::filesystem::is_directory(temp.path / "tree" / "New Folder 2"));
    state.RefreshFolder(false);
    ctrl.OnFolderRefreshed();
    // Two folders were made before the refresh and only the later one is selected, since one
    // pending name replaces the other.
    EXPECT_EQ(Selected(), std::vector<int>{Index(L"New Folder 2")});
    // A file in the way of a name is never replaced: the next number is taken.
    QV::Test::WriteText(temp.path / "tree" / "New Folder 3", "a file");
    ASSERT_TRUE(ctrl.NewFolder());
    EXPECT_EQ(QV::Test::ReadText(temp.path / "tree" / "New Folder 3"), "a file");
    EXPECT_TRUE(std::filesystem::is_directory(temp.path / "tree" / "New Folder 4"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FolderWindowImplTest, ArchiveNameIsTheOneSelectedItemOrTheFolderWithoutExtension)
{
    std::filesystem::create_directories(temp.path / "trip.2020");
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "notes", "archive.tar.gz"})
        QV::Test::WriteText(temp.path / "trip.2020" / name, name);
    ASSERT_TRUE(state.OpenFolderPath(temp.Wide("trip.2020")));
    // Exactly one selected item lends its name; none or several fall back to the folder. Only the
    // part after the last dot is dropped, so trip.2020 gives trip and archive.tar.gz gives
    // archive.tar.
    const struct {
        std::vector<const wchar_t*> selected;
        const wchar_t* expected;
    } cases[] = {
        {{L"IMG_0001.JPG"}, L"IMG_0001"},
        {{L"IMG_0001.JPG", L"IMG_0002.JPG"}, L"trip"},
        {{}, L"trip"},
        {{L"notes"}, L"notes"},
        {{L"archive.tar.gz"}, L"archive.tar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QV::RefPtr<QV::Folder> folder = state.GetFolder();
        // Clears what the previous case selected, which the row with no selection depends on.
        for (int i = 0; i < folder->GetCount(); ++i)
            folder->SetItemFlags(i, QV::FolderItem::Selected, 0);
        for (const wchar_t* name : c.selected)
            folder->SetItemFlags(Index(name), 0, QV::FolderItem::Selected);
        folder->UpdateAnySelected();
        EXPECT_EQ(ctrl.GetArchiveName(), c.expected);
    }
}

TEST_F(FolderWindowImplTest, FocusAfterADeletionMovesToTheNextUnselectedItem)
{
    Open("photos");
    // The search starts after the focus and skips selected items. With focus 1 and items 1 and 2
    // selected it passes 2 and stops at 3; with no focus it starts at 0 and stops at 2.
    const struct {
        int focus;
        std::vector<int> selected;
        int expectedFocus;
        std::vector<int> expectedSelected;
    } cases[] = {
        {1, {1, 2}, 3, {3}},
        {-1, {0, 1}, 2, {2}},
        {5, {5, 6}, 5, {5, 6}},  // nothing unselected after the focus: unchanged
        {6, {6}, 6, {6}},        // the focus is the last item
        {2, {0, 2}, 3, {3}},     // selected items before the focus do not matter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        QV::RefPtr<QV::Folder> folder = state.GetFolder();
        for (int i = 0; i < folder->GetCount(); ++i)
            folder->SetItemFlags(i, QV::FolderItem::Selected, 0);
        for (const int index : c.selected)
            folder->SetItemFlags(index, 0, QV::FolderItem::Selected);
        folder->SetFocus(c.focus);
        // Nothing is deleted here; the call only moves focus and selection to an item that is not
        // among those selected.
        ctrl.FocusNextUnselected();
        EXPECT_EQ(Focus(), c.expectedFocus);
        EXPECT_EQ(Selected(), c.expectedSelected);
    }
}

TEST_F(FolderWindowImplTest, PasteCopiesOrMovesTheClipboardsFilesAndFilesWinOverAPicture)
{
    std::filesystem::create_directories(temp.path / "from");
    std::filesystem::create_directories(temp.path / "to");
    QV::Test::WriteText(temp.path / "from" / "a.txt", "a");
    QV::Test::WriteText(temp.path / "from" / "b.txt", "b");
    Open("to");
    const ImageLoaderRegistry registry(ImageLoaderRegistry::Contents::Empty);
    ctrl.services.registry = &registry;
    // Files and a picture are offered together; the files are copied and no new image appears.
    clipboard.files = {temp.Wide("from/a.txt")};
    clipboard.offersImage = true;
    clipboard.image = Picture();
    ASSERT_TRUE(ctrl.Paste());
    EXPECT_EQ(QV::Test::ReadText(temp.path / "to" / "a.txt"), "a");
    EXPECT_TRUE(std::filesystem::exists(temp.path / "from" / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(temp.path / "to" / "New Image.jpg"));
    clipboard.files = {temp.Wide("from/b.txt")};
    // A cut turns the paste into a move, so the source must be gone afterwards.
    clipboard.cut = true;
    ASSERT_TRUE(ctrl.Paste());
    EXPECT_EQ(QV::Test::ReadText(temp.path / "to" / "b.txt"), "b");
    EXPECT_FALSE(std::filesystem::exists(temp.path / "from" / "b.txt"));
    // A clash asks the host; No keeps the file that was there.
    QV::Test::WriteText(temp.path / "from" / "a.txt", "newer a");
    // The earlier copy left its file in the target folder, so pasting the same name again now
    // causes the clash.
    clipboard.files = {temp.Wide("from/a.txt")};
    clipboard.cut = false;
    fileHost.answer = OverwriteAnswer::No;
    ctrl.Paste();
    EXPECT_EQ(fileHost.asked, std::vector<std::wstring>{temp.Wide("to/a.txt")});
    EXPECT_EQ(QV::Test::ReadText(temp.path / "to" / "a.txt"), "a");
    // Neither files nor a picture: nothing to paste.
    clipboard.files.clear();
    clipboard.offersImage = false;
    EXPECT_FALSE(ctrl.Paste());
}

TEST_F(FolderWindowImplTest, APastedPictureIsSavedAsANewImageAndSelectedAfterTheRefresh)
{
    std::filesystem::create_directories(temp.path / "paste");
    Open("paste");
    const ImageLoaderRegistry registry;
    ctrl.services.registry = &registry;
    clipboard.offersImage = true;
    clipboard.image = Picture();
    QV::Test::RecordingMessageBoxHost boxes;
    // The clipboard holds no files here, so the paste falls through to the picture and takes the
    // same path as a new image.
    ASSERT_TRUE(ctrl.Paste());
    EXPECT_EQ(Identify(temp.path / "paste" / "New Image.jpg"), "JPEG 8x6");
    state.RefreshFolder(false);
    ctrl.OnFolderRefreshed();
    EXPECT_EQ(Selected(), std::vector<int>{Index(L"New Image.jpg")});
    // Without the registry the operation says so rather than doing nothing.
    ctrl.services.registry = nullptr;
    // A missing registry is an error of the caller and is thrown, unlike a failed write, which
    // returns false and shows a message.
    EXPECT_THROW(ctrl.Paste(), std::logic_error);
}

// Reads the object as a receiving program would and gives an empty string if the format is
// refused. The length comes from the memory block and not from a terminator, and the bytes are
// copied before the block is unlocked and released, because the pointer is not valid after that.
std::string UriListOf(QV::CImageDataObject& object)
{
    const FORMATETC format{QV::CUriListDataObject::UriListFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (object.GetData(&format, &medium) != S_OK)
        return {};
    const auto* bytes = static_cast<const char*>(QV::Platform::GlobalLock(medium.hGlobal));
    std::string list(bytes, QV::Platform::GlobalSize(medium.hGlobal));
    QV::Platform::GlobalUnlock(medium.hGlobal);
    QV::Platform::ReleaseStgMedium(&medium);
    return list;
}

DWORD DropEffectOf(QV::CImageDataObject& object)
{
    const FORMATETC format{QV::CImageDataObject::DropEffectFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (object.GetData(&format, &medium) != S_OK)
        return 0xFFFFFFFF;
    // The value is copied out while the block is still locked.
    const DWORD effect = *static_cast<const DWORD*>(QV::Platform::GlobalLock(medium.hGlobal));
    QV::Platform::GlobalUnlock(medium.hGlobal);
    QV::Platform::ReleaseStgMedium(&medium);
    return effect;
}

TEST_F(FolderWindowImplTest, CopyAndCutPutTheSelectionOnTheClipboardAndNothingSelectedLeavesItAlone)
{
    Open("photos");
    // An empty selection is reported as a failure, and the clipboard keeps what it had.
    EXPECT_TRUE(FAILED(ctrl.CopyToClipboard(false)));
    EXPECT_EQ(clipboard.puts, 0);
    state.Select(Index(L"cat.jpg"), 0, true);
    // Ctrl adds the second item; without it cat.jpg would be dropped from the selection.
    state.Select(Index(L"dog.jpg"), MK_CONTROL, true);
    // True means cut, which shows up below as the move effect; the later call with false offers a
    // copy.
    ASSERT_EQ(ctrl.CopyToClipboard(true), S_OK);
    ASSERT_EQ(clipboard.puts, 1);
    const std::string uris = UriListOf(*clipboard.put);
    // The list is turned back into paths before comparing, so the test does not depend on how the
    // URIs are escaped.
    EXPECT_EQ(QV::Platform::NamesOfUriList(uris), (std::vector<std::wstring>{temp.Wide("photos/cat.jpg"),
                                                                                temp.Wide("photos/dog.jpg")}))
        << uris;
    EXPECT_EQ(DropEffectOf(*clipboard.put), DROPEFFECT_MOVE);
    ASSERT_EQ(ctrl.CopyToClipboard(false), S_OK);
    EXPECT_EQ(DropEffectOf(*clipboard.put), DROPEFFECT_COPY);
}

}  // namespace
