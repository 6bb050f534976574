#include "browser/wx/folder_ctrl.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "folder/folder_item_loader.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/render.h"
#include "imaging/wx/fade_in.h"
#include "platform/xmp_toolkit.h"
#include "tests/base/wx/save_screenshot.h"
#include "tests/base/wx/wait_for.h"

namespace {

class CFolderCtrlTest : public ::testing::Test {
protected:
    // The PNG reader reads XMP through the toolkit, which an earlier suite of
    // this program may have ended: each suite starts and ends its own use.
    static void SetUpTestSuite() { QV::Platform::InitialiseXmpToolkit(); }
    static void TearDownTestSuite() { QV::Platform::TerminateXmpToolkit(); }

    CFolderCtrlTest()
    {
        std::filesystem::create_directories(temp.path / "many");
        wxInitAllImageHandlers();
        for (int i = 0; i < 200; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%c%03d.png", "abcdefgh"[i % 8], i);
            // Landscape and portrait pictures of a colour of their own.
            const bool wide = i % 3 != 0;
            wxImage picture(wide ? 160 : 90, wide ? 120 : 140);
            for (int y = 0; y < picture.GetHeight(); ++y)
                for (int x = 0; x < picture.GetWidth(); ++x)
                    picture.SetRGB(x, y, static_cast<unsigned char>(i * 37), static_cast<unsigned char>(x),
                                   static_cast<unsigned char>(y + i));
            EXPECT_TRUE(picture.SaveFile(wxString((temp.path / "many" / name).string()), wxBITMAP_TYPE_PNG));
        }
        std::filesystem::create_directories(temp.path / "empty");
        QV::CRender::RefreshColors();
        frame = new wxFrame(nullptr, wxID_ANY, "folder", wxDefaultPosition, wxSize(640, 480));
        ctrl = new CFolderCtrl(frame, &coupling, state);
        frame->Show();
        ctrl->SetFocus();
        EXPECT_TRUE(QV::Test::WaitFor([this] { return ctrl->IsShownOnScreen() && ctrl->PaintCount() > 0; }));
    }
    ~CFolderCtrlTest() override { frame->Destroy(); wxTheApp->Yield(true); }

    void Open(const char* folder)
    {
        ASSERT_TRUE(state.OpenFolderPath(temp.Wide(folder)));
    }
    // Paints the window now and returns what it drew.
    std::vector<int> Paint()
    {
        const int before = ctrl->PaintCount();
        ctrl->Refresh(false);
        ctrl->Update();
        EXPECT_TRUE(QV::Test::WaitFor([&] { return ctrl->PaintCount() > before; }));
        return ctrl->LastPainted();
    }
    void Post(wxEvent* event) { ctrl->GetEventHandler()->QueueEvent(event); }
    void PostKey(int code)
    {
        auto* key = new wxKeyEvent(wxEVT_KEY_DOWN);
        key->m_keyCode = code;
        key->SetEventObject(ctrl);
        Post(key);
    }
    void PostClick(wxPoint at, wxEventType type = wxEVT_LEFT_DOWN)
    {
        auto* mouse = new wxMouseEvent(type);
        mouse->SetPosition(at);
        mouse->SetEventObject(ctrl);
        Post(mouse);
    }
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
            QV::RefPtr<QV::FolderItem> item;
            {
                QV::CAutoLock lock(folder->GetLock());
                item = folder->GetItem(i);
                if (!item || !item->BeginLoad(job))
                    continue;
            }
            job.Load(&loader, g_EmptySearchCriteria, false);
            QV::ComposeLoadedPages(job);
            QV::CAutoLock lock(folder->GetLock());
            item->EndLoad(job);
            item->SetFlags(0, QV::FolderItem::Changed);
        }
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling coupling;
    FolderState state{&coupling};
    ToolkitGlobalsScope globals;
    wxFrame* frame = nullptr;
    CFolderCtrl* ctrl = nullptr;
};

TEST_F(CFolderCtrlTest, EveryLayoutPaintsOnlyTheVisibleItemsAndAnswersKeysAndClicks)
{
    Open("many");
    ASSERT_EQ(state.GetItemCount(), 200);
    LoadThumbnails();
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

        const RECT first = ctrl->Logic().ClientCell(0);
        PostClick(wxPoint((first.left + first.right) / 2, (first.top + first.bottom) / 2));
        ASSERT_TRUE(QV::Test::WaitFor([&] { return Focus() == 0; }));
        PostKey(WXK_RIGHT);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return Focus() == 1; }));
        PostKey(WXK_DOWN);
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
    const RECT cell = ctrl->Logic().ClientCell(40);
    auto* move = new wxMouseEvent(wxEVT_MOTION);
    move->SetPosition(wxPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    Post(move);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return ctrl->Logic().GetHoverIndex() == 40; }));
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
    EXPECT_LE(scroll.extent.cx, std::max(1, ctrl->GetClientSize().x));
    EXPECT_LE(scroll.extent.cy, std::max(1, ctrl->GetClientSize().y));
    QV::Test::SaveScreenshot(*ctrl, "folder_ctrl_empty");
    // A minimised window: nothing divides by a zero size.
    ctrl->SetSize(wxSize(0, 0));
    ctrl->Logic().OnSize(SIZE{0, 0});
    for (const int layout : {0, 1, 2}) {
        ctrl->SetLayout(layout);
        EXPECT_TRUE(ctrl->Logic().ItemsToPaint(RECT{0, 0, 0, 0}).empty());
    }
}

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
    EXPECT_EQ(calls.back().rfind("TrackPopupMenu 2 ", 0), 0u) << calls.back();
}

}  // namespace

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
    ctrl->GetEventHandler()->ProcessEvent(again);
    EXPECT_EQ(ctrl->GetToolTipText().ToStdWstring(), expected);
    auto* leave = new wxMouseEvent(wxEVT_LEAVE_WINDOW);
    leave->SetEventObject(ctrl);
    Post(leave);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return ctrl->Logic().GetHoverIndex() == -1; }));
    EXPECT_FALSE(ctrl->IsToolTipActive());
    EXPECT_TRUE(ctrl->GetToolTipText().empty());
}
