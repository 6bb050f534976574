/*
 * Runs the crop filter's settings page as a dialog and checks the stored setting, the parent
 * window and the painted preview. Each test first registers a callback with WhenPageShown and only
 * then opens the dialog, because the opening call returns only once the dialog has ended. Two
 * tests go through RunSettings and compare the settings section afterwards; the others open the
 * page or the filter's dialog directly.
 */
#include "imaging/wx/filter_crop_page.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

#include "imaging/offscreen_dc.h"
#include "imaging/render_colors.h"
#include "imaging/wx/window_snapshot.h"
#include "tests/imaging/filters/filter_fixtures.h"
#include "tests/imaging/wx/filter_page_fixture.h"
#include "tests/imaging/wx/settings_dialog_driver.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

class CFilterCropPageTest : public fx::FilterPageTest {
protected:
    static Image Picture()
    {
        Image image;
        image.Create(64, 48, PixelFormat24);
        return image;
    }
    static void Toggle(CFilterCropPage& page, bool checked)
    {
        auto* box = dynamic_cast<wxCheckBox*>(page.FindWindow(CFilterCropPage::IDC_LOSSLESS));
        ASSERT_NE(box, nullptr);
        // SetValue changes the box without sending an event, so the click is built and processed
        // by hand; otherwise the page would not hear of the change.
        box->SetValue(checked);
        wxCommandEvent click(wxEVT_CHECKBOX, CFilterCropPage::IDC_LOSSLESS);
        click.SetEventObject(box);
        click.SetInt(checked);
        box->GetEventHandler()->ProcessEvent(click);
    }
};

TEST_F(CFilterCropPageTest, OpensWithTheStoredSettingAndOKStoresTheChange)
{
    CFilterCrop stored;
    // Stored as false and toggled to true on the page, so the value read back tells whether the
    // change was written.
    stored.LossLess = false;
    Store(stored);
    fx::WhenPageShown<CFilterCropPage>([](CFilterCropPage& page) {
        const auto* box = dynamic_cast<wxCheckBox*>(page.FindWindow(CFilterCropPage::IDC_LOSSLESS));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->GetValue());
        EXPECT_EQ(page.GetTitle(), "Crop");
        EXPECT_TRUE(fx::ChangeReachesPreview(page, [&] { Toggle(page, true); }));
        fx::Click(page, IDC_SETTINGS_OK);
    });
    EXPECT_TRUE(RunSettings<CFilterCrop>(Picture()));
    EXPECT_TRUE(Stored<CFilterCrop>().LossLess);
}

TEST_F(CFilterCropPageTest, CancelStoresNothing)
{
    CFilterCrop stored;
    stored.LossLess = false;
    Store(stored);
    fx::WhenPageShown<CFilterCropPage>([](CFilterCropPage& page) {
        Toggle(page, true);
        fx::Click(page, IDC_SETTINGS_CANCEL);
    });
    // The box was already toggled when Cancel came, yet RunSettings returns before its Store, so
    // the section keeps false.
    EXPECT_FALSE(RunSettings<CFilterCrop>(Picture()));
    EXPECT_FALSE(Stored<CFilterCrop>().LossLess);
}

TEST_F(CFilterCropPageTest, OpenedOverAControlThePageBelongsToTheControlsWindow)
{
    // The active window the filters open their pages over is the focused control.
    wxFrame frame(nullptr, wxID_ANY, "Main");
    // The frame owns its child and deletes it, hence no delete here.
    auto* control = new wxButton(&frame, wxID_ANY, "Focus");
    CFilterCrop filter;
    CFilterCropPage page(Picture(), filter);
    fx::WhenPageShown<CFilterCropPage>([&](CFilterCropPage& shown) { EXPECT_EQ(shown.GetParent(), &frame); });
    EXPECT_EQ(page.DoModal(control), IDCANCEL);
}

TEST_F(CFilterCropPageTest, APreviewSmallerThanItsWindowIsPaintedCentredOnTheButtonFace)
{
    Image red;
    fx::FillPage(red, RECT{0, 0, 20, 10}, PixelFormat24, [](int, int) { return 0xFF0000u; });
    fx::WhenPageShown<CFilterCropPage>([](CFilterCropPage& page) {
        ASSERT_TRUE(fx::WaitFor([&] { return fx::PreviewBits(page) != nullptr; }));
        wxWindow& preview = *page.FindWindow(IDC_PREVIEW);
        const wxSize size = preview.GetClientSize();
        const RECT rect{0, 0, size.GetWidth(), size.GetHeight()};
        // Half the picture's 20 x 10 on either side of the middle: a 300 x 200 client area gives
        // (140, 95)-(160, 105), right and bottom exclusive.
        const RECT page20x10{size.GetWidth() / 2 - 10, size.GetHeight() / 2 - 5, size.GetWidth() / 2 + 10,
                             size.GetHeight() / 2 + 5};
        OffscreenDC picture(nullptr, &rect);
        auto pixel = [&](int x, int y) { return picture.GetRender().GetSurface().GetRow(y)[x] & 0xFFFFFF; };
        // The paint that follows the preview may still be on its way.
        ASSERT_TRUE(fx::WaitFor([&] {
            return PrintWindow(preview, picture) && pixel(page20x10.left, page20x10.top) == 0xFF0000u;
        }));
        const COLORREF face = RenderColors.ButtonFace;  // red in the low byte
        // COLORREF keeps red in the low byte, the surface row in the third: 0x112233 becomes
        // 0x332211.
        const uint32_t faceValue = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
        EXPECT_EQ(pixel(page20x10.right - 1, page20x10.bottom - 1), 0xFF0000u);
        EXPECT_EQ(pixel(page20x10.left - 1, page20x10.top), faceValue);
        EXPECT_EQ(pixel(page20x10.right, page20x10.bottom - 1), faceValue);
        EXPECT_EQ(pixel(0, 0), faceValue);
    });
    CFilterCrop filter;
    // Set by hand, as RunSettings is not used here; it covers the whole picture, so the preview
    // keeps 20 x 10.
    filter.rect = RECT{0, 0, 20, 10};
    EXPECT_FALSE(filter.DisplaySettingsDialog(red));
}

} // namespace
