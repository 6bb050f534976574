/*
 * Runs the upload dialogs modally and works their controls from a step that acts once the window
 * is shown. Values travel from the settings and the open image into the controls, and closing the
 * dialog carries them back into the same settings object, which the checks after DoModal read.
 * DoModal returns only when the step has pressed a button, so each step is set up before that call
 * and ends with a press.
 */
#include "flickr/wx/flickr_upload_dlg.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/ui/wx/dialogs/folder_dialog_steps.h"

namespace {

namespace fx = QV::Test;

std::vector<std::string> Entries(wxChoice& choice)
{
    std::vector<std::string> entries;
    for (const wxString& entry : choice.GetStrings())
        entries.push_back(entry.utf8_string());
    return entries;
}

// SetValue changes the button without sending an event, so the click is built by hand and given to
// the dialog. Without it the dialog would not hear of the choice and the boxes that depend on it
// would keep their old state.
void Choose(wxDialog& dialog, int id)
{
    auto& button = fx::ControlOf<wxRadioButton>(dialog, id);
    button.SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, id);
    click.SetEventObject(&button);
    dialog.GetEventHandler()->ProcessEvent(click);
}

class CFlickrUploadDlgTest : public fx::ImageStateFixture {
protected:
    CFlickrUploadDlgTest()
    {
        // With the None entry in front, these two sets take the places 1 and 2 of the choice.
        settings.PhotoSets = {FlickrPhotoSet{L"5", L"", L"", L"", L"", L"Trip", L""},
                              FlickrPhotoSet{L"72157", L"", L"", L"", L"", L"Harbour", L""}};
        QV::Image image;
        image.CreatePage(RECT{0, 0, 40, 30}, QV::PixelFormat24);
        image.Title = L"Boats";
        image.Tags = L"sea; dawn";
        image.Description = L"At rest\nin the harbour";
        state.OpenImage(image, temp.Wide("harbour.jpg"));
    }

    FlickrUploadSettings settings;
};

TEST_F(CFlickrUploadDlgTest, ShowsTheImageAndTheOptionsAndOkReadsThemBack)
{
    settings.PhotoSetId = L"72157";
    settings.Private = true;
    settings.Public = false;
    settings.Friends = true;
    // 900 is not one of the five sizes on offer, so the dialog has to add it as a sixth entry and
    // select it.
    settings.ResizeSize = 900;
    CFlickrUploadDlg dialog(settings, L"Uploading for user: walker", state);
    fx::WhenShown step(dialog, [&] {
        EXPECT_EQ(dialog.GetTitle(), "Flickr Upload");
        EXPECT_EQ(fx::ControlOf<wxStaticText>(dialog, CFlickrDlgBase::IDC_STATUS).GetLabel(),
                  "Uploading for user: walker");
        EXPECT_EQ(fx::TextOf(dialog, CFlickrUploadDlg::IDC_TITLE), L"Boats");
        EXPECT_EQ(fx::TextOf(dialog, CFlickrUploadDlg::IDC_TAGS), L"sea; dawn");
        // The image's bare line feed shows as a carriage return and line feed, and the settings
        // receive the text in that form after OK.
        EXPECT_EQ(fx::TextOf(dialog, CFlickrUploadDlg::IDC_DESCRIPTION), L"At rest\r\nin the harbour");
        auto& sets = fx::ControlOf<wxChoice>(dialog, CFlickrDlgBase::IDC_PHOTO_SET);
        EXPECT_EQ(Entries(sets), (std::vector<std::string>{" None", "Trip", "Harbour"}));
        EXPECT_EQ(sets.GetSelection(), 2);
        auto& sizes = fx::ControlOf<wxChoice>(dialog, CFlickrDlgBase::IDC_RESIZE_SIZE);
        EXPECT_EQ(Entries(sizes), (std::vector<std::string>{" 800", "1024", "1280", "1600", "2048", " 900"}));
        EXPECT_EQ(sizes.GetStringSelection(), " 900");
        EXPECT_FALSE(sizes.IsEnabled());
        EXPECT_TRUE(fx::ControlOf<wxRadioButton>(dialog, CFlickrDlgBase::IDC_PRIVATE).GetValue());
        EXPECT_TRUE(fx::ControlOf<wxCheckBox>(dialog, CFlickrDlgBase::IDC_FRIENDS).IsEnabled());
        fx::SaveScreenshot(dialog, "flickr_upload_dlg.png");

        fx::ControlOf<wxTextCtrl>(dialog, CFlickrUploadDlg::IDC_TITLE).ChangeValue("Harbour at dawn");
        // Family is ticked while the photo is still private, because choosing public next disables
        // both boxes.
        fx::Toggle(dialog, CFlickrDlgBase::IDC_FAMILY);
        Choose(dialog, CFlickrDlgBase::IDC_PUBLIC);
        EXPECT_FALSE(fx::ControlOf<wxCheckBox>(dialog, CFlickrDlgBase::IDC_FRIENDS).IsEnabled());
        EXPECT_FALSE(fx::ControlOf<wxCheckBox>(dialog, CFlickrDlgBase::IDC_FAMILY).IsEnabled());
        fx::Toggle(dialog, CFlickrDlgBase::IDC_RESIZE);
        EXPECT_TRUE(sizes.IsEnabled());
        // Entry 3 is 1600 and set entry 1 is Trip, whose id is 5. Both differ from the values the
        // dialog opened with, so the checks below see what was picked here.
        sizes.SetSelection(3);
        sets.SetSelection(1);
        fx::Press(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_EQ(settings.Title, L"Harbour at dawn");
    EXPECT_EQ(settings.Tags, L"sea; dawn");
    EXPECT_EQ(settings.Description, L"At rest\r\nin the harbour");
    EXPECT_EQ(settings.FilePath, temp.Wide("harbour.jpg"));
    EXPECT_EQ(settings.PhotoSetId, L"5");
    EXPECT_TRUE(settings.Resize);
    EXPECT_EQ(settings.ResizeSize, 1600);
    EXPECT_FALSE(settings.Private);
    EXPECT_TRUE(settings.Public);
    EXPECT_TRUE(settings.Friends && settings.Family) << "disabled boxes keep their values";
}

TEST_F(CFlickrUploadDlgTest, AGoneSetShowsNoneAndKeepsItsIdUntilConfirmed)
{
    settings.PhotoSetId = L"gone";
    CFlickrMultiUploadDlg dialog(settings, L"status");
    fx::WhenShown step(dialog, [&] {
        EXPECT_EQ(fx::ControlOf<wxChoice>(dialog, CFlickrDlgBase::IDC_PHOTO_SET).GetStringSelection(), " None");
        // The choice has already fallen back to None, yet the stored id is untouched while the
        // dialog is open. Only closing it with OK replaces the id with the empty one.
        EXPECT_EQ(settings.PhotoSetId, L"gone");
        EXPECT_EQ(dialog.FindWindow(CFlickrUploadDlg::IDC_TITLE), nullptr) << "no image fields";
        EXPECT_FALSE(fx::ControlOf<wxCheckBox>(dialog, CFlickrDlgBase::IDC_FRIENDS).IsEnabled());
        fx::SaveScreenshot(dialog, "flickr_multi_upload_dlg.png");
        fx::Press(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_EQ(settings.PhotoSetId, L"");
    EXPECT_TRUE(settings.Public);
}

// The description is a spell-checking edit: its recheck timer runs while the
// dialog shows, a timer event of another id is not its business, and the
// dialog closes with the edit taken down first.
TEST_F(CFlickrUploadDlgTest, TheDescriptionIsSpellCheckedAndOtherTimersAreNotItsBusiness)
{
    // Both flags start at the value that fails the checks below, so a step that never ran cannot
    // pass the test.
    bool foreignHandled = true;
    bool running = false;
    {
        CFlickrUploadDlg dialog(settings, L"status", state);
        fx::WhenShown step(dialog, [&] {
            QV::CSpellEdit& spell = dialog.GetSpellEdit();
            running = spell.IsTimerRunning();
            wxTimer foreign(&spell, spell.GetTimerId() + 1);
            // The event is made and handed over directly, without starting the timer. ProcessEvent
            // returns false when no handler took it, which shows that the edit answers to its own
            // timer id alone.
            wxTimerEvent tick(foreign);
            foreignHandled = spell.ProcessEvent(tick);
            fx::Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    }
    EXPECT_TRUE(running);
    EXPECT_FALSE(foreignHandled);
    // The test never sets a title, so Boats can only have come from the image by way of the title
    // control.
    EXPECT_EQ(settings.Title, L"Boats") << "Cancel reads the controls too";
}

} // namespace
