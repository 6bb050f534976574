/*
 * Goes back and forth between the two pages of the JPEG wizard and checks that each hands its
 * choices to the tool when left, in either direction. The settings are seeded before the tool
 * exists and read again after the sheet has closed, to show that they survive Cancel.
 */
#include "tools/wx/tool_jpeg_pages.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include "base/property_archive_registry.h"
#include "base/wx/when_shown.h"
#include "tools/tool_folder_fixture.h"
#include "tools/wx/wizard_steps.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::ControlOf;

class CToolJpegPage1Test : public fx::ToolFolderFixture {};

TEST_F(CToolJpegPage1Test, NoStoredTransformationShowsNoneAndBackFromPage2KeepsItsChoices)
{
    {
        // Only one value is stored, so the transformation has to fall back to none. The block
        // closes the archive before the tool is built.
        CPropertyArchiveRegistry stored(L"JpegWizard", true);
        stored.WriteBool(L"Optimize", true);
    }
    OpenFiles();
    CToolJpeg tool(state, fx::BuiltInFormats());
    fx::WhenShown shown([&tool] {
        CToolWizardSheet* sheet = fx::OpenSheet();
        ASSERT_NE(sheet, nullptr);
        CToolJpegPage1& first = fx::NextTo<CToolJpegPage1>(*sheet);
        EXPECT_TRUE(ControlOf<wxRadioButton>(first, CToolJpegPage1::IDC_NONE).GetValue());
        // Setting the button changes just the control. The tool learns of it when the page is
        // left.
        ControlOf<wxRadioButton>(first, CToolJpegPage1::IDC_ROTATE_270).SetValue(true);

        CToolJpegPage2& second = fx::NextTo<CToolJpegPage2>(*sheet);
        EXPECT_TRUE(tool.Rotate270) << "stored as the page was left";
        EXPECT_TRUE(ControlOf<wxCheckBox>(second, CToolJpegPage2::IDC_OPTIMIZE).GetValue());
        // Both boxes are turned against their starting state, so neither check below can pass on
        // an old value.
        ControlOf<wxCheckBox>(second, CToolJpegPage2::IDC_OPTIMIZE).SetValue(false);
        ControlOf<wxCheckBox>(second, CToolJpegPage2::IDC_GREYSCALE).SetValue(true);
        PressWizardButton(*sheet, wxID_BACKWARD);
        ASSERT_NE(fx::CurrentPage<CToolJpegPage1>(*sheet), nullptr);
        EXPECT_FALSE(tool.Optimize);
        EXPECT_TRUE(tool.GreyScale) << "stored when going back";

        // "No Transformation" clears every transformation when left.
        ControlOf<wxRadioButton>(first, CToolJpegPage1::IDC_NONE).SetValue(true);
        CToolJpegPage2& again = fx::NextTo<CToolJpegPage2>(*sheet);
        EXPECT_FALSE(tool.Rotate270);
        // The second page still shows what was ticked before the way back, untouched by the
        // cleared transformation.
        EXPECT_TRUE(ControlOf<wxCheckBox>(again, CToolJpegPage2::IDC_GREYSCALE).GetValue());
        PressWizardButton(*sheet, wxID_CANCEL);
    });
    EXPECT_EQ(DoModalJpeg(tool, nullptr), CToolWizardSheet::kCancelled);
    EXPECT_TRUE(shown.HasRun());
    CPropertyArchiveRegistry stored(L"JpegWizard", false);
    // Starts false, so a true can only have come from the settings.
    bool grey = false;
    EXPECT_TRUE(stored.ReadBool(L"GreyScale", grey));
    EXPECT_TRUE(grey) << "written back after Cancel too";
}

} // namespace
