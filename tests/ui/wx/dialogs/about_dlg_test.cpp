#include "ui/wx/dialogs/about_dlg.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include "base/version.h"
#include "base/wx/save_screenshot.h"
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

// Centred over its parent at the size its texts give it.
TEST(CAboutDlg, OpensCentredOnItsParent)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(100, 80), wxSize(900, 700));
    parent->Show();
    CAboutDlg dialog;
    wxRect placed;
    fx::WhenShown shown(dialog, [&] {
        placed = dialog.GetRect();
        dialog.EndModal(CAboutDlg::IDOK);
    });
    EXPECT_EQ(dialog.DoModal(parent), CAboutDlg::IDOK);
    const wxPoint centre = parent->GetRect().GetPosition() + parent->GetSize() / 2;
    const wxPoint middle = placed.GetPosition() + placed.GetSize() / 2;
    EXPECT_NEAR(middle.x, centre.x, 1);
    EXPECT_NEAR(middle.y, centre.y, 1);
    parent->Destroy();
}

} // namespace
