#include "ui/wx/dialogs/about_dlg.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include "base/version.h"
#include "base/wx/centred_on_owner.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/wait_for.h"
#include "base/wx/window_helpers.h"
#include "base/wx/when_shown.h"

namespace {

namespace fx = QV::Test;

TEST(CAboutDlg, ShowsTheVersionAndLinksToTheWebSite)
{
    CAboutDlg dialog;
    fx::WhenShown shown(dialog, [&] {
        const wxString version = dialog.FindWindow(CAboutDlg::IDC_VERSION)->GetLabel();
        EXPECT_TRUE(version.StartsWith("Quorvandale v2.31.40\n")) << version;
        EXPECT_GT(version.length(), wxString("Quorvandale v2.31.40\n").length()) << "a second line";
        auto* link = dynamic_cast<wxHyperlinkCtrl*>(dialog.FindWindow(CAboutDlg::IDC_LINK));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetURL(), QV::kWebSite);
        EXPECT_EQ(link->GetLabel(), QV::kWebSite);
        fx::SaveScreenshot(dialog, "about.png");
        wxCommandEvent ok(wxEVT_BUTTON, CAboutDlg::IDOK);
        dialog.GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), CAboutDlg::IDOK);
}

// OK has the focus, so that Enter closes the box instead of opening the
// link; Escape and the close box end it as Cancel.
TEST(CAboutDlg, OKHasTheFocusAndEscapeOrTheCloseBoxCancels)
{
    const struct {
        const char* name;
        std::function<void(CAboutDlg&)> act;
    } cases[] = {
        {"Escape",
         [](CAboutDlg& dialog) {
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             key.SetEventObject(&dialog);
             dialog.GetEventHandler()->ProcessEvent(key);
         }},
        {"the close box", [](CAboutDlg& dialog) { dialog.Close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAboutDlg dialog;
        fx::WhenShown shown(dialog, [&] {
            auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(CAboutDlg::IDOK));
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(dialog.GetHandle())), ok->GetHandle());
            c.act(dialog);
        });
        EXPECT_EQ(dialog.DoModal(nullptr), CAboutDlg::IDCANCEL);
        EXPECT_TRUE(shown.HasRun());
    }
}

// Centred over its owner at the size its texts give it: the window it is
// given, else the active one, else (before the toolkit has heard of an active
// window, as for the first box of a run) the program's main window.
TEST(CAboutDlg, OpensCentredOnItsOwner)
{
    fx::ExpectOpensCentredOnItsOwner([] { return std::make_unique<CAboutDlg>(); }, CAboutDlg::IDOK);
}

} // namespace
