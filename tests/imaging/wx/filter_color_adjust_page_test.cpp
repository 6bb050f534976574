#include "imaging/wx/filter_color_adjust_page.h"

#include <gtest/gtest.h>

#include <string>

#include <wx/image.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "imaging/image_surface_lock.h"
#include "imaging/offscreen_dc.h"
#include "imaging/wx/window_snapshot.h"
#include "tests/imaging/filters/filter_fixtures.h"
#include "tests/imaging/wx/filter_page_fixture.h"
#include "tests/imaging/wx/settings_dialog_driver.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using Page_ = CFilterColorAdjustPage;

class CFilterColorAdjustPageTest : public fx::FilterPageTest {
protected:
    // Red across, green down, blue constant.
    static Image Picture(int width = 160, int height = 120)
    {
        Image image;
        fx::FillPage(image, RECT{0, 0, width, height}, PixelFormat24, [=](int x, int y) {
            return static_cast<uint32_t>(x * 255 / (width - 1)) << 16 | static_cast<uint32_t>(y * 255 / (height - 1)) << 8 |
                   0x60u;
        });
        return image;
    }
    static wxSlider& Slider(Page_& page, int id) { return *dynamic_cast<wxSlider*>(page.FindWindow(id)); }
    static wxTextCtrl& Edit(Page_& page, int id) { return *dynamic_cast<wxTextCtrl*>(page.FindWindow(id)); }
    // The slider dragged to the position, as the user does it.
    static void Drag(Page_& page, int id, int position)
    {
        wxSlider& slider = Slider(page, id);
        slider.SetValue(position);
        wxCommandEvent moved(wxEVT_SLIDER, id);
        moved.SetEventObject(&slider);
        moved.SetInt(position);
        slider.GetEventHandler()->ProcessEvent(moved);
    }
    // The preview's pixel at its middle and what the filter makes of the
    // source's middle pixel with these settings (the preview is not shrunk).
    static uint32_t PreviewMiddle(Page_& page)
    {
        const Image result = page.GetWorker().GetResult();
        return result.Pages.empty() ? 0 : CImageLockBase::Create(result.Pages[0])->GetPixel(80, 60) & 0xFFFFFF;
    }
    static uint32_t Expected(const CFilterColorAdjust& settings)
    {
        const uint32_t source = CImageLockBase::Create(Picture().Pages[0])->GetPixel(80, 60) | 0xFF000000u;
        uint32_t adjusted = 0;
        settings.AdjustPixels(&source, &adjusted, 1);
        return adjusted & 0xFFFFFF;
    }
};

TEST_F(CFilterColorAdjustPageTest, OpensWithTheStoredPercentagesAndOKStoresTheEdits)
{
    CFilterColorAdjust stored;
    stored.Contrast = 250;  // beyond the slider
    stored.Brightness = -30;
    Store(stored);
    fx::WhenShown<Page_>([](Page_& page) {
        EXPECT_EQ(page.GetTitle(), "Color Adjust");
        EXPECT_EQ(Slider(page, 1058).GetValue(), 100);
        EXPECT_EQ(Edit(page, 1057).GetValue(), "250%");
        EXPECT_EQ(Slider(page, 1044).GetValue(), -30);
        EXPECT_EQ(Edit(page, 1044 - 1).GetValue(), "-30%");
        EXPECT_EQ(Slider(page, 1162).GetMin(), -100);
        EXPECT_EQ(Slider(page, 1162).GetMax(), 100);
        EXPECT_EQ(Edit(page, 1161).GetValue(), "0%");

        // A slider's move shows in its field and reaches the preview.
        EXPECT_TRUE(fx::ChangeReachesPreview(page, [&] { Drag(page, 1044, 50); }));
        EXPECT_EQ(Edit(page, 1043).GetValue(), "50%");
        CFilterColorAdjust now;
        now.Contrast = 250;
        now.Brightness = 50;
        EXPECT_EQ(PreviewMiddle(page), Expected(now));

        // Typing beyond the range keeps the number; the slider stops at its end.
        EXPECT_TRUE(fx::ChangeReachesPreview(page, [&] { Edit(page, 1144).SetValue("120"); }));
        EXPECT_EQ(Slider(page, 1145).GetValue(), 100);
        now.Red = 120;
        EXPECT_EQ(PreviewMiddle(page), Expected(now));
        fx::Click(page, IDC_SETTINGS_OK);
    });
    EXPECT_TRUE(RunSettings<CFilterColorAdjust>(Picture()));
    const CFilterColorAdjust saved = Stored<CFilterColorAdjust>();
    EXPECT_EQ(saved.Contrast, 250);
    EXPECT_EQ(saved.Brightness, 50);
    EXPECT_EQ(saved.Red, 120);
    EXPECT_EQ(saved.Green, 0);
}

TEST_F(CFilterColorAdjustPageTest, ResetReturnsEverySettingToZeroAndCancelStoresNothing)
{
    CFilterColorAdjust stored;
    stored.Contrast = -40;
    stored.Hue = 20;
    stored.Lightness = 250;
    Store(stored);
    fx::WhenShown<Page_>([](Page_& page) {
        EXPECT_TRUE(fx::ChangeReachesPreview(page, [&] { fx::Click(page, IDC_RESET); }));
        for (const Page_::Pair& pair : Page_::kPairs) {
            EXPECT_EQ(Slider(page, pair.slider).GetValue(), 0) << pair.label;
            EXPECT_EQ(Edit(page, pair.edit).GetValue(), "0%") << pair.label;
        }
        // All settings 0: the picture as it was (once the render after the
        // last field's change is done).
        EXPECT_TRUE(fx::PumpUntil([&] { return PreviewMiddle(page) == Expected(CFilterColorAdjust{}); }));
        fx::Click(page, IDC_SETTINGS_CANCEL);
    });
    EXPECT_FALSE(RunSettings<CFilterColorAdjust>(Picture()));
    const CFilterColorAdjust saved = Stored<CFilterColorAdjust>();
    EXPECT_EQ(saved.Contrast, -40);
    EXPECT_EQ(saved.Hue, 20);
    EXPECT_EQ(saved.Lightness, 250);
}

TEST_F(CFilterColorAdjustPageTest, GrowsWithItsPreviewAndNeverShrinksBelowItsFirstSize)
{
    fx::WhenShown<Page_>([](Page_& page) {
        const wxSize first = page.GetSize();
        EXPECT_EQ(page.GetMinSize(), first);
        wxWindow* preview = page.FindWindow(IDC_PREVIEW);
        wxWindow* ok = page.FindWindow(IDC_SETTINGS_OK);
        const wxRect previewBefore = preview->GetRect();
        const int okFromRight = page.GetClientSize().GetWidth() - ok->GetRect().GetRight();
        page.SetSize(first + wxSize(120, 80));
        fx::PumpUntil([&] { return preview->GetRect().GetHeight() != previewBefore.GetHeight(); });
        EXPECT_EQ(preview->GetRect().GetHeight(), previewBefore.GetHeight() + page.GetSize().GetHeight() - first.GetHeight());
        EXPECT_EQ(preview->GetRect().GetWidth(), previewBefore.GetWidth());
        EXPECT_EQ(page.GetClientSize().GetWidth() - ok->GetRect().GetRight(), okFromRight);
    });
    CFilterColorAdjust filter;
    EXPECT_FALSE(filter.DisplaySettingsDialog(Picture()));
}

// Leaves a picture of the dialog with its preview, a picture larger than the
// preview shrunk into it, in the temporary folder for a person to look at.
TEST_F(CFilterColorAdjustPageTest, Screenshot)
{
    CFilterColorAdjust stored;
    stored.Saturation = 60;
    stored.Brightness = 10;
    Store(stored);
    fx::WhenShown<Page_>([](Page_& page) {
        ASSERT_TRUE(fx::PumpUntil([&] { return fx::PreviewBits(page) != nullptr; }));
        fx::PumpUntil([] { return false; }, 300);  // let it paint
        const wxSize size = page.GetClientSize();
        const RECT rect{0, 0, size.GetWidth(), size.GetHeight()};
        OffscreenDC picture(nullptr, &rect);
        ASSERT_TRUE(PrintWindow(page, picture));
        Image shot;
        ASSERT_TRUE(picture.GetRender().CopyToImage(shot));
        const Page pixels = shot.Pages[0];
        wxImage png(pixels.GetWidth(), pixels.GetHeight());
        const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(pixels);
        for (int y = 0; y < pixels.GetHeight(); ++y)
            for (int x = 0; x < pixels.GetWidth(); ++x) {
                const uint32_t v = lock->GetPixel(x, y);
                png.SetRGB(x, y, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            }
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        EXPECT_TRUE(png.SaveFile("/tmp/qv_color_adjust_dialog.png", wxBITMAP_TYPE_PNG));
    });
    EXPECT_FALSE(RunSettings<CFilterColorAdjust>(Picture(900, 1200)));
}

} // namespace
