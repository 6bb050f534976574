/*
 * Exercises the progress dialog and the message pump against the real toolkit. Progress calls are
 * checked from two sides: what the controls show, found by their ids, and whether pending events
 * ran, which a posted probe event reveals. Other tests follow the dialog's effect on its
 * surroundings: the cancel flag, the parent's enabled state and the keyboard focus, which must be
 * restored when the dialog is destroyed. The last ones check that pumping keeps a request to end
 * the loop, and that the dialog paints its whole client area.
 */
#include "base/wx/progress_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "base/wx/wait_for.h"
#include "base/wx/window_picture.h"

namespace {

// The toolkit runs for the whole test program (wx_environment_test.cpp).

TEST(CProgressDlg, PercentageOfPositionAndTotal)
{
    // Results are rounded to the nearest percent and kept within 0 to 100: 1 of 200 is 0.5 and
    // gives 1, 1 of 201 is just below 0.5 and gives 0, and 25 of 10 gives 100. A total of zero or
    // less gives 0. The largest int for both values would overflow if the position were multiplied
    // by 100 in 32 bits.
    const struct {
        int position;
        int total;
        int expected;
    } cases[] = {
        {0, 10, 0},   {1, 3, 33},    {2, 3, 67},  {1, 200, 1},     {1, 201, 0},  {10, 10, 100},
        {25, 10, 100}, {5, 0, 0},    {0, 0, 0},   {-5, 10, 0},     {5, -10, 0},  {2147483647, 2147483647, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProgressDlg::Percentage(c.position, c.total), c.expected) << c.position << " of " << c.total;
}

// A missing control gives "(none)", which a failed comparison then shows, instead of a crash on
// null.
wxString LabelOf(wxWindow& dialog, int id)
{
    wxWindow* control = dialog.FindWindow(id);
    return control != nullptr ? control->GetLabel() : wxString("(none)");
}

// -1 lies outside a gauge's range, so a missing bar cannot be mistaken for one at 0.
int BarOf(wxWindow& dialog, int id)
{
    auto* bar = dynamic_cast<wxGauge*>(dialog.FindWindow(id));
    return bar != nullptr ? bar->GetValue() : -1;
}

// Tells whether the events were pumped since it was armed: an event posted
// then runs only when they are.
class PumpProbe {
public:
    PumpProbe() { Arm(); }
    // Runs a probe event still waiting, so that it is not left in the queue for a later test.
    ~PumpProbe() { wxTheApp->ProcessPendingEvents(); }
    void Arm()
    {
        // Empties the queue first, so that older events do not run in the pump being watched.
        wxTheApp->ProcessPendingEvents();
        // Each arming gets a flag of its own. The event shares ownership of it, so a late event
        // can neither write to freed memory nor set the flag of a newer arming.
        m_ran = std::make_shared<bool>(false);
        wxTheApp->CallAfter([ran = m_ran] { *ran = true; });
    }
    bool Ran() const { return *m_ran; }

private:
    std::shared_ptr<bool> m_ran;
};

TEST(CProgressDlg, ShowsProgressAndPumpsOnlyWhenItChanges)
{
    CProgressDlg dialog(CProgressDlg::IDD_PROGRESS);
    ASSERT_TRUE(dialog.Create(nullptr, L"Zipping"));
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(dialog.GetTitle(), "Zipping");
    // The text before any progress is spaced differently from the later "30%".
    EXPECT_EQ(LabelOf(dialog, CProgressDlg::IDC_PERCENT), " 0 %");
    auto* bar = dynamic_cast<wxGauge*>(dialog.FindWindow(CProgressDlg::IDC_PROGRESS));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetRange(), 100);

    PumpProbe probe;
    dialog.Progress(3, 10);
    EXPECT_TRUE(probe.Ran()) << "a new percentage pumps";
    EXPECT_EQ(LabelOf(dialog, CProgressDlg::IDC_PERCENT), "30%");
    EXPECT_EQ(BarOf(dialog, CProgressDlg::IDC_PROGRESS), 30);
    probe.Arm();
    // 301 of 1000 is 30.1, which rounds to the 30 already shown, so neither a label change nor a
    // pump is due.
    dialog.Progress(301, 1000);
    EXPECT_FALSE(probe.Ran()) << "the same percentage does nothing";

    probe.Arm();
    dialog.ItemProgress(1, 4);
    EXPECT_TRUE(probe.Ran()) << "an item percentage pumps";
    EXPECT_EQ(BarOf(dialog, CProgressDlg::IDC_ITEM_PROGRESS), 25);
    probe.Arm();
    dialog.ItemProgress(1, 4);
    EXPECT_FALSE(probe.Ran()) << "the same item percentage does nothing";

    dialog.SetStatusText(L"Processing Folder Holiday");
    dialog.SetMessageText(L"img_01.jpg");
    EXPECT_EQ(LabelOf(dialog, CProgressDlg::IDC_STATUS), "Processing Folder Holiday");
    EXPECT_EQ(LabelOf(dialog, CProgressDlg::IDC_MESSAGE), "img_01.jpg");
    // Takes the id of a string resource instead of the text; 511 must give "Downloading".
    dialog.SetStatusTextById(511);
    EXPECT_EQ(LabelOf(dialog, CProgressDlg::IDC_STATUS), "Downloading");

    dialog.SetItemError(L"Failed to zip all files");
    EXPECT_EQ(dialog.GetErrorText(), L"Failed to zip all files");
}

TEST(CProgressDlg, ShortLayoutHasNoItemBarYetPumpsForIt)
{
    CProgressDlg dialog(CProgressDlg::IDD_PROGRESS_SHORT);
    ASSERT_TRUE(dialog.CreateWithTitleId(nullptr, 572));
    EXPECT_EQ(dialog.GetTitle(), "Zipping");
    EXPECT_EQ(dialog.FindWindow(CProgressDlg::IDC_ITEM_PROGRESS), nullptr);
    EXPECT_EQ(dialog.FindWindow(CProgressDlg::IDC_MESSAGE), nullptr);
    PumpProbe probe;
    // The percentage goes to 50 with no bar to show it, and events must still be handled, or a
    // long operation would leave this layout unresponsive.
    dialog.ItemProgress(1, 2);
    EXPECT_TRUE(probe.Ran());
    probe.Arm();
    dialog.SetMessageText(L"not shown");
    EXPECT_TRUE(probe.Ran());
}

TEST(CProgressDlg, CancelSetsTheFlagAndLeavesTheDialogOpen)
{
    CProgressDlg dialog(CProgressDlg::IDD_PROGRESS_SHORT);
    ASSERT_TRUE(dialog.Create(nullptr, L"Tagging"));
    EXPECT_FALSE(dialog.IsCancelled());
    wxCommandEvent click(wxEVT_BUTTON, CProgressDlg::IDC_CANCEL);
    // The event goes straight to the dialog's handler, not through the button, so its source has
    // to be filled in by hand.
    click.SetEventObject(dialog.FindWindow(CProgressDlg::IDC_CANCEL));
    dialog.GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_TRUE(dialog.IsShown());

    CProgressDlg closed(CProgressDlg::IDD_PROGRESS);
    ASSERT_TRUE(closed.Create(nullptr, L"Tagging"));
    closed.Close();
    // Lets events queued by the close run first, so that the checks below see their outcome.
    PumpMessages(&closed);
    EXPECT_TRUE(closed.IsCancelled()) << "closing the window asks to stop";
    EXPECT_TRUE(closed.IsShown());
}

TEST(CProgressDlg, DisablesAnEnabledParentAndLeavesADisabledOneDisabled)
{
    for (const bool enabledBefore : {true, false}) {
        auto* parent = new wxFrame(nullptr, wxID_ANY, "Parent");
        parent->Show();
        parent->Enable(enabledBefore);
        {
            // The inner scope destroys the dialog before the parent is checked again: a parent
            // that was disabled beforehand must not come back enabled.
            CProgressDlg dialog(CProgressDlg::IDD_PROGRESS_SHORT);
            ASSERT_TRUE(dialog.Create(parent, L"Building File List"));
            EXPECT_FALSE(parent->IsEnabled()) << "while shown, parent enabled before: " << enabledBefore;
            EXPECT_EQ(dialog.GetParent(), parent);
        }
        EXPECT_EQ(parent->IsEnabled(), enabledBefore) << "after";
        parent->Destroy();
    }
    // Destroy() on a frame only schedules its deletion; pumping gives the toolkit the chance to
    // carry it out.
    PumpMessages(nullptr);
}

// A disabled window loses its child's focus; the keys after the operation
// still reach that child, without a click.
TEST(CProgressDlg, GivesTheFocusBackToTheWindowThatHadIt)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "Parent");
    auto* view = new wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxWANTS_CHARS);
    parent->Show();
    parent->Raise();
    view->SetFocus();
    // Focus arrives asynchronously from the display server. Without this wait the dialog could
    // open before the view has any focus to give back.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return wxWindow::FindFocus() == view; }));
    {
        CProgressDlg dialog(CProgressDlg::IDD_PROGRESS_SHORT);
        ASSERT_TRUE(dialog.Create(parent, L"Sharpen"));
        // Handles the focus changes caused by disabling the parent while the dialog is still open,
        // so that the focus really has to be restored.
        PumpMessages(nullptr);
    }
    EXPECT_TRUE(QV::Test::WaitFor([&] { return wxWindow::FindFocus() == view; }));
    parent->Destroy();
    PumpMessages(nullptr);
}

TEST(PumpMessages, KeepsARequestToEndTheLoop)
{
    wxGUIEventLoop loop;
    bool endedByTimer = false;
    wxTimer guard;
    // Ends the loop after three seconds if the request was lost, so that the test fails instead of
    // hanging.
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        endedByTimer = true;
        loop.Exit();
    });
    wxTheApp->CallAfter([&] {
        guard.StartOnce(3000);
        // The exit is asked for by an event that the pump handles.
        wxTheApp->CallAfter([&] { loop.Exit(); });
        // Handles the exit queued just above while still inside an event of the outer loop; that
        // loop must end afterwards all the same.
        PumpMessages(nullptr);
    });
    loop.Run();
    EXPECT_FALSE(endedByTimer) << "the pump swallowed the request to end the loop";
}

// Under a virtual display: the dialog draws itself into a picture, which is
// saved as progress_dlg.png where QV_SCREENSHOT_DIR says, for a person to look at.
TEST(CProgressDlg, DrawsItsTextsAndBar)
{
    wxInitAllImageHandlers();
    CProgressDlg dialog(CProgressDlg::IDD_PROGRESS);
    ASSERT_TRUE(dialog.Create(nullptr, L"Zipping"));
    dialog.SetStatusText(L"Processing Folder Holiday");
    dialog.SetMessageText(L"beach_07.jpg");
    dialog.Progress(2, 5);
    dialog.ItemProgress(3, 4);
    // Laid out once the toolkit has shown and painted it.
    ASSERT_TRUE(QV::Test::WaitFor([&] {
        PumpMessages(&dialog);
        return dialog.IsShownOnScreen();
    })) << "the dialog never showed";
    ASSERT_TRUE(QV::Test::WaitUntilDrawn(dialog)) << "the dialog never painted";
    const wxSize size = dialog.GetClientSize();
    ASSERT_GT(size.GetWidth(), 100);
    // Filled with magenta, so that a pixel left undrawn can be told from a painted one. The cast
    // makes the multiplication run in size_t.
    std::vector<uint32_t> pixels(static_cast<std::size_t>(size.GetWidth()) * size.GetHeight(), 0xFF00FF);
    ASSERT_TRUE(QV::PrintWindowClient(dialog, pixels.data(), size.GetWidth(), size.GetHeight(), size.GetWidth()));

    wxImage picture(size);
    std::size_t magenta = 0;
    std::size_t dark = 0;
    for (int y = 0; y < size.GetHeight(); ++y) {
        for (int x = 0; x < size.GetWidth(); ++x) {
            // The top byte is masked off, since it carries no colour and would spoil the
            // comparison with magenta.
            const uint32_t p = pixels[static_cast<std::size_t>(y) * size.GetWidth() + x] & 0xFFFFFF;
            const unsigned char r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
            picture.SetRGB(x, y, r, g, b);
            magenta += p == 0xFF00FF;
            // Counts dark pixels as a sign of text: a grey of 60 per channel sums to 180 and
            // counts, one of 70 sums to 210 and does not.
            dark += r + g + b < 200;
        }
    }
    EXPECT_EQ(magenta, 0u) << "the whole client area is drawn";
    EXPECT_GT(dark, 50u) << "texts are drawn";
    if (const char* folder = std::getenv("QV_SCREENSHOT_DIR")) {
        EXPECT_TRUE(picture.SaveFile(wxString(folder) + "/progress_dlg.png", wxBITMAP_TYPE_PNG));
    }
}

} // namespace
