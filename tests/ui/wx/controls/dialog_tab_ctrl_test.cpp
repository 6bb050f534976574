/*
 * Puts a real tab control in a shown frame and checks its notifications, page switching, focus,
 * layout, command forwarding and painting. The fixture adds three pages, each with a label and a
 * text box, and records the codes of the tab and container events in one log, so their order
 * across both can be compared. Tests select tabs by call or by a synthetic click and read the
 * state back. Adding the pages marks the first tab but shows no page, so a test that needs one
 * shown must select it first.
 */
#include "ui/wx/controls/dialog_tab_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/wx/drawn_window.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/wait_for.h"
#include "base/wx/window_picture.h"

namespace QV {
namespace {

constexpr int kTabId = 1200;

class CDialogTabCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Tabs", wxDefaultPosition, wxSize(420, 320));
        dialog = new wxPanel(frame);
        outside = new wxButton(dialog, wxID_ANY, "Outside", wxPoint(5, 260));
        tabs = new CDialogTabCtrl(dialog, kTabId, wxPoint(5, 5), wxSize(400, 250));
        dialog->Bind(EVT_DIALOG_TAB_NOTIFY, [this](NotifyCodeEvent& event) {
            log.push_back("tab " + std::to_string(event.GetCode()));
        });
        dialog->Bind(EVT_DLG_CONTAINER_NOTIFY, [this](NotifyCodeEvent& event) {
            log.push_back("container " + std::to_string(event.GetCode()));
        });
        // Pages are created as children of the control's container because AddItem refuses a page
        // with another parent. Passing the current item count as the index appends, which keeps
        // pages and edits in tab order.
        for (const wchar_t* title : {L"Description", L"IPTC", L"EXIF"}) {
            auto* page = new wxPanel(&tabs->GetContainer());
            new wxStaticText(page, wxID_ANY, wxString(title) + " page", wxPoint(10, 10));
            edits.push_back(new wxTextCtrl(page, wxID_ANY, "", wxPoint(10, 40), wxSize(200, -1)));
            pages.push_back(page);
            EXPECT_TRUE(tabs->AddItem(page, tabs->GetItemCount(), title));
        }
        frame->Show();
        ASSERT_TRUE(QV::Test::WaitFor([this] { return tabs->IsShownOnScreen(); }));
        // Drops whatever setup logged, so a test sees only the notifications it causes itself.
        log.clear();
    }

    void TearDown() override
    {
        frame->Destroy();
        // wx deletes a destroyed frame later, from its event loop. Waiting for the top-level list
        // to empty keeps this frame out of the next test.
        QV::Test::WaitFor([] { return wxTopLevelWindows.empty(); });
    }

    // The tab's place, as the control lays its tabs out.
    RECT TabRect(int index) const
    {
        // The titles must match those in SetUp, in the same order, or the computed rectangles
        // drift from the real tabs. The index is not checked and must be 0 to 2.
        std::vector<int> widths;
        for (const wchar_t* title : {L"Description", L"IPTC", L"EXIF"})
            widths.push_back(tabs->GetTextExtent(title).x);
        const wxSize size = tabs->GetClientSize();
        return LayoutDialogTabs(widths, tabs->GetCharHeight(), RECT{0, 0, size.x, size.y}).Tabs[index];
    }

    void ClickTab(int index)
    {
        const RECT tab = TabRect(index);
        // The event goes straight to the control's handler, so the real pointer plays no part. It
        // aims at the tab's middle: edges 10 and 70 give x = 40.
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetEventObject(tabs);
        event.m_x = (tab.left + tab.right) / 2;
        event.m_y = (tab.top + tab.bottom) / 2;
        tabs->GetEventHandler()->ProcessEvent(event);
    }

    bool FocusIn(wxWindow* window) const
    {
        // Climbs from the focused window through its parents, so focus in a text box also counts
        // as focus in its page. With no focused window the answer is false.
        for (wxWindow* focus = wxWindow::FindFocus(); focus != nullptr; focus = focus->GetParent())
            if (focus == window)
                return true;
        return false;
    }

    wxFrame* frame = nullptr;
    wxPanel* dialog = nullptr;
    wxButton* outside = nullptr;
    CDialogTabCtrl* tabs = nullptr;
    std::vector<wxWindow*> pages;
    std::vector<wxTextCtrl*> edits;
    std::vector<std::string> log;
};

TEST_F(CDialogTabCtrlTest, SetCurSelShowsThePageAsAClickDoes)
{
    EXPECT_EQ(tabs->GetCurSel(), 0) << "the first tab is selected when added";
    EXPECT_EQ(tabs->GetContainer().GetCurSel(), -1) << "no page shows before the first selection";
    // The return value is the tab selected before the call, here 0 although no page was showing
    // yet.
    EXPECT_EQ(tabs->SetCurSel(0), 0);
    const std::vector<std::string> change{"tab -551", "container -552", "container -551"};
    EXPECT_EQ(log, change);
    EXPECT_EQ(tabs->GetContainer().GetCurrentPage(), pages[0]);
    EXPECT_TRUE(pages[0]->IsShown());

    log.clear();
    EXPECT_EQ(tabs->SetCurSel(2), 0);
    EXPECT_EQ(log, change);
    EXPECT_EQ(tabs->GetContainer().GetCurrentPage(), pages[2]);
    EXPECT_FALSE(pages[0]->IsShown());

    log.clear();
    ClickTab(1);
    EXPECT_EQ(log, change);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(tabs->GetContainer().GetCurrentPage(), pages[1]);
    EXPECT_TRUE(pages[1]->IsShown());
    EXPECT_FALSE(pages[2]->IsShown());

    log.clear();
    ClickTab(1);
    EXPECT_TRUE(log.empty()) << "the tab already shown sends nothing";
    // Unlike a click, a call that selects the current tab again still sends the tab notification.
    EXPECT_EQ(tabs->SetCurSel(1), 1);
    EXPECT_EQ(log, std::vector<std::string>{"tab -551"}) << "the container does not change pages";
    // Valid indexes are 0 to 2, so 3 is refused with -1.
    EXPECT_EQ(tabs->SetCurSel(3), -1);
}

TEST_F(CDialogTabCtrlTest, APageOfAnotherParentIsRefused)
{
    auto* stray = new wxPanel(dialog);
    // With no assert handler, an assertion raised during the refusal cannot interrupt the test.
    // The previous handler is put back straight afterwards because it is global to the process.
    wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
    EXPECT_FALSE(tabs->AddItem(stray, 0, L"Stray"));
    wxSetAssertHandler(previous);
    EXPECT_EQ(tabs->GetItemCount(), 3);
    EXPECT_TRUE(log.empty());
}

TEST_F(CDialogTabCtrlTest, OnlyTheFirstSelectionMovesTheFocusIntoThePages)
{
    outside->SetFocus();
    ASSERT_TRUE(QV::Test::WaitFor([this] { return FocusIn(outside); }));
    tabs->SetCurSel(0);
    ASSERT_TRUE(QV::Test::WaitFor([this] { return FocusIn(pages[0]); }));
    EXPECT_TRUE(FocusIn(edits[0])) << "the page's first tab stop";

    // A page is showing by now, so this next selection is no longer the first and must leave the
    // focus alone.
    outside->SetFocus();
    ASSERT_TRUE(QV::Test::WaitFor([this] { return FocusIn(outside); }));
    tabs->SetCurSel(1);
    EXPECT_TRUE(FocusIn(outside)) << "focus elsewhere stays where it is";

    edits[1]->SetFocus();
    ASSERT_TRUE(QV::Test::WaitFor([this] { return FocusIn(pages[1]); }));
    tabs->SetCurSel(2);
    ASSERT_TRUE(QV::Test::WaitFor([this] { return FocusIn(pages[2]); })) << "focus inside follows to the new page";
}

TEST_F(CDialogTabCtrlTest, ThePageFillsTheDisplayAreaAfterEveryResize)
{
    tabs->SetCurSel(1);
    // The sizes shrink and then grow, so the layout has to follow in both directions.
    for (const wxSize size : {wxSize(400, 250), wxSize(300, 180), wxSize(380, 240)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        tabs->SetSize(size);
        const RECT area = tabs->GetDisplayArea();
        // RECT holds edges while wxRect takes a width and height, hence the subtractions. The
        // page's own position is relative to the container, so it starts at 0, 0.
        EXPECT_EQ(tabs->GetContainer().GetRect(), wxRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
        EXPECT_EQ(pages[1]->GetRect(), wxRect(wxPoint(0, 0), tabs->GetContainer().GetClientSize()));
    }
    // Right of the last tab, above the display area, the strip shows the button face.
    tabs->Refresh();
    tabs->Update();
    const wxSize size = tabs->GetClientSize();
    // Prefilled with magenta, so a pixel that is never painted does not pass for the button face.
    std::vector<uint32_t> pixels(static_cast<std::size_t>(size.x) * size.y, 0xFF00FF);
    ASSERT_TRUE(PrintWindowClient(*tabs, pixels.data(), size.x, size.y, size.x));
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const uint32_t expected = (face.Red() << 16) | (face.Green() << 8) | face.Blue();
    // Reads row 5, five pixels in from the right edge: at a client width of 380 that is index 5 *
    // 380 + 375 = 2275. The mask drops the top byte, which holds no colour.
    EXPECT_EQ(pixels[static_cast<std::size_t>(5) * size.x + size.x - 5] & 0xFFFFFF, expected);
}

TEST_F(CDialogTabCtrlTest, CommandsGoOnToTheShownPage)
{
    tabs->SetCurSel(2);
    int handled = 0;
    pages[2]->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++handled; }, 1234);
    wxCommandEvent command(wxEVT_MENU, 1234);
    EXPECT_TRUE(tabs->ForwardCommand(command));
    EXPECT_EQ(handled, 1);
    // The page has no handler for this id, so forwarding must report it as unhandled.
    wxCommandEvent other(wxEVT_MENU, 999);
    EXPECT_FALSE(tabs->ForwardCommand(other));
}

// The shown tab is drawn in the button face, the others in a darker face
// (checked inside each tab's top-left corner, clear of its centred title).
TEST_F(CDialogTabCtrlTest, TheShownTabIsDrawnInTheButtonFaceAndTheOthersDarker)
{
    // Selecting the middle tab leaves an unselected one on either side to compare.
    tabs->SetCurSel(1);
    tabs->Refresh();
    tabs->Update();
    const QV::Test::DrawnWindow drawn = QV::Test::DrawWindow(*tabs);
    const auto rgb = [](const wxColour& c) { return static_cast<uint32_t>((c.Red() << 16) | (c.Green() << 8) | c.Blue()); };
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    for (int i = 0; i < 3; ++i) {
        const RECT tab = TabRect(i);
        // A lightness below 100 darkens: at 92 a channel of 240 becomes about 220.
        EXPECT_EQ(drawn.At(tab.left + 3, tab.top + 3) & 0xFFFFFF, rgb(i == 1 ? face : face.ChangeLightness(92)))
            << "tab " << i;
    }
    QV::Test::SaveScreenshot(*dialog, "dialog_tabs.png");
}

} // namespace
} // namespace QV
