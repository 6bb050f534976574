#include "imaging/wx/filter_color_adjust_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/slider.h>
#include <wx/textctrl.h>

#include "imaging/image_surface_lock.h"
#include "base/wx/save_screenshot.h"
#include "tests/imaging/filters/filter_fixtures.h"
#include "tests/imaging/wx/filter_page_fixture.h"
#include "tests/imaging/wx/settings_dialog_driver.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using ColorAdjustPage = CFilterColorAdjustPage;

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
    static wxSlider& Slider(ColorAdjustPage& page, int id) { return *dynamic_cast<wxSlider*>(page.FindWindow(id)); }
    static wxTextCtrl& Edit(ColorAdjustPage& page, int id) { return *dynamic_cast<wxTextCtrl*>(page.FindWindow(id)); }
    // The slider dragged to the position, as the user does it.
    static void Drag(ColorAdjustPage& page, int id, int position)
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
    static uint32_t PreviewMiddle(ColorAdjustPage& page)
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
    fx::WhenPageShown<ColorAdjustPage>([](ColorAdjustPage& page) {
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
    fx::WhenPageShown<ColorAdjustPage>([](ColorAdjustPage& page) {
        EXPECT_TRUE(fx::ChangeReachesPreview(page, [&] { fx::Click(page, IDC_RESET); }));
        for (const ColorAdjustPage::Pair& pair : ColorAdjustPage::kPairs) {
            EXPECT_EQ(Slider(page, pair.slider).GetValue(), 0) << pair.label;
            EXPECT_EQ(Edit(page, pair.edit).GetValue(), "0%") << pair.label;
        }
        // All settings 0: the picture as it was (once the render after the
        // last field's change is done).
        EXPECT_TRUE(fx::WaitFor([&] { return PreviewMiddle(page) == Expected(CFilterColorAdjust{}); }));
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
    fx::WhenPageShown<ColorAdjustPage>([](ColorAdjustPage& page) {
        const wxSize first = page.GetSize();
        EXPECT_EQ(page.GetMinSize(), first);
        wxWindow* preview = page.FindWindow(IDC_PREVIEW);
        wxWindow* ok = page.FindWindow(IDC_SETTINGS_OK);
        const wxRect previewBefore = preview->GetRect();
        const int okFromRight = page.GetClientSize().GetWidth() - ok->GetRect().GetRight();
        page.SetSize(first + wxSize(120, 80));
        fx::WaitFor([&] { return preview->GetRect().GetHeight() != previewBefore.GetHeight(); });
        EXPECT_EQ(preview->GetRect().GetHeight(), previewBefore.GetHeight() + page.GetSize().GetHeight() - first.GetHeight());
        EXPECT_EQ(preview->GetRect().GetWidth(), previewBefore.GetWidth());
        EXPECT_EQ(page.GetClientSize().GetWidth() - ok->GetRect().GetRight(), okFromRight);
    });
    CFilterColorAdjust filter;
    EXPECT_FALSE(filter.DisplaySettingsDialog(Picture()));
}

// A picture larger than the preview is shown shrunk into it, adjusted: the
// preview's own pixels, as it draws them, are probed. The dialog's picture is
// left where QV_SCREENSHOT_DIR says, for a person to look at.
TEST_F(CFilterColorAdjustPageTest, ThePreviewShowsThePictureShrunkAndAdjusted)
{
    CFilterColorAdjust stored;
    stored.Saturation = 60;
    stored.Brightness = 10;
    Store(stored);
    const Image source = Picture(900, 1200);
    fx::WhenPageShown<ColorAdjustPage>([&](ColorAdjustPage& page) {
        ASSERT_TRUE(fx::WaitFor([&] { return fx::PreviewBits(page) != nullptr; }));
        wxWindow& preview = *page.FindWindow(IDC_PREVIEW);
        const wxSize size = preview.GetClientSize();
        const int width = size.GetWidth();
        const int height = size.GetHeight();
        std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFF00FF);
        ASSERT_TRUE(PrintWindowClient(preview, pixels.data(), width, height, width));
        const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; };
        const auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };

        // The shrunk picture fits the preview and keeps its shape.
        const SIZE shrunk = PreviewSize(page);
        EXPECT_LE(shrunk.cx, width);
        EXPECT_LE(shrunk.cy, height);
        EXPECT_NEAR(shrunk.cx * 1200.0 / shrunk.cy, 900.0, 900.0 / shrunk.cx + 900.0 / shrunk.cy);

        // Its middle shows the source's middle pixel as the filter makes it.
        uint32_t middle = CImageLockBase::Create(source.Pages[0])->GetPixel(450, 600) | 0xFF000000u;
        uint32_t adjusted = 0;
        stored.AdjustPixels(&middle, &adjusted, 1);
        const uint32_t shown = at(width / 2, height / 2);
        for (const int shift : {16, 8, 0})
            EXPECT_NEAR(channel(shown, shift), channel(adjusted, shift), 6)
                << std::hex << "shown " << shown << ", adjusted " << adjusted;

        // Red grows to the right and green downwards across the picture.
        const int dx = shrunk.cx / 4;
        const int dy = shrunk.cy / 4;
        EXPECT_LT(channel(at(width / 2 - dx, height / 2), 16) + 20, channel(at(width / 2 + dx, height / 2), 16));
        EXPECT_LT(channel(at(width / 2, height / 2 - dy), 8) + 20, channel(at(width / 2, height / 2 + dy), 8));

        QV::Test::SaveScreenshot(page, "color_adjust_dialog.png");
    });
    EXPECT_FALSE(RunSettings<CFilterColorAdjust>(source));
}

} // namespace
