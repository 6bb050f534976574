/*
 * Runs the resize filter's settings page as a dialog and checks how width, height, unit and aspect
 * ratio act on one another, on the preview and on the stored settings. The callback given to
 * WhenPageShown edits the controls while the dialog is open; RunSettings then writes the section
 * only if OK ended it. The preview is made apart from the controls, so its size is waited for,
 * while the text of the controls is read at once.
 */
#include "imaging/wx/filter_resize_page.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "tests/imaging/wx/filter_page_fixture.h"
#include "tests/imaging/wx/settings_dialog_driver.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using ResizePage = CFilterResizePage;

class CFilterResizePageTest : public fx::FilterPageTest {
protected:
    static Image Picture()
    {
        // Twice as wide as high, unlike the default 640 x 480, so a height taken from the image
        // differs from the stored one.
        Image image;
        image.Create(1000, 500, PixelFormat24);
        return image;
    }
    // The three lookups dereference the cast directly: the id must belong to a control of that
    // type on the page.
    static wxComboBox& Combo(ResizePage& page, int id) { return *dynamic_cast<wxComboBox*>(page.FindWindow(id)); }
    static wxChoice& Choice(ResizePage& page, int id) { return *dynamic_cast<wxChoice*>(page.FindWindow(id)); }
    static wxTextCtrl& Edit(ResizePage& page, int id) { return *dynamic_cast<wxTextCtrl*>(page.FindWindow(id)); }
    static void Select(ResizePage& page, int id, int index)
    {
        wxChoice& choice = Choice(page, id);
        // SetSelection sends no event, so wxEVT_CHOICE is processed by hand to make the page
        // react.
        choice.SetSelection(index);
        wxCommandEvent chosen(wxEVT_CHOICE, id);
        chosen.SetEventObject(&choice);
        chosen.SetInt(index);
        choice.GetEventHandler()->ProcessEvent(chosen);
    }
    static void Check(ResizePage& page, int id, bool checked)
    {
        auto* box = dynamic_cast<wxCheckBox*>(page.FindWindow(id));
        // As with the choice, no event comes from SetValue. The new state is in the box, not in
        // the event, whose int stays 0.
        box->SetValue(checked);
        wxCommandEvent click(wxEVT_CHECKBOX, id);
        click.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(click);
    }
};

TEST_F(CFilterResizePageTest, OpensWithTheStoredSizeKeepingTheImagesProportionsAndOKStoresTheEdits)
{
    CFilterResize stored;  // 640 x 480 pixels, aspect kept
    stored.Filter = 14;
    Store(stored);
    fx::WhenPageShown<ResizePage>([](ResizePage& page) {
        EXPECT_EQ(page.GetTitle(), "Resize");
        EXPECT_EQ(Combo(page, IDC_RESIZE_WIDTH).GetValue(), " 640");
        // 640 * 500 / 1000 = 320: the stored height of 480 gives way to the image's proportions.
        EXPECT_EQ(Combo(page, IDC_RESIZE_HEIGHT).GetValue(), "320");  // from the width, as 1000 x 500
        EXPECT_NE(Combo(page, IDC_RESIZE_WIDTH).FindString("1000"), wxNOT_FOUND);  // the image's width
        EXPECT_EQ(Choice(page, IDC_RESIZE_UNIT).GetStringSelection(), "Pixels");
        EXPECT_EQ(Choice(page, IDC_RESIZE_METHOD).GetCount(), 17u);
        EXPECT_EQ(Choice(page, IDC_RESIZE_METHOD).GetStringSelection(), "Lanczos");
        EXPECT_EQ(Edit(page, IDC_RESIZE_X_RESOLUTION).GetValue(), "28");
        EXPECT_FALSE(Edit(page, IDC_RESIZE_X_RESOLUTION).IsEnabled());
        EXPECT_EQ(dynamic_cast<wxStaticText*>(page.FindWindow(IDC_RESIZE_UNIT_LABEL))->GetLabel(), "Pixels Per CM");

        // A typed width gives the height and the preview that size.
        EXPECT_TRUE(fx::ChangeReachesPreview(page, [&] { Combo(page, IDC_RESIZE_WIDTH).SetValue("200"); }));
        // 200 * 500 / 1000 = 100. Setting the text of a combo box sends its own text event, so
        // none is built here.
        EXPECT_EQ(Combo(page, IDC_RESIZE_HEIGHT).GetValue(), "100");
        EXPECT_EQ(PreviewSize(page).cx, 200);
        EXPECT_EQ(PreviewSize(page).cy, 100);

        // Without the aspect ratio the typed height stands.
        Check(page, IDC_RESIZE_KEEP_ASPECT, false);
        // With the ratio kept, a width of 200 would force 100 again.
        Combo(page, IDC_RESIZE_HEIGHT).SetValue("150");
        EXPECT_TRUE(fx::WaitFor([&] { return PreviewSize(page).cy == 150; }));
        EXPECT_EQ(PreviewSize(page).cx, 200);
        EXPECT_EQ(Combo(page, IDC_RESIZE_WIDTH).GetValue(), "200");

        // Inches: the figures shown for pixels are read as per centimetre.
        Select(page, IDC_RESIZE_UNIT, CFilterResize::kInches);
        // 28 per centimetre * 2.54 = 71.12, shown as 71.
        EXPECT_EQ(Edit(page, IDC_RESIZE_X_RESOLUTION).GetValue(), "71");
        EXPECT_EQ(Combo(page, IDC_RESIZE_WIDTH).GetValue(), "2");  // 200 / 71
        EXPECT_TRUE(Edit(page, IDC_RESIZE_X_RESOLUTION).IsEnabled());
        EXPECT_EQ(dynamic_cast<wxStaticText*>(page.FindWindow(IDC_RESIZE_UNIT_LABEL))->GetLabel(), "Pixels Per Inch");
        Select(page, IDC_RESIZE_METHOD, 0);
        fx::Click(page, IDC_SETTINGS_OK);
    });
    EXPECT_TRUE(RunSettings<CFilterResize>(Picture()));
    const CFilterResize saved = Stored<CFilterResize>();
    EXPECT_EQ(saved.Type, CFilterResize::kInches);
    // 200 / 71 is about 2.8, so the division truncates and does not round.
    EXPECT_EQ(saved.Width, 2);
    EXPECT_EQ(saved.Height, 2);  // 150 / 71
    // 28 per centimetre is 2800 per metre. Going back from the rounded 71 per inch would give
    // about 2795, so the stored figure keeps its precision through the change of unit.
    EXPECT_EQ(saved.XPelsPerMeter, 2800);
    EXPECT_FALSE(saved.KeepAspect);
    EXPECT_EQ(saved.Filter, 0);
}

TEST_F(CFilterResizePageTest, CancelStoresNothing)
{
    CFilterResize stored;
    stored.Width = 800;
    Store(stored);
    fx::WhenPageShown<ResizePage>([](ResizePage& page) {
        EXPECT_TRUE(fx::ChangeReachesPreview(page, [&] { Combo(page, IDC_RESIZE_WIDTH).SetValue("100"); }));
        Check(page, IDC_RESIZE_KEEP_ASPECT, false);
        Combo(page, IDC_RESIZE_HEIGHT).SetValue("150");
        // Checking the aspect ratio again takes the height from the width at once.
        Check(page, IDC_RESIZE_KEEP_ASPECT, true);
        // 100 * 500 / 1000 = 50 replaces the typed 150.
        EXPECT_EQ(Combo(page, IDC_RESIZE_HEIGHT).GetValue(), "50");
        EXPECT_TRUE(fx::WaitFor([&] { return PreviewSize(page).cy == 50; }));
        fx::Click(page, IDC_SETTINGS_CANCEL);
    });
    EXPECT_FALSE(RunSettings<CFilterResize>(Picture()));
    // Neither the typed 100 nor the heights 150 and 50 reached the section.
    EXPECT_EQ(Stored<CFilterResize>().Width, 800);
    EXPECT_EQ(Stored<CFilterResize>().Height, 480);
}

} // namespace
