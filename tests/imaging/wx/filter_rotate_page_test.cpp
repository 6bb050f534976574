/*
 * Runs the rotate filter's settings page as a dialog and checks the radio choice, the degrees
 * field, the size of the preview and what is stored. The filter keeps its choice as separate
 * flags, of which the page shows one as selected. A callback registered before the dialog opens
 * makes the choices, and the section is read again after OK or Cancel.
 */
#include "imaging/wx/filter_rotate_page.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "tests/imaging/wx/filter_page_fixture.h"
#include "tests/imaging/wx/settings_dialog_driver.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using RotatePage = CFilterRotatePage;

class CFilterRotatePageTest : public fx::FilterPageTest {
protected:
    static Image Picture()
    {
        Image image;
        image.Create(64, 48, PixelFormat24);
        return image;
    }
    static bool Checked(RotatePage& page, int id) { return dynamic_cast<wxRadioButton*>(page.FindWindow(id))->GetValue(); }
    static wxTextCtrl& Degrees(RotatePage& page) { return *dynamic_cast<wxTextCtrl*>(page.FindWindow(RotatePage::IDC_DEGREES)); }
    // The radio button chosen, as a click does.
    static void Choose(RotatePage& page, int id)
    {
        auto* radio = dynamic_cast<wxRadioButton*>(page.FindWindow(id));
        // Setting the button in code sends no event, so the page learns of the choice only from
        // the one processed below.
        radio->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, id);
        click.SetEventObject(radio);
        radio->GetEventHandler()->ProcessEvent(click);
    }
};

TEST_F(CFilterRotatePageTest, OpensWithTheStoredChoiceAndOKStoresTheNewOne)
{
    CFilterRotate stored;
    // RotateX is set in a new filter, so it is cleared to leave Rotate90 as the single choice.
    stored.RotateX = false;
    stored.Rotate90 = true;
    stored.LossLess = false;
    stored.Degrees = 45;
    Store(stored);
    fx::WhenPageShown<RotatePage>([](RotatePage& page) {
        EXPECT_EQ(page.GetTitle(), "Rotate");
        EXPECT_TRUE(Checked(page, RotatePage::IDC_ROTATE_90));
        EXPECT_FALSE(Checked(page, RotatePage::IDC_ROTATE_X));
        EXPECT_FALSE(dynamic_cast<wxCheckBox*>(page.FindWindow(RotatePage::IDC_LOSSLESS))->GetValue());
        EXPECT_EQ(Degrees(page).GetValue(), "45");
        // The angle can be edited only while the free rotation is chosen.
        EXPECT_FALSE(Degrees(page).IsEnabled());
        ASSERT_TRUE(fx::WaitFor([&] { return PreviewSize(page).cx == 48; }));  // a quarter turn
        EXPECT_EQ(PreviewSize(page).cy, 64);

        EXPECT_TRUE(fx::ChangeReachesPreview(page, [&] { Choose(page, RotatePage::IDC_ROTATE_X); }));
        EXPECT_TRUE(Degrees(page).IsEnabled());
        // The box around the turned picture is about (64 + 48) * 0.707 = 79 wide.
        EXPECT_GT(PreviewSize(page).cx, 64);  // 45 degrees: larger than the picture
        // -450 is a quarter turn anticlockwise.
        EXPECT_TRUE(fx::ChangeReachesPreview(page, [&] { Degrees(page).SetValue("-450"); }));
        EXPECT_EQ(PreviewSize(page).cx, 48);
        fx::Click(page, IDC_SETTINGS_OK);
    });
    EXPECT_TRUE(RunSettings<CFilterRotate>(Picture()));
    const CFilterRotate saved = Stored<CFilterRotate>();
    EXPECT_TRUE(saved.RotateX);
    EXPECT_FALSE(saved.Rotate90);
    // -450 + 360 = -90: the angle is stored reduced by the full turn, not as typed.
    EXPECT_EQ(saved.Degrees, -90);
    EXPECT_FALSE(saved.LossLess);
}

TEST_F(CFilterRotatePageTest, WithoutAnyStoredChoiceTheFirstIsTakenAndCancelStoresNothing)
{
    CFilterRotate stored;
    stored.RotateX = false;  // no choice at all, as only the registry can hold
    Store(stored);
    fx::WhenPageShown<RotatePage>([](RotatePage& page) {
        EXPECT_TRUE(Checked(page, RotatePage::IDC_MIRROR_LR));
        // A left-right mirror leaves the width at 64.
        ASSERT_TRUE(fx::WaitFor([&] { return PreviewSize(page).cx == 64; }));
        Choose(page, RotatePage::IDC_ROTATE_180);
        fx::Click(page, IDC_SETTINGS_CANCEL);
    });
    EXPECT_FALSE(RunSettings<CFilterRotate>(Picture()));
    const CFilterRotate saved = Stored<CFilterRotate>();
    // The page showed this choice as selected, but only OK would have written it.
    EXPECT_FALSE(saved.MirrorLR);
    EXPECT_FALSE(saved.Rotate180);
    // False here also shows that the section was read, since a new filter has RotateX set.
    EXPECT_FALSE(saved.RotateX);
}

} // namespace
