/*
 * Exercises the folder view in a real window: painting in three layouts, keys and clicks,
 * hovering, dragging out, dropping in and the clipboard. The fixture fills a temporary folder with
 * pictures, ties the control to a folder state and a recording coupling, and replaces its clock
 * and drag function, so time and drags are in the tests' hands. Most input is queued, so a test
 * then waits for the state to show the effect before it goes on. Changing the layout starts a
 * fade, which has to end before the painting is judged. Tests that need thumbnails load them with
 * LoadThumbnails.
 */
#include "browser/wx/folder_ctrl.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/recording_message_box_host.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "folder/folder_item_loader.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/image_data_object.h"
#include "imaging/render.h"
#include "imaging/render_surface.h"
#include "imaging/wx/image_data_object_wx.h"
#include "imaging/wx/fade_in.h"
#include "platform/shell_namespace.h"
#include "platform/xmp_toolkit.h"
#include "tests/base/wx/save_screenshot.h"
#include "tests/base/wx/wait_for.h"
#include "tests/base/wx/shared_clipboard.h"

namespace {

// Builds a folder, a frame and a control anew for each test. The control refers to the coupling,
// the state and the clock value held here, so the window has to go before these members do.
class CFolderCtrlTest : public ::testing::Test {
protected:
    // The PNG reader reads XMP through the toolkit, which an earlier suite of
    // this program may have ended: each suite starts and ends its own use.
    static void SetUpTestSuite() { QV::Platform::InitialiseXmpToolkit(); }
    static void TearDownTestSuite() { QV::Platform::TerminateXmpToolkit(); }

    CFolderCtrlTest()
    {
        std::filesystem::create_directories(temp.path / "many");
        // Without the handlers wxImage cannot write the PNG files below.
        wxInitAllImageHandlers();
        for (int i = 0; i < 200; ++i) {
            char name[32];
            // The letter cycles through eight while the number runs on, so picture 10 is c010.png.
            // By name the 25 files of a letter stand together, which leaves names with c well
            // after the first rows for the type-ahead test.
            std::snprintf(name, sizeof name, "%c%03d.png", "abcdefgh"[i % 8], i);
            // Landscape and portrait pictures of a colour of their own.
            const bool wide = i % 3 != 0;
            // Two of three pictures are 160 by 120, the third 90 by 140, so both orientations have
            // to fit the cells.
            wxImage picture(wide ? 160 : 90, wide ? 120 : 140);
            // The red value is i * 37 cut to a byte: picture 7 has 259 - 256 = 3. As 37 is odd, no
            // two of the 200 pictures share it.
            for (int y = 0; y < picture.GetHeight(); ++y)
                for (int x = 0; x < picture.GetWidth(); ++x)
                    picture.SetRGB(x, y, static_cast<unsigned char>(i * 37), static_cast<unsigned char>(x),
                                   static_cast<unsigned char>(y + i));
            // ASSERT cannot be used in a constructor, as it returns from the function; a failed
            // save is noted and the set-up goes on.
            EXPECT_TRUE(picture.SaveFile(wxString((temp.path / "many" / name).string()), wxBITMAP_TYPE_PNG));
        }
        std::filesystem::create_directories(temp.path / "empty");
        QV::CRender::RefreshColors();
        frame = new wxFrame(nullptr, wxID_ANY, "folder", wxDefaultPosition, wxSize(640, 480));
        ctrl = new CFolderCtrl(frame, &coupling, state);
        // Delays in the control pass when a test adds to this value, not with real time.
        ctrl->SetTickSource([this] { return now; });
        // No test drags through the display's real drag and drop.
        ctrl->SetDragDropFunction([this](wxDataObject& data) { return Dragged(data); });
        frame->Show();
        ctrl->SetFocus();
        // Waits for the first paint, so the window has its real size and tests can work with cell
        // positions at once.
        EXPECT_TRUE(QV::Test::WaitFor([this] { return ctrl->IsShownOnScreen() && ctrl->PaintCount() > 0; }));
    }
    // Destroy only schedules the frame for deletion. Yield lets that happen here, while the
    // members the control refers to still exist.
    ~CFolderCtrlTest() override { frame->Destroy(); wxTheApp->Yield(true); }

    void Open(const char* folder)
    {
        // A failure returns from this helper, not from the test that called it.
        ASSERT_TRUE(state.OpenFolderPath(temp.Wide(folder)));
    }
    // Paints the window now and returns what it drew.
    std::vector<int> Paint()
    {
        // The count is taken first, so an earlier paint cannot be mistaken for this one. Update
        // asks for the paint at once, but the toolkit may deliver it later, hence the wait. The
        // indices come back in drawing order, so the last one lies on top.
        const int before = ctrl->PaintCount();
        ctrl->Refresh(false);
        ctrl->Update();
        EXPECT_TRUE(QV::Test::WaitFor([&] { return ctrl->PaintCount() > before; }));
        return ctrl->LastPainted();
    }
    // QueueEvent takes over the event, which must come from new and must not be touched
    // afterwards.
    void Post(wxEvent* event) { ctrl->GetEventHandler()->QueueEvent(event); }
    void PostKey(int code)
    {
        auto* key = new wxKeyEvent(wxEVT_KEY_DOWN);
        // The key code is set in the member itself, as wxKeyEvent has no function for it.
        key->m_keyCode = code;
        key->SetEventObject(ctrl);
        Post(key);
    }
    void PostMouse(wxPoint at, wxEventType type)
    {
        auto* mouse = new wxMouseEvent(type);
        mouse->SetPosition(at);
        mouse->SetEventObject(ctrl);
        Post(mouse);
    }
    // A press, and a release too for a left click.
    void PostClick(wxPoint at, wxEventType type = wxEVT_LEFT_DOWN)
    {
        // A right click is posted as its single event, with no release added.
        PostMouse(at, type);
        if (type == wxEVT_LEFT_DOWN)
            PostMouse(at, wxEVT_LEFT_UP);
    }
    // Records what a drag of the selection offered.
    wxDragResult Dragged(wxDataObject& data)
    {
        // Stands in for the toolkit's drag loop: it notes the offered formats and the list of
        // files, counts the call and returns at once with the result the test chose.
        std::vector<wxDataFormat> formats(data.GetFormatCount());
        data.GetAllFormats(formats.data());
        draggedFormats.clear();
        for (const wxDataFormat& format : formats)
            draggedFormats.push_back(format.GetId().utf8_string());
        const wxDataFormat uris("text/uri-list");
        // The size is asked first because GetDataHere writes straight into the buffer it is given.
        std::string list(data.GetDataSize(uris), '\0');
        data.GetDataHere(uris, list.data());
        draggedUris = list;
        ++drags;
        // The control takes this as the outcome of the drop; a test sets it beforehand.
        return dragResult;
    }
    // Needs an open folder.
    int Focus() { return state.GetFolder()->GetFocus(); }
    // What the thumbnail worker does, item by item: each job runs outside the
    // folder's lock and its result lands under it, marking the item changed.
    void LoadThumbnails()
    {
        ImageLoaderRegistry registry;
        CLoadAny loader{registry};
        const QV::RefPtr<QV::Folder> folder = state.GetFolder();
        for (int i = 0; i < folder->GetCount(); ++i) {
            QV::FolderItemLoader job(SIZE{100, 100});
            // Declared outside the locked block because the same item takes the result later; the
            // reference keeps it alive while the folder is unlocked.
            QV::RefPtr<QV::FolderItem> item;
            {
                QV::CAutoLock lock(folder->GetLock());
                item = folder->GetItem(i);
                // An item with nothing to load says so here and is skipped; leaving the block
                // releases the lock in that case too.
                if (!item || !item->BeginLoad(job))
                    continue;
            }
            // Decoding and composing are the slow part and touch the job alone, so they run
            // without the lock.
            job.Load(&loader, g_EmptySearchCriteria, false);
            QV::ComposeLoadedPages(job);
            QV::CAutoLock lock(folder->GetLock());
            item->EndLoad(job);
            // Marks the item for RedrawLoadedThumbnails; the first test checks that the mark is
            // gone after that call.
            item->SetFlags(0, QV::FolderItem::Changed);
        }
    }

    // Declared before the configuration variable below, which takes its path from it; members are
    // built in this order.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling coupling;
    FolderState state;
    ToolkitGlobalsScope globals;
    DWORD now = 5000;
    int drags = 0;
    wxDragResult dragResult = wxDragNone;
    std::vector<std::string> draggedFormats;
    std::string draggedUris;
    // The frame owns the control as its child window, so destroying the frame removes both.
    wxFrame* frame = nullptr;
    CFolderCtrl* ctrl = nullptr;
};

// Runs the same walk in each layout: click, right, down, type-ahead, end and home. It finishes on
// the first item again, so the next layout starts from the top.
TEST_F(CFolderCtrlTest, EveryLayoutPaintsOnlyTheVisibleItemsAndAnswersKeysAndClicks)
{
    Open("many");
    ASSERT_EQ(state.GetItemCount(), 200);
    LoadThumbnails();
    // Takes up the loaded thumbnails and clears their Changed marks, which the next line checks.
    ctrl->RedrawLoadedThumbnails();
    EXPECT_EQ(state.GetFolder()->GetItemFlags(0) & QV::FolderItem::Changed, 0u);
    ASSERT_TRUE(state.GetFolder()->IsItemImage(0));
    const struct {
        int layout;
        const char* name;
    } layouts[] = {{0, "folder_ctrl_grid"}, {1, "folder_ctrl_detail"}, {2, "folder_ctrl_matrix"}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ctrl->SetLayout(layout.layout);
        // The new layout fades in over the old one.
        ASSERT_TRUE(QV::Test::WaitFor([&] { return !QV::IsFading(*ctrl); }));
        const std::vector<int> painted = Paint();
        ASSERT_FALSE(painted.empty());
        // Only what the window shows: far fewer than 200 in the grid and the
        // rows, and the whole folder fitted into the matrix.
        if (layout.layout == 2)
            EXPECT_EQ(painted.size(), 200u);
        else
            EXPECT_LT(painted.size(), 60u);
        EXPECT_EQ(state.GetFolder()->GetScanPosition(), 0);

        // Asked anew for each layout, since the cells differ in size and place.
        const RECT first = ctrl->Logic().ClientCell(0);
        PostClick(wxPoint((first.left + first.right) / 2, (first.top + first.bottom) / 2));
        ASSERT_TRUE(QV::Test::WaitFor([&] { return Focus() == 0; }));
        PostKey(WXK_RIGHT);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return Focus() == 1; }));
        PostKey(WXK_DOWN);
        // Down moves by a whole row, so from item 1 with 5 columns the focus goes to 6.
        const int columns = ctrl->Logic().Geometry().scroll.columns;
        ASSERT_TRUE(QV::Test::WaitFor([&] { return Focus() == 1 + columns; }));
        PostKey('C');  // type-ahead: the first name with c after the focus
        ASSERT_TRUE(QV::Test::WaitFor([&] {
            return state.GetFolder()->GetItemName(Focus()).front() == L'c' && Focus() > 1 + columns;
        }));
        PostKey(WXK_END);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return Focus() == 199; }));
        // The last item was scrolled into view and painted last but for the hover.
        const std::vector<int> end = Paint();
        ASSERT_FALSE(end.empty());
        EXPECT_NE(std::find(end.begin(), end.end(), 199), end.end());
        // Reaching the last item scrolls the grid and the rows away from 0. The matrix fits the
        // window without scrolling, so the bound -1 lets its position 0 pass.
        EXPECT_GT(state.GetFolder()->GetScanPosition(), layout.layout == 2 ? -1 : 0);
        QV::Test::SaveScreenshot(*ctrl, layout.name);
        PostKey(WXK_HOME);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return Focus() == 0; }));
    }
}

TEST_F(CFolderCtrlTest, TheHoveredMatrixThumbnailGrowsOverItsNeighbours)
{
    Open("many");
    LoadThumbnails();
    ctrl->SetLayout(2);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !QV::IsFading(*ctrl); }));
    // An item well inside the folder, so that neighbours are there for it to grow over.
    const RECT cell = ctrl->Logic().ClientCell(40);
    auto* move = new wxMouseEvent(wxEVT_MOTION);
    move->SetPosition(wxPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    Post(move);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return ctrl->Logic().GetHoverIndex() == 40; }));
    // The zoom advances in idle time. Calling the handler directly brings it to its full 100
    // without waiting for the loop to become idle.
    ctrl->OnIdle();
    ctrl->OnIdle();
    EXPECT_EQ(ctrl->Logic().GetZoom(), 100);
    const std::vector<int> painted = Paint();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.back(), 40);  // drawn last, over its neighbours
    QV::Test::SaveScreenshot(*ctrl, "folder_ctrl_matrix_zoom");
}

TEST_F(CFolderCtrlTest, AnEmptyFolderShowsItsTextAndNoScrollBars)
{
    Open("empty");
    EXPECT_TRUE(Paint().empty());
    const QV::FolderScrollState& scroll = ctrl->Logic().Geometry().scroll;
    // An extent no larger than the client area leaves nothing to scroll. The lower bound of 1
    // allows for a client size of 0.
    EXPECT_LE(scroll.extent.cx, std::max(1, ctrl->GetClientSize().x));
    EXPECT_LE(scroll.extent.cy, std::max(1, ctrl->GetClientSize().y));
    QV::Test::SaveScreenshot(*ctrl, "folder_ctrl_empty");
    // A minimised window: nothing divides by a zero size.
    ctrl->SetSize(wxSize(0, 0));
    // Told directly, so the check does not depend on the toolkit sending a size event for an empty
    // window.
    ctrl->Logic().OnSize(SIZE{0, 0});
    for (const int layout : {0, 1, 2}) {
        ctrl->SetLayout(layout);
        EXPECT_TRUE(ctrl->Logic().ItemsToPaint(RECT{0, 0, 0, 0}).empty());
    }
}

// One page of a flat colour (its three bytes as stored) at a place on the canvas.
void AddFlatPage(QV::Image& image, const RECT& place, uint8_t value)
{
    // The page refers to the image's own pixels, so filling it here fills the image.
    const QV::Page page = image.CreatePage(place, QV::PixelFormat24);
    // Fills the three bytes of each pixel and leaves any padding at the end of a row alone. With
    // equal bytes the order of the colour channels does not matter.
    for (int y = 0; y < page.GetHeight(); ++y)
        std::fill_n(page.GetRow(y), 3 * page.GetWidth(), value);
}

// The stored byte of a pixel of what the render holds, (0, 0) its top-left.
int PixelAt(QV::CRender& render, int x, int y)
{
    // Copies the whole render for one pixel, which is slow but fine for a few probes. On failure
    // it returns -1, which no stored byte can equal, so the comparison fails.
    QV::Image copy;
    if (!render.CopyToImage(copy))
        return -1;
    return copy.Pages.front().GetRow(y)[3 * x];
}

// Draws single items from information filled in by hand, so neither loading nor a paint of the
// window is involved. The picked frame shows by its grey value: 40 for the first, 200 for the
// second.
TEST_F(CFolderCtrlTest, AnAnimationShowsItsCurrentPageAndAFolderPreviewSitsBesideItsIcon)
{
    Open("many");  // cells to draw into; the matrix's are the smallest, about 40 pixels
    constexpr uint8_t kFirst = 40, kSecond = 200, kPreview = 120;
    constexpr int kSide = 10;  // fits every layout's box unscaled
    // Two frames on one canvas; the same two pages as no animation.
    QV::FolderItemDrawInfo animated;
    animated.isImage = true;
    AddFlatPage(animated.image, RECT{0, 0, kSide, kSide}, kFirst);
    AddFlatPage(animated.image, RECT{0, 0, kSide, kSide}, kSecond);
    animated.image.Flags = QV::ImageFlagAnimated;
    animated.pageCount = 2;
    // Keeps both pages and the page count and loses the flag alone, so a difference in drawing can
    // come from nothing else.
    QV::FolderItemDrawInfo still = animated;
    still.image.Flags = 0;
    QV::FolderItemDrawInfo folder;
    folder.isFolder = true;
    folder.isFolderPreview = true;
    AddFlatPage(folder.image, RECT{0, 0, kSide, kSide}, kPreview);
    // The preview moves 10 right and 4 down from the centre, clear of the icon
    // that now sits above and left of it.
    const RECT previewPlace{10 - kSide / 2, 4 - kSide / 2, 10 + kSide / 2, 4 + kSide / 2};
    const struct {
        const char* name;
        const QV::FolderItemDrawInfo& info;
        int currentPage;
        // The preview covers x from 5 to 15 and y from -1 to 9 around the centre, so (10, 6) falls
        // inside it.
        POINT probe;  // from the cell's centre
        int expected;
    } cases[] = {
        {"the current frame", animated, 1, {0, 0}, kSecond},
        {"the first frame", animated, 0, {0, 0}, kFirst},
        {"a picture that is no animation keeps its first page", still, 1, {0, 0}, kFirst},
        {"a folder's preview", folder, 0, {10, 6}, kPreview},
    };
    for (const int layout : {0, 1, 2}) {
        // Set on the logic alone, as just the geometry is needed: the drawing goes into a render
        // of its own, not to the window.
        ctrl->Logic().SetLayout(layout);
        const RECT cell = ctrl->Logic().ClientCell(0);
        const QV::FolderCellSize& size = ctrl->Logic().Geometry().cell;
        const POINT centre{cell.left + size.halfWidth, cell.top + size.halfHeight};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in layout " + std::to_string(layout));
            // A copy, because the page number differs between cases that share the same
            // information.
            QV::FolderItemDrawInfo info = c.info;
            info.currentPage = c.currentPage;
            QV::CRender render;
            // The render covers the cell's own rectangle and is drawn in client coordinates, while
            // PixelAt counts from its top-left. That is why the cell's corner is subtracted from
            // the probe.
            ASSERT_TRUE(render.Create(cell, nullptr));
            // Black differs from the three grey values, so a picture that was not drawn cannot
            // pass.
            render.Fill(&cell, RGB(0, 0, 0));
            const RECT picture = ctrl->DrawItemGraphic(render, info, 0, cell);
            EXPECT_EQ(PixelAt(render, centre.x + c.probe.x - cell.left, centre.y + c.probe.y - cell.top),
                      c.expected);
            // For the folder the returned rectangle is checked too, relative to the centre, so the
            // numbers hold in all three layouts.
            if (info.isFolder) {
                EXPECT_EQ(picture.left - centre.x, previewPlace.left);
                EXPECT_EQ(picture.top - centre.y, previewPlace.top);
                EXPECT_EQ(picture.right - centre.x, previewPlace.right);
                EXPECT_EQ(picture.bottom - centre.y, previewPlace.bottom);
            }
        }
    }
}

// The matrix keeps each thumbnail scaled for its cell: painted from those, the
// cells hold the same pixels as when each is scaled as it is drawn, for every
// way a thumbnail meets its box (larger both ways, one way only, smaller, with
// alpha), and a repaint scales nothing again.
TEST_F(CFolderCtrlTest, TheMatrixPaintsFromItsKeptThumbnailsTheSamePixelsAsScalingEachCell)
{
    std::filesystem::create_directories(temp.path / "mixed");
    // With cells of about 40 pixels the large sizes shrink both ways, 8 by 8 is smaller than the
    // box, and the long strips exceed it in one direction.
    const wxSize sizes[] = {{160, 120}, {90, 140}, {8, 8}, {200, 12}, {12, 200}, {120, 90}};
    for (int i = 0; i < 60; ++i) {
        const wxSize size = sizes[i % 6];
        wxImage picture(size);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                picture.SetRGB(x, y, static_cast<unsigned char>(x * 3 + i), static_cast<unsigned char>(y * 5),
                               static_cast<unsigned char>(x * y + i * 7));
        // Ten of the 60 pictures get transparency. The value is (x + y) * 2 cut to a byte, so it
        // rises to 254 and starts again at 0 where x + y is 128.
        if (i % 6 == 5) {
            picture.InitAlpha();
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    picture.SetAlpha(x, y, static_cast<unsigned char>((x + y) * 2));
        }
        char name[32];
        std::snprintf(name, sizeof name, "m%02d.png", i);
        ASSERT_TRUE(picture.SaveFile(wxString((temp.path / "mixed" / name).string()), wxBITMAP_TYPE_PNG));
    }
    Open("mixed");
    LoadThumbnails();
    ctrl->RedrawLoadedThumbnails();
    ctrl->SetLayout(2);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !QV::IsFading(*ctrl); }));
    const QV::RefPtr<QV::Folder> folder = state.GetFolder();
    const wxSize client = ctrl->GetClientSize();
    const RECT whole{0, 0, client.x, client.y};
    // Every item's graphic over one background: scaled as drawn, or from the kept thumbnails.
    auto drawAll = [&](QV::CRender& render, bool kept) {
        // Each pass gets a fresh render of the same size and colour, so the results can be
        // compared pixel by pixel.
        ASSERT_TRUE(render.Create(whole, nullptr));
        render.Fill(&whole, RGB(30, 60, 90));
        for (int i = 0; i < folder->GetCount(); ++i) {
            QV::FolderItemDrawInfo info;
            QV::RefPtr<QV::FolderItem> item;
            {
                QV::CAutoLock lock(folder->GetLock());
                item = folder->GetItem(i);
                // The information is read under the folder's lock, the drawing happens after it is
                // released.
                item->GetDrawInfo(info, true);
            }
            // Passing the item makes the control use its kept thumbnails; a null pointer makes it
            // scale the picture as it draws.
            ctrl->DrawItemGraphic(render, info, i, ctrl->Logic().ClientCell(i), kept ? item.get() : nullptr);
        }
    };
    QV::CRender scaledAsDrawn;
    drawAll(scaledAsDrawn, false);
    QV::ScaledThumbnails& kept = ctrl->ScaledMatrixThumbnails();
    // Whatever the window's own painting has kept goes first, so the pass that follows has to
    // scale for itself.
    kept.Clear();
    QV::CRender first;
    drawAll(first, true);
    // Taken after the first pass; the second must leave it unchanged, as it finds everything
    // already scaled.
    const std::size_t scaled = kept.GetScaledCount();
    QV::CRender fromKept;
    drawAll(fromKept, true);
    EXPECT_EQ(kept.GetScaledCount(), scaled);
    EXPECT_EQ(kept.GetCount(), 60u);
    const QV::RenderSurface& expected = scaledAsDrawn.GetSurface();
    const QV::RenderSurface& actual = fromKept.GetSurface();
    // ASSERT stops at the first wrong pixel instead of reporting thousands.
    for (int y = 0; y < client.y; ++y)
        for (int x = 0; x < client.x; ++x)
            ASSERT_EQ(actual.GetRow(y)[x], expected.GetRow(y)[x]) << "x=" << x << " y=" << y;

    // The window's own repaints scale each thumbnail once: what a paint
    // scales beforehand (on several threads) is what its drawing then copies.
    kept.Clear();
    // The count is a running total, so the work of one paint is the difference between two
    // readings: 60 for the first, nothing for the second.
    const std::size_t beforePaint = kept.GetScaledCount();
    Paint();
    const std::size_t afterPaint = kept.GetScaledCount();
    EXPECT_EQ(afterPaint - beforePaint, 60u);
    Paint();
    EXPECT_EQ(kept.GetScaledCount(), afterPaint);
}

// A right click must move the focus to the item under it and ask the coupling for the menu, which
// records the request instead of showing anything.
TEST_F(CFolderCtrlTest, TheContextMenuGoesThroughTheFrame)
{
    Open("many");
    ctrl->SetLayout(0);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !QV::IsFading(*ctrl); }));
    // Not loaded yet: the program's own item icons stand in for the thumbnails.
    EXPECT_FALSE(Paint().empty());
    QV::Test::SaveScreenshot(*ctrl, "folder_ctrl_not_loaded");
    const RECT cell = ctrl->Logic().ClientCell(3);
    PostClick(wxPoint(cell.left + 5, cell.top + 5), wxEVT_RIGHT_UP);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Focus() == 3; }));
    const std::vector<std::string> calls = coupling.Calls();
    ASSERT_FALSE(calls.empty());
    // Finding the text at position 0 means the call begins with it; the rest of the recorded call
    // may vary.
    EXPECT_EQ(calls.back().rfind("TrackPopupMenu 2 ", 0), 0u) << calls.back();
}

TEST_F(CFolderCtrlTest, TheHoveredItemsInformationIsTheWindowsToolTip)
{
    Open("many");
    const RECT cell = ctrl->Logic().ClientCell(3);
    const auto move = [&](int x, int y) {
        auto* event = new wxMouseEvent(wxEVT_MOTION);
        event->SetPosition(wxPoint(x, y));
        event->SetEventObject(ctrl);
        Post(event);
    };
    // Taken from the folder itself, and required to be non-empty, as an empty tip would make the
    // later comparisons meaningless.
    const std::wstring expected = state.GetFolder()->GetItemInfoTip(3);
    ASSERT_FALSE(expected.empty());
    move((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return ctrl->Logic().GetHoverIndex() == 3; }));
    EXPECT_TRUE(ctrl->IsToolTipActive());
    EXPECT_EQ(ctrl->GetToolTipText().ToStdWstring(), expected);
    // A second move over the same item walks the frames again: the tip stays.
    wxMouseEvent again(wxEVT_MOTION);
    again.SetPosition(wxPoint((cell.left + cell.right) / 2 + 1, (cell.top + cell.bottom) / 2 + 1));
    again.SetEventObject(ctrl);
    // Processed directly instead of queued: the hover index is already 3, so there would be no
    // change to wait for.
    ctrl->GetEventHandler()->ProcessEvent(again);
    EXPECT_EQ(ctrl->GetToolTipText().ToStdWstring(), expected);
    auto* leave = new wxMouseEvent(wxEVT_LEAVE_WINDOW);
    leave->SetEventObject(ctrl);
    Post(leave);
    // Leaving resets the hover to -1, and the tip has to go with it, its text included.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return ctrl->Logic().GetHoverIndex() == -1; }));
    EXPECT_FALSE(ctrl->IsToolTipActive());
    EXPECT_TRUE(ctrl->GetToolTipText().empty());
}

// Collects the indices in ascending order, whatever order the items were selected in, so results
// compare directly with a written list.
std::vector<int> SelectedOf(FolderState& state)
{
    std::vector<int> selected;
    for (int i = 0; i < state.GetItemCount(); ++i)
        if (state.GetFolder()->IsItemSelected(i))
            selected.push_back(i);
    return selected;
}

wxPoint CentreOf(const RECT& cell)
{
    return wxPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

// The control's drop target with the dropped list put in by the test, as the
// display would hand it over.
class InjectedDropTarget : public QV::FileDropTarget {
public:
    using QV::FileDropTarget::FileDropTarget;
    // OnData calls this to fetch the dropped data. Here the bytes come from the member instead,
    // and returning true lets the drop continue as usual.
    bool GetData() override
    {
        // The cast is unchecked: it relies on the target holding a wxCustomDataObject. SetData
        // copies the bytes, so the member can be changed for the next drop.
        static_cast<wxCustomDataObject*>(GetDataObject())->SetData(uris.size(), uris.data());
        return true;
    }
    // To be set before OnData is called.
    std::string uris;
};

// A press on one of several selected items must keep them all, since it may begin a drag. Whether
// it was a plain click is known later, and then the pressed item alone stays selected.
TEST_F(CFolderCtrlTest, AHeldPressDragsTheSelectionOutAndEscapeOrTheRightButtonMakeItAPlainClick)
{
    Open("many");
    ctrl->SetLayout(0);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !QV::IsFading(*ctrl); }));
    const wxPoint at = CentreOf(ctrl->Logic().ClientCell(5));
    // The first call replaces the selection and the second, with the control key, adds to it.
    // Repeated before each part because a plain click leaves just item 5.
    const auto selectTwo = [&] {
        state.Select(3, 0, true);
        state.Select(5, MK_CONTROL, true);
        ASSERT_EQ(SelectedOf(state), (std::vector<int>{3, 5}));
    };
    // Held still past half a second: the drag starts without a move.
    selectTwo();
    dragResult = wxDragCopy;
    PostMouse(at, wxEVT_LEFT_DOWN);
    // Queued behind the press, so the press is timed at 5000 and the clock then reads 5501, just
    // past the 500 of the hold.
    ctrl->CallAfter([this] { now += 501; });
    ASSERT_TRUE(QV::Test::WaitFor([&] { return drags == 1; }));
    EXPECT_NE(std::find(draggedFormats.begin(), draggedFormats.end(), "text/uri-list"), draggedFormats.end());
    EXPECT_NE(std::find(draggedFormats.begin(), draggedFormats.end(), "x-special/gnome-copied-files"),
              draggedFormats.end());
    // The dragged list names both selected files, not just the one under the pointer.
    EXPECT_EQ(QV::Platform::NamesOfUriList(draggedUris),
              (std::vector<std::wstring>{state.GetFolder()->GetItemPath(3), state.GetFolder()->GetItemPath(5)}));
    // Dropped somewhere: the selection stays as it was.
    EXPECT_EQ(SelectedOf(state), (std::vector<int>{3, 5}));
    // A finished drag must give up its state and the mouse, or later clicks would go astray.
    EXPECT_FALSE(ctrl->Logic().draggingOut);
    EXPECT_FALSE(ctrl->HasCapture());

    const struct {
        const char* name;
        // What ends the press. The clock stands still in these cases, so the hold time cannot
        // start a drag.
        std::function<void()> end;
    } plainClicks[] = {
        {"escape", [&] {
             auto* key = new wxKeyEvent(wxEVT_KEY_DOWN);
             key->m_keyCode = WXK_ESCAPE;
             Post(key);
         }},
        {"the right button", [&] { PostMouse(at, wxEVT_RIGHT_DOWN); }},
        {"the release", [&] { PostMouse(at, wxEVT_LEFT_UP); }},
    };
    for (const auto& c : plainClicks) {
        SCOPED_TRACE(c.name);
        selectTwo();
        PostMouse(at, wxEVT_LEFT_DOWN);
        c.end();
        ASSERT_TRUE(QV::Test::WaitFor([&] { return SelectedOf(state) == std::vector<int>{5}; }));
        // Still the one drag from the first part.
        EXPECT_EQ(drags, 1);
        EXPECT_FALSE(ctrl->HasCapture());
    }
    // A move out of the slop starts the drag at once.
    selectTwo();
    PostMouse(at, wxEVT_LEFT_DOWN);
    // Twelve pixels are enough to leave the slop. The clock has not moved, so the distance alone
    // starts this drag.
    PostMouse(at + wxPoint(12, 0), wxEVT_MOTION);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return drags == 2; }));
}

// Calls the target's functions in the order the toolkit would: OnEnter picks the item under the
// pointer, OnDrop accepts, and OnData fetches the list and does the work on the files.
TEST_F(CFolderCtrlTest, ADropThroughTheTargetCopiesIntoTheFolderUnderTheIconAndRefusesItsOwnParent)
{
    std::filesystem::create_directories(temp.path / "dropin" / "sub");
    QV::Test::WriteText(temp.path / "dropin" / "note.txt", "note");
    std::filesystem::create_directories(temp.path / "outside");
    QV::Test::WriteText(temp.path / "outside" / "new.txt", "new");
    Open("dropin");
    ctrl->SetLayout(0);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !QV::IsFading(*ctrl); }));
    const int sub = state.GetFolder()->FindItem(L"sub");
    const wxPoint icon = CentreOf(ctrl->Logic().ClientCell(sub));
    // A target made by the test around the same control, so its injected list passes through the
    // control's real drop handling.
    InjectedDropTarget target(*ctrl);
    // Catches message boxes and answers them, so the test does not stop at a dialog.
    QV::Test::RecordingMessageBoxHost boxes;

    target.uris = QV::Platform::UriListOf({temp.Wide("outside/new.txt")});
    EXPECT_EQ(target.OnEnter(icon.x, icon.y, wxDragCopy), wxDragCopy);
    EXPECT_EQ(ctrl->Logic().GetDropTargetIndex(), sub);
    EXPECT_NE(std::find(Paint().begin(), Paint().end(), sub), Paint().end());
    QV::Test::SaveScreenshot(*ctrl, "folder_ctrl_drop_target");
    EXPECT_TRUE(target.OnDrop(icon.x, icon.y));
    EXPECT_EQ(target.OnData(icon.x, icon.y, wxDragCopy), wxDragCopy);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "dropin" / "sub" / "new.txt"), "new");
    // A copy leaves the source where it was.
    EXPECT_TRUE(std::filesystem::exists(temp.path / "outside" / "new.txt"));
    // The highlighted folder has to be forgotten once the drop is done.
    EXPECT_EQ(ctrl->Logic().GetDropTargetIndex(), -1);
    EXPECT_TRUE(boxes.shown.empty());

    // Again: the file is there now; the box asks and No keeps it.
    QV::Test::WriteText(temp.path / "outside" / "new.txt", "newer");
    // The outside file now says "newer", so the text read back tells whether the existing file was
    // kept.
    boxes.answer = IDNO;
    target.OnEnter(icon.x, icon.y, wxDragCopy);
    target.OnData(icon.x, icon.y, wxDragCopy);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The mask removes the icon and default-button bits and leaves the set of buttons.
    EXPECT_EQ(boxes.shown[0].style & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(QV::Test::ReadText(temp.path / "dropin" / "sub" / "new.txt"), "new");

    // The open folder itself dropped onto its subfolder: refused, with a box.
    target.uris = QV::Platform::UriListOf({temp.Wide("dropin")});
    target.OnEnter(icon.x, icon.y, wxDragMove);
    EXPECT_EQ(target.OnData(icon.x, icon.y, wxDragMove), wxDragNone);
    // Counts on from the question above, so this refusal adds exactly one box.
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(temp.path / "dropin" / "sub" / "dropin"));
    EXPECT_TRUE(std::filesystem::exists(temp.path / "dropin" / "note.txt"));
}

TEST_F(CFolderCtrlTest, CutAndPasteMovesTheFilesThroughTheDesktopsClipboard)
{
    // Held for the whole test, because the clipboard belongs to the desktop and tests in other
    // processes use it too.
    const QV::Test::SharedClipboardLock clipboardLock;
    std::filesystem::create_directories(temp.path / "from");
    std::filesystem::create_directories(temp.path / "to");
    QV::Test::WriteText(temp.path / "from" / "a.txt", "a");
    QV::Test::WriteText(temp.path / "from" / "b.txt", "b");
    QV::Test::WriteText(temp.path / "from" / "c.txt", "c");
    Open("from");
    {
        // The block closes the clipboard again before the control opens it for itself.
        wxClipboardLocker clipboard;
        // The locker offers just the operator "!", so it takes two of them to ask whether it was
        // opened.
        ASSERT_TRUE(!!clipboard);
        // The clipboard takes over the data object, which must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject("before"));
    }
    // Nothing selected: the clipboard keeps what it had.
    EXPECT_TRUE(FAILED(ctrl->CopyToClipboard(true)));
    {
        wxClipboardLocker clipboard;
        wxTextDataObject text;
        ASSERT_TRUE(wxTheClipboard->GetData(text));
        EXPECT_EQ(text.GetText(), "before");
    }
    state.Select(state.GetFolder()->FindItem(L"a.txt"), 0, true);
    state.Select(state.GetFolder()->FindItem(L"c.txt"), MK_CONTROL, true);
    ASSERT_EQ(ctrl->CopyToClipboard(true), S_OK);
    std::vector<std::wstring> files;
    bool cut = false;
    // Read back through a separate object, so what is checked is what really reached the
    // clipboard, the cut mark included.
    ASSERT_TRUE(QV::FolderClipboardWx().GetFiles(files, cut));
    EXPECT_TRUE(cut);
    EXPECT_EQ(files, (std::vector<std::wstring>{temp.Wide("from/a.txt"), temp.Wide("from/c.txt")}));
    // The clipboard holds full paths, so the paste works although another folder is now open.
    Open("to");
    ASSERT_TRUE(ctrl->Paste());
    EXPECT_EQ(QV::Test::ReadText(temp.path / "to" / "a.txt"), "a");
    EXPECT_EQ(QV::Test::ReadText(temp.path / "to" / "c.txt"), "c");
    // As the files were cut, the paste moves them; the file that was not selected stays.
    EXPECT_FALSE(std::filesystem::exists(temp.path / "from" / "a.txt"));
    EXPECT_TRUE(std::filesystem::exists(temp.path / "from" / "b.txt"));
    // The list names files in a temporary folder that is about to go, so it is not left for others
    // to paste.
    wxTheClipboard->Clear();
}

TEST_F(CFolderCtrlTest, APictureOnTheDesktopsClipboardIsPastedAsANewImageAndSelected)
{
    const QV::Test::SharedClipboardLock clipboardLock;
    std::filesystem::create_directories(temp.path / "paste");
    Open("paste");
    const ImageLoaderRegistry registry;
    // Pasting a picture writes an image file, and the control is given the registry of formats
    // before that.
    ctrl->SetImageLoaderRegistry(&registry);
    QV::Image picture;
    // An uneven size, so that swapped sides would show in the result.
    picture.CreatePage(RECT{0, 0, 12, 7}, QV::PixelFormat24);
    QV::CImageDataObject* object = QV::CImageDataObject::CreateInstance();
    object->SetImage(picture);
    {
        wxClipboardLocker clipboard;
        ASSERT_TRUE(!!clipboard);
        // The clipboard takes over the wrapper if this succeeds.
        ASSERT_TRUE(wxTheClipboard->SetData(new QV::CImageDataObjectWx(object)));
    }
    // Gives up the reference from CreateInstance; the paste below still works from the one behind
    // the clipboard.
    object->Release();
    QV::Test::RecordingMessageBoxHost boxes;
    ASSERT_TRUE(ctrl->Paste());
    EXPECT_TRUE(boxes.shown.empty());
    std::string identified;
    // Has ImageMagick's identify read the file, so the format and size are judged by a program
    // other than the one that wrote it. If the tool cannot run, the text stays empty and the check
    // fails.
    if (FILE* pipe = ::popen(("identify -format '%m %wx%h' '" + temp.Native("paste/New Image.jpg") + "'").c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            identified += buffer;
        ::pclose(pipe);
    }
    EXPECT_EQ(identified, "JPEG 12x7");
    state.RefreshFolder(false);
    // The new file must be the single selected item, still so after the folder has been read
    // again.
    EXPECT_EQ(SelectedOf(state), std::vector<int>{state.GetFolder()->FindItem(L"New Image.jpg")});
    wxTheClipboard->Clear();
}

} // namespace
