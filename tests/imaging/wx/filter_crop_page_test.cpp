#include "imaging/wx/filter_crop_page.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>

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
    stored.LossLess = false;
    Store(stored);
    fx::WhenShown<CFilterCropPage>([](CFilterCropPage& page) {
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
    fx::WhenShown<CFilterCropPage>([](CFilterCropPage& page) {
        Toggle(page, true);
        fx::Click(page, IDC_SETTINGS_CANCEL);
    });
    EXPECT_FALSE(RunSettings<CFilterCrop>(Picture()));
    EXPECT_FALSE(Stored<CFilterCrop>().LossLess);
}

} // namespace
