/*
 * Drives the JPEG options page through its own controls and checks what reaches the CLoadJpg it
 * edits. Each test sets up its steps with WhenShown before the page opens, because DoModal and
 * ShowLoadJpgPage return only after a step has ended the page. The steps run inside the modal loop
 * and read the loader there, since the page changes it in place while open. What they record is
 * checked after the loop.
 */
#include "formats/wx/load_jpg_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "base/referenced.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/wait_for.h"
#include "base/wx/when_shown.h"
#include "imaging/heap_balance.h"
#include "imaging/page_pixels.h"
#include "imaging/wx/system_appearance.h"

namespace {

using QV::Test::Pixels;
using QV::Test::SaveScreenshot;
using QV::Test::WaitFor;
using QV::Test::WhenShown;

// The toolkit runs for the whole test program (wx_environment_test.cpp).

// Sharp colour stripes over a gradient, which low qualities visibly smear.
QV::Image Stripes(int width, int height)
{
    Pixels values;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t gradient = static_cast<uint32_t>(x * 2) << 8 | static_cast<uint32_t>(y * 2);
            // Stripes are four pixels wide: x from 0 to 3 takes the gradient, 4 to 7 the flat
            // colour, 8 to 11 the gradient again.
            values.push_back((x / 4) % 2 != 0 ? 0x00E02020u : gradient + 0x00404000u);
        }
    QV::Image image;
    QV::Test::AddPage(image, RECT{0, 0, width, height}, QV::PixelFormat24, values);
    return image;
}

// Null when no window has the id or the control is of another type. Callers here use the result
// directly, so Control must match what the page creates.
template <typename Control>
Control* Find(wxWindow& page, int id)
{
    return dynamic_cast<Control*>(page.FindWindow(id));
}

// Setting a slider's value from code sends no event, so the one a drag would send is built and
// processed by hand.
void MoveSlider(wxWindow& page, int position)
{
    auto* slider = Find<wxSlider>(page, CLoadJpgPage::IDC_QUALITY_SLIDER);
    slider->SetValue(position);
    wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
    moved.SetInt(position);
    moved.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(moved);
}

// Presses a button or toggles a check box. The box gets its new state before the event goes out,
// so a handler finds the same state in the control and in the event.
void Click(wxWindow& page, int id)
{
    wxWindow* control = page.FindWindow(id);
    auto* check = dynamic_cast<wxCheckBox*>(control);
    if (check != nullptr)
        check->SetValue(!check->GetValue());
    wxCommandEvent clicked(check != nullptr ? wxEVT_CHECKBOX : wxEVT_BUTTON, id);
    clicked.SetInt(check != nullptr && check->GetValue());
    clicked.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(clicked);
}

// The open page among the top-level windows.
CLoadJpgPage* OpenPage()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* page = dynamic_cast<CLoadJpgPage*>(window))
            return page;
    return nullptr;
}

class CLoadJpgPageTest : public QV::Test::HeapBalanced {
protected:
    void SetUp() override
    {
        HeapBalanced::SetUp();
        QV::RefreshRenderColors();  // the preview's background
    }

    // gtest makes a new fixture for each test, so changed options last only within one test.
    QV::ScopeObj<CLoadJpg> loader;
    QV::Image image = Stripes(120, 90);
};

TEST_F(CLoadJpgPageTest, TheControlsShowAndEditTheOptions)
{
    loader.Quality = 75;
    CLoadJpgPage page(image, loader);
    struct Seen {
        int slider;
        wxString edit;
        int quality;
    };
    std::vector<Seen> seen;
    const WhenShown shown(page, [&] {
        auto* slider = Find<wxSlider>(page, CLoadJpgPage::IDC_QUALITY_SLIDER);
        auto* edit = Find<wxTextCtrl>(page, CLoadJpgPage::IDC_QUALITY_EDIT);
        const auto look = [&] { seen.push_back({slider->GetValue(), edit->GetValue(), loader.Quality}); };
        look();
        MoveSlider(page, 90);  // the edit follows without its change being taken as typing
        look();
        // SetValue on a text control sends its own change event, so no event is built here. The
        // loader takes the number as typed while the slider stops at its ends: 120 gives quality
        // 120 and slider 100, -5 gives -5 and 0. Text without a number counts as 0.
        for (const char* typed : {"80%", "abc", "120", "-5", "60"}) {
            edit->SetValue(typed);
            look();
        }
        EXPECT_FALSE(loader.Optimize);
        Click(page, CLoadJpgPage::IDC_OPTIMIZE);
        EXPECT_TRUE(loader.Optimize);
        Click(page, CLoadJpgPage::IDC_PROGRESSIVE);
        EXPECT_TRUE(loader.Progressive);
        Click(page, CLoadJpgPage::IDC_OPTIMIZE);
        EXPECT_FALSE(loader.Optimize);
        page.EndModal(IDCANCEL);
    });
    EXPECT_EQ(page.DoModal(nullptr), IDCANCEL);

    const std::vector<std::pair<int, int>> expected = {
        // slider, quality; the edit shows the text in the table below
        {75, 75}, {90, 90}, {80, 80}, {0, 0}, {100, 120}, {0, -5}, {60, 60},
    };
    const wxString texts[] = {"75%", "90%", "80%", "abc", "120", "-5", "60"};
    // Seven looks are expected: one on opening, one after the slider, five after typing. The check
    // also keeps the loop within both tables.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].slider, expected[i].first) << "step " << i << " " << texts[i];
        EXPECT_EQ(seen[i].quality, expected[i].second) << "step " << i << " " << texts[i];
        EXPECT_EQ(seen[i].edit, texts[i]) << "step " << i;
    }
}

TEST_F(CLoadJpgPageTest, AChangeOfQualityChangesThePreview)
{
    loader.Quality = 95;
    CLoadJpgPage page(image, loader);
    QV::Image first;
    QV::Image low;
    const WhenShown shown(page, [&] {
        ASSERT_TRUE(WaitFor([&] { return !page.GetWorker().GetResult().Pages.empty(); })) << "no first preview";
        first = page.GetWorker().GetResult();
        SaveScreenshot(page, "jpeg_options_page.png");
        MoveSlider(page, 3);
        // The copy of the first result is what tells a new preview from the old one.
        ASSERT_TRUE(WaitFor([&] { return !page.GetWorker().GetResult().IsEqual(first); })) << "the preview stayed";
        low = page.GetWorker().GetResult();
        // The preview repaints now, not when the display server next asks.
        wxTheApp->Yield(true);
        page.Update();
        SaveScreenshot(page, "jpeg_options_page_quality_3.png");
        page.EndModal(IDOK);
    });
    EXPECT_EQ(page.DoModal(nullptr), IDOK);
    ASSERT_FALSE(first.Pages.empty());
    ASSERT_FALSE(low.Pages.empty());
    // The image fits the preview: it is shown at its own size.
    EXPECT_EQ(first.GetFirstPage().GetWidth(), 120);
    EXPECT_EQ(low.GetFirstPage().GetHeight(), 90);
}

TEST_F(CLoadJpgPageTest, CancelPutsTheOptionsBackOkKeepsThem)
{
    loader.Quality = 75;
    loader.Progressive = false;
    // Cancel has to come first: it restores 75 and false, the state the OK pass starts from. After
    // an OK pass the options would be 30 and true, and the click would switch Progressive off.
    for (const int button : {IDCANCEL, IDOK}) {
        bool opened = false;
        const WhenShown shown([&] {
            CLoadJpgPage* page = OpenPage();
            ASSERT_NE(page, nullptr);
            opened = true;
            MoveSlider(*page, 30);
            Click(*page, CLoadJpgPage::IDC_PROGRESSIVE);
            EXPECT_EQ(loader.Quality, 30);
            // Pressing the button, instead of calling EndModal, runs the page's own handling of OK
            // and Cancel.
            Click(*page, button);
        });
        EXPECT_EQ(QV::ShowLoadJpgPage(loader, image), button == IDOK);
        EXPECT_TRUE(opened);
        EXPECT_EQ(loader.Quality, button == IDOK ? 30 : 75) << "button " << button;
        EXPECT_EQ(loader.Progressive, button == IDOK) << "button " << button;
    }
}

TEST_F(CLoadJpgPageTest, TheLoaderOpensThePageOnceInstalled)
{
    QV::InstallLoadJpgPage();
    const WhenShown shown([&] {
        CLoadJpgPage* page = OpenPage();
        ASSERT_NE(page, nullptr);
        page->EndModal(IDOK);
    });
    EXPECT_TRUE(loader.ShowOptionsDialog(image));
    // The page is installed for the whole program, not for this loader, so it is removed again for
    // the tests that follow.
    QV::InstallJpegOptionsPage(nullptr);
}

} // namespace
