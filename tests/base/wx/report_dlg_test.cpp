/*
 * Builds the crash report dialog and compares its texts, link, buttons and least size with fixed
 * expectations, then shows it modally and clicks each button to see which result ends it.
 */
#include "base/wx/report_dlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

namespace {

TEST(CReportDlg, ControlsOfTheTemplate)
{
    CReportDlg dialog(nullptr);
    // The dialog is never shown in this test, so the initialisation that showing would trigger is
    // asked for directly.
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetTitle(), "Quorvandale Crash Report");
    const auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(CReportDlg::IDC_TEXT));
    ASSERT_NE(text, nullptr);
    wxString label = text->GetLabel();
    label.Replace("\n", " "); // wrapped to the dialog's width
    EXPECT_EQ(label,
              "Quorvandale has encountered a problem and needs to close. Sorry for the inconvenience.");
    const auto* link = dynamic_cast<wxHyperlinkCtrl*>(dialog.FindWindow(CReportDlg::IDC_HYPERLINK));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetURL(), "https://quorvandale.example.invalid/");
    EXPECT_EQ(link->GetLabel(), "https://quorvandale.example.invalid/");
    const auto* send = dynamic_cast<wxButton*>(dialog.FindWindow(CReportDlg::IDC_SEND));
    const auto* exit = dynamic_cast<wxButton*>(dialog.FindWindow(CReportDlg::IDC_EXIT));
    ASSERT_NE(send, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(send->GetLabel(), "&Send");
    EXPECT_EQ(exit->GetLabel(), "E&xit");
    // Dialog units follow the dialog's font, so the lower bound is converted to pixels here
    // instead of being a fixed pixel size.
    const wxSize minimum = dialog.ConvertDialogToPixels(wxSize(260, 92));
    EXPECT_GE(dialog.GetSize().GetWidth(), minimum.GetWidth());
    EXPECT_GE(dialog.GetSize().GetHeight(), minimum.GetHeight());
}

TEST(CReportDlg, EachButtonEndsTheDialogWithItsId)
{
    for (const int id : {CReportDlg::IDC_SEND, CReportDlg::IDC_EXIT}) {
        CReportDlg dialog(nullptr);
        // Queued before ShowModal, which blocks: the click runs inside the modal loop, and the
        // reference stays valid because the dialog outlives that loop.
        dialog.CallAfter([&dialog, id] {
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(dialog.FindWindow(id));
            dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
        });
        EXPECT_EQ(dialog.ShowModal(), id);
    }
}

} // namespace
