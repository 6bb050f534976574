/*
 * Opens the real dialog modally and checks its answers, its preview and how its question wraps.
 * DoModal blocks until the dialog ends, so each test queues its work with wxTheApp->CallAfter
 * first, and the dialog's own event loop then runs it. The queued function has to end the dialog,
 * by the action under test or by EndModal, or DoModal does not return. Image and text are passed
 * as pointers, so the tests keep both alive as long as the dialog.
 */
#include "browser/wx/yes_no_dlg.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gdicmn.h>
#include <wx/stattext.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/base/wx/save_screenshot.h"

namespace {

QV::Image Picture(int width, int height)
{
    QV::Image image;
    const QV::Page page = image.CreatePage(RECT{0, 0, width, height}, QV::PixelFormat24);
    // A pixel takes three bytes and its red is the third. At width 30 the column x = 15 gets 255 *
    // 15 / 30 = 127 and the last one, x = 29, gets 246.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.GetRow(y)[3 * x + 2] = static_cast<uint8_t>(255 * x / width);  // red grows to the right
    return image;
}

wxKeyEvent Escape()
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    return key;
}

TEST(CYesNoDlgTest, EachWayOutEndsTheDialogWithItsAnswer)
{
    struct Case {
        const char* name;
        std::function<void(CYesNoDlg&)> act;
        int answer;
    };
    // Sends the click to the button's own handler; being a command event, it climbs from there to
    // the dialog. An event built by hand names no sender, so the button is set as its object.
    const auto click = [](int id) {
        return [id](CYesNoDlg& dialog) {
            wxCommandEvent event(wxEVT_BUTTON, id);
            event.SetEventObject(dialog.FindWindow(id));
            dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(event);
        };
    };
    // The answers are plain numbers, so renumbering a constant would fail here. The close box and
    // Escape must give the same answer as Cancel.
    const Case cases[] = {
        {"Yes", click(CYesNoDlg::IDC_YES), 6},
        {"No", click(CYesNoDlg::IDC_NO), 7},
        {"Cancel", click(CYesNoDlg::IDC_CANCEL), 2},
        {"the close box", [](CYesNoDlg& dialog) { dialog.Close(); }, 2},
        {"Escape",
         [](CYesNoDlg& dialog) {
             wxKeyEvent key = Escape();
             key.SetEventObject(&dialog);
             dialog.GetEventHandler()->ProcessEvent(key);
         },
         2},
    };
    const QV::Image image = Picture(30, 20);
    const std::wstring text = L"Save changes to 'a.jpg'?\n\nChanges: Negate.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CYesNoDlg dialog(&image, &text);
        wxTheApp->CallAfter([&dialog, &c] { c.act(dialog); });
        EXPECT_EQ(dialog.DoModal(nullptr), c.answer);
    }
}

TEST(CYesNoDlgTest, TheQuestionAndAPreviewThatFitsItsControl)
{
    const std::wstring text = L"Save changes to 'wide.jpg'?\n\nChanges: Rotate, Resize.";
    // A very wide, a very tall and a tiny picture. The list keeps them alive until the loop ends.
    for (const QV::Image& image : {Picture(4000, 300), Picture(30, 3000), Picture(10, 10)}) {
        CYesNoDlg dialog(&image, &text);
        int seen = 0;
        wxTheApp->CallAfter([&] {
            ++seen;
            EXPECT_EQ(dialog.GetTitle(), "Save Changes");
            const auto* question = dynamic_cast<wxStaticText*>(dialog.FindWindow(CYesNoDlg::IDC_TEXT));
            ASSERT_NE(question, nullptr);
            wxString label = question->GetLabelText();
            // All line breaks go, the text's own two included, which is why the expected text
            // joins "?" and "Changes".
            label.Replace("\n", "");
            EXPECT_EQ(label, "Save changes to 'wide.jpg'?Changes: Rotate, Resize.");
            const wxSize box = dialog.GetPreviewControl()->GetClientSize();
            const RECT bounds = dialog.GetPreview().GetBoundingRect();
            // An empty preview would pass both upper limits, so its width must also be above zero.
            EXPECT_GT(bounds.right - bounds.left, 0);
            EXPECT_LE(bounds.right - bounds.left, box.GetWidth());
            EXPECT_LE(bounds.bottom - bounds.top, box.GetHeight());
            const auto* yes = dynamic_cast<wxButton*>(dialog.FindWindow(CYesNoDlg::IDC_YES));
            ASSERT_NE(yes, nullptr);
            EXPECT_EQ(yes->GetLabel(), "&Yes: Save changes");
            dialog.Update();
            QV::Test::SaveScreenshot(dialog, "yes_no_dlg");
            dialog.EndModal(CYesNoDlg::IDC_CANCEL);
        });
        EXPECT_EQ(dialog.DoModal(nullptr), CYesNoDlg::IDC_CANCEL);
        EXPECT_EQ(seen, 1);
    }
}

// A long list of changes breaks into lines inside the dialog.
TEST(CYesNoDlgTest, ALongListOfChangesIsWrappedInsideTheDialog)
{
    std::wstring text = L"Save changes to 'a.jpg'?\n\nChanges:";
    for (int i = 0; i < 40; ++i)
        text += L" Rotate, Resize, Negate,";
    const QV::Image image = Picture(10, 10);
    CYesNoDlg dialog(&image, &text);
    wxTheApp->CallAfter([&] {
        const auto* question = dialog.FindWindow(CYesNoDlg::IDC_TEXT);
        ASSERT_NE(question, nullptr);
        EXPECT_LE(question->GetRect().GetRight(), dialog.GetClientSize().x);
        EXPECT_LE(question->GetRect().GetBottom(), dialog.GetClientSize().y);
        // The text's own breaks make three lines; a greater height shows that the 960 characters
        // of changes were wrapped too.
        EXPECT_GT(question->GetSize().y, 3 * question->GetCharHeight());
        dialog.EndModal(CYesNoDlg::IDC_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), CYesNoDlg::IDC_CANCEL);
}

// A file's name of 240 characters (no space in it) breaks into lines as the
// message boxes break it: the dialog stays as narrow as its layout makes it,
// well inside a screen 1,600 pixels wide, and the whole question is there.
TEST(CYesNoDlgTest, ALongFileNameIsWrappedInsideTheScreen)
{
    const std::wstring text =
        L"Save changes to '" + std::wstring(236, L'n') + L".jpg'?\n\nChanges: Rotate Right, Negate.";
    const QV::Image image = Picture(10, 10);
    CYesNoDlg dialog(&image, &text);
    wxTheApp->CallAfter([&] {
        const auto* question = dynamic_cast<wxStaticText*>(dialog.FindWindow(CYesNoDlg::IDC_TEXT));
        ASSERT_NE(question, nullptr);
        // On a screen 1,600 pixels wide or more the dialog may take 800, on one of 1,280 only 640.
        const int screen = std::min(1600, wxGetDisplaySize().x);
        EXPECT_LE(dialog.GetSize().x, screen / 2);
        EXPECT_LE(question->GetRect().GetRight(), dialog.GetClientSize().x);
        EXPECT_LE(question->GetRect().GetBottom(), dialog.GetClientSize().y);
        std::wstring shown = question->GetLabelText().ToStdWstring();
        // Two breaks belong to the text itself, so at least three more must come from wrapping.
        EXPECT_GT(std::count(shown.begin(), shown.end(), L'\n'), 4) << "the name is on one line";
        // Wrapping may add line breaks and zero-width spaces but must not lose or replace a
        // character. With those removed, what is left has to equal the question, spaces included.
        std::erase(shown, L'\n');
        std::erase(shown, L'\u200B');
        std::wstring asked = text;
        std::erase(asked, L'\n');
        EXPECT_EQ(shown, asked);
        dialog.Update();
        QV::Test::SaveScreenshot(dialog, "yes_no_dlg_long_name");
        dialog.EndModal(CYesNoDlg::IDC_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), CYesNoDlg::IDC_CANCEL);
}

} // namespace
