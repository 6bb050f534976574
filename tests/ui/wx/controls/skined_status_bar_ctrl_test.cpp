/*
 * Checks the text and the picture of a status bar that summarises an open folder. The fixture
 * writes three text files to a temporary folder, opens it in a folder state and hands that state
 * to the bar. Tests change the state directly, then call UpdateText() or RefreshSummary() and look
 * at the summary, the repaint answer or the pixels. Most pictures come from painting the bar into
 * an off-screen surface, so two states can be compared pixel by pixel; the last test reads the
 * drawn window instead.
 */
#include "ui/wx/controls/skined_status_bar_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <wx/frame.h>

#include "base/file_fixtures.h"
#include "base/recording_coupling.h"
#include "base/wx/drawn_window.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/folder_sort.h"
#include "folder/folder_state.h"
#include "imaging/render.h"
#include "imaging/wx/wx_draw_target.h"

namespace {

namespace fs = std::filesystem;

class CSkinedStatusBarCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV::CRender::RefreshColors();
        fs::create_directories(temp.path / "photos");
        // Written before the folder is opened, so that it lists them. None is an image, hence the
        // "0 Images, 3 Files" in the summaries below.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            QV::Test::WriteText(temp.path / "photos" / name, "text");
        state = std::make_unique<FolderState>();
        ASSERT_TRUE(state->OpenFolderPath(temp.Wide("photos")));

        frame = new wxFrame(nullptr, wxID_ANY, "status", wxPoint(40, 40), wxSize(640, 120));
        bar = new CSkinedStatusBarCtrl(frame);
        frame->SetStatusBar(bar);
        // A negative width makes the first pane take the space that the fixed 80 and 320 pixels
        // leave over. The summary is looked for in the third pane, index 2.
        const int widths[] = {-1, 80, 320};
        bar->SetFieldsCount(3, widths);
        bar->SetStatusText("Ready...", 0);
        bar->SetState(state.get());
        frame->Show();
        ASSERT_TRUE(QV::Test::WaitFor([&] { return bar->IsShownOnScreen() && bar->GetClientSize().x > 0; }));
    }
    void TearDown() override { frame->Destroy(); }

    // The bar's picture as it paints it.
    std::vector<uint32_t> Picture()
    {
        const wxSize size = bar->GetClientSize();
        std::vector<uint32_t> pixels(static_cast<std::size_t>(size.x) * size.y);
        QV::CRender render;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(render.Create(RECT{0, 0, size.x, size.y}, nullptr));
        bar->Paint(render);
        const uint32_t* bits = render.GetSurface().GetBits();
        // The bits belong to the local `render` and go with it, so they are copied out. Pixels lie
        // row after row, (x, y) at y * width + x.
        std::copy(bits, bits + pixels.size(), pixels.begin());
        return pixels;
    }

    QV::Test::TempFolder temp;
    // Initialised from `temp`, so it has to be declared after it; members are built in the order
    // of declaration and destroyed in reverse.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling owner;
    std::unique_ptr<FolderState> state;
    ToolkitGlobalsScope globals;
    wxFrame* frame = nullptr;
    CSkinedStatusBarCtrl* bar = nullptr;
};

TEST_F(CSkinedStatusBarCtrlTest, UpdateTextSummarisesTheOpenFolderAndTwoSelected)
{
    bar->UpdateText();
    EXPECT_EQ(bar->GetSummaryText(), L"0 Images, 3 Files by File Name");
    // The key the folder document sorts by, whoever changed it.
    for (const auto& [key, name] : {std::pair<int32_t, const wchar_t*>{QV::ArrangeBySize, L"File Size"},
                                    {QV::ArrangeByDateTaken, L"Date Taken"},
                                    {-1, L"File Name"},
                                    {QV::ArrangeByName, L"File Name"}}) {
        // Set behind the bar's back, so the summary is right only if UpdateText() reads the key
        // again each time. The key -1 falls back to the file name.
        state->arrangeBy = key;
        bar->UpdateText();
        EXPECT_EQ(bar->GetSummaryText(), std::wstring(L"0 Images, 3 Files by ") + name) << key;
    }

    QV::RefPtr<QV::Folder> folder = state->GetFolder();
    // A single selected item leaves the folder's summary in place; the second one, added with the
    // Ctrl flag, switches to the selection's.
    folder->Select(0, 0);
    bar->UpdateText();
    EXPECT_EQ(bar->GetSummaryText(), L"0 Images, 3 Files by File Name");
    folder->Select(1, MK_CONTROL);
    bar->UpdateText();
    // rfind() with position 0 tests for a prefix. What follows the last comma is left open.
    EXPECT_EQ(bar->GetSummaryText().rfind(L"Selected 0 Images, 2 Files or Folders, ", 0), 0u) << bar->GetSummaryText();

    // Both items are still selected here, so this also shows that a search takes precedence over a
    // selection.
    state->searching = true;
    bar->UpdateText();
    EXPECT_EQ(bar->GetSummaryText(), L"Found 0 Images, 3 Files");
    state->searching = false;
}

TEST_F(CSkinedStatusBarCtrlTest, SimpleModePaintsOnlyTheWindowText)
{
    bar->UpdateText();
    const std::vector<uint32_t> panes = Picture();
    bar->SetSimple(true);
    // Taken after simple mode is on but before any window text is set, so it can serve as the bare
    // background for both comparisons.
    const std::vector<uint32_t> empty = Picture();
    bar->SetWindowText(L"Searching Folder photos");
    const std::vector<uint32_t> simple = Picture();
    EXPECT_NE(panes, empty);
    EXPECT_NE(simple, empty);
    // Only the gradient without a window text: the same on every column of a row.
    const int width = bar->GetClientSize().x;
    // Compares each pixel with the first one of its row, so any leftover text or pane border would
    // show as a difference.
    for (int y = 0; y < bar->GetClientSize().y; ++y)
        for (int x = 1; x < width; ++x)
            ASSERT_EQ(empty[static_cast<std::size_t>(y) * width + x], empty[static_cast<std::size_t>(y) * width]) << x << "," << y;
}

TEST_F(CSkinedStatusBarCtrlTest, ProgressShowsWhileBusyButNotWhileSearching)
{
    QV::RefPtr<QV::Folder> folder = state->GetFolder();
    std::vector<QV::RefPtr<QV::FolderItem>> items = folder->CopyItems();
    // Two of three items are marked loaded: 2 / 3 is 66.7 percent, reported as 67.
    items[0]->SetFlags(0, QV::FolderItem::Loaded);
    items[1]->SetFlags(0, QV::FolderItem::Loaded);
    folder->ResetLoadProgress();
    ASSERT_EQ(folder->GetLoadedPercent(), 67);
    bar->UpdateText();
    // UpdateText() is not called again after this, so the three pictures share one text and can
    // differ just by the progress bar.
    const std::vector<uint32_t> idle = Picture();
    bar->SetBusy(true);
    const std::vector<uint32_t> busy = Picture();
    // The bar stays busy during the search, so equality with the idle picture shows that searching
    // alone hides the progress.
    state->searching = true;
    const std::vector<uint32_t> searching = Picture();
    state->searching = false;
    EXPECT_EQ(searching, idle);
    // Two thirds of the summary pane, on a row the centred text leaves alone.
    wxRect pane;
    ASSERT_TRUE(bar->GetFieldRect(2, pane));
    const int width = bar->GetClientSize().x;
    const auto at = [&](const std::vector<uint32_t>& picture, int x) {
        return picture[static_cast<std::size_t>(pane.GetTop() + 1) * width + pane.GetLeft() + x];
    };
    // The bar should end at 67 percent of the pane. Half and 60 percent lie inside it and change
    // colour; 75 percent lies beyond it and keeps the idle one.
    EXPECT_NE(at(busy, pane.GetWidth() / 2), at(idle, pane.GetWidth() / 2));
    EXPECT_NE(at(busy, pane.GetWidth() * 60 / 100), at(idle, pane.GetWidth() * 60 / 100));
    EXPECT_EQ(at(busy, pane.GetWidth() * 75 / 100), at(idle, pane.GetWidth() * 75 / 100));
}

// A change of state repaints the bar only when the picture changes: turning
// busy over a folder with nothing loaded yet shows no progress bar, while a
// folder two thirds loaded shows one, and the same state twice repaints once.
TEST_F(CSkinedStatusBarCtrlTest, RefreshSummaryRepaintsOnlyWhenWhatItShowsChanges)
{
    EXPECT_TRUE(bar->RefreshSummary()) << "the first refresh always repaints";
    // Nothing changed since the previous call, so the picture is the same and no repaint is due.
    EXPECT_FALSE(bar->RefreshSummary());

    FolderState emptyState;
    fs::create_directories(temp.path / "empty");
    ASSERT_TRUE(emptyState.OpenFolderPath(temp.Wide("empty")));
    bar->SetState(&emptyState);
    EXPECT_TRUE(bar->RefreshSummary()) << "another folder, another summary";
    bar->SetBusy(true);
    EXPECT_FALSE(bar->RefreshSummary()) << "an empty folder has no progress to show";
    bar->SetBusy(false);
    EXPECT_FALSE(bar->RefreshSummary());

    // Moves the bar back to the fixture's folder, so it does not keep pointing at `emptyState`, a
    // local that ends with this test.
    bar->SetState(state.get());
    EXPECT_TRUE(bar->RefreshSummary());
    QV::RefPtr<QV::Folder> folder = state->GetFolder();
    std::vector<QV::RefPtr<QV::FolderItem>> items = folder->CopyItems();
    items[0]->SetFlags(0, QV::FolderItem::Loaded);
    items[1]->SetFlags(0, QV::FolderItem::Loaded);
    folder->ResetLoadProgress();
    bar->SetBusy(true);
    EXPECT_TRUE(bar->RefreshSummary()) << "the progress bar appears";
    EXPECT_FALSE(bar->RefreshSummary());
    bar->SetBusy(false);
    EXPECT_TRUE(bar->RefreshSummary()) << "the progress bar goes";
    bar->SetSimple(true);
    // Simple mode counts as a change of what is shown even though folder and busy state are the
    // same as before.
    EXPECT_TRUE(bar->RefreshSummary());
    bar->SetSimple(false);
}

// "Ready..." in the first pane and the folder's summary in the third are
// drawn: on the row through each pane's middle, a run of pixels stands out
// from the pane's background (the colour most of the row has).
TEST_F(CSkinedStatusBarCtrlTest, ShowsTheReadyTextAndTheSummaryInTheirPanes)
{
    bar->UpdateText();
    bar->Refresh();
    const QV::Test::DrawnWindow drawn = QV::Test::DrawWindow(*bar);
    for (int field : {0, 2}) {
        wxRect pane;
        ASSERT_TRUE(bar->GetFieldRect(field, pane));
        const int y = pane.GetTop() + pane.GetHeight() / 2;
        std::map<uint32_t, int> counts;
        // GetRight() is the last column inside the pane, so the counts add up to the pane's width.
        for (int x = pane.GetLeft(); x <= pane.GetRight(); ++x)
            ++counts[drawn.At(x, y)];
        const auto background =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        // The width less the background's count is the number of pixels that stand out. A pane 320
        // wide with 290 background pixels has 30, which passes; an empty one has none.
        EXPECT_GT(pane.GetWidth() - background->second, 10) << "pane " << field;
    }
    QV::Test::SaveScreenshot(*bar, "status_bar.png");
}

} // namespace
