/*
 * Seeds the resize wizard's settings, opens its page and compares each control with the stored
 * value, then changes two controls and reads the tool's options. Unlike values stored on leaving a
 * page, these reach the tool while the page stays open. After Cancel the settings are read again
 * to see that the new width was written back.
 */
#include "tools/wx/tool_resize_page.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "base/property_archive_registry.h"
#include "base/wx/when_shown.h"
#include "tools/tool_folder_fixture.h"
#include "tools/wx/wizard_steps.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::ControlOf;

class CToolResizePageTest : public fx::ToolFolderFixture {};

TEST_F(CToolResizePageTest, ShowsTheStoredValuesAndHandsChangesToTheToolsFilter)
{
    {
        // Must be written and closed before the tool is built below, which is to start from these
        // values.
        CPropertyArchiveRegistry stored(L"ResizeWizard", true);
        stored.WriteInt(L"Width", 1024);
        stored.WriteInt(L"Height", 768);
        stored.WriteBool(L"KeepAspect", false);
        stored.WriteBool(L"ScaleDown", true);
        stored.WriteInt(L"Filter", 14);
        stored.WriteInt(L"Type", 0);
        // Stored per metre but shown per centimetre: 2834 / 100 is 28.34, displayed as "28".
        stored.WriteDword(L"XPelsPerMeter", 2834);
        stored.WriteDword(L"YPelsPerMeter", 2834);
    }
    OpenFiles();
    CToolResize tool(state, fx::BuiltInFormats());
    fx::WhenShown shown([&tool] {
        CToolWizardSheet* sheet = fx::OpenSheet();
        ASSERT_NE(sheet, nullptr);
        CToolResizePage& page = fx::NextTo<CToolResizePage>(*sheet);
        EXPECT_EQ(ControlOf<wxComboBox>(page, IDC_RESIZE_WIDTH).GetValue(), "1024");
        // Padded to four characters, so 768 has a leading blank and 1024 has none.
        EXPECT_EQ(ControlOf<wxComboBox>(page, IDC_RESIZE_HEIGHT).GetValue(), " 768");
        EXPECT_FALSE(ControlOf<wxCheckBox>(page, IDC_RESIZE_KEEP_ASPECT).GetValue());
        EXPECT_TRUE(ControlOf<wxCheckBox>(page, IDC_RESIZE_SCALE_DOWN).GetValue());
        // The stored filter 14 is shown under this name, whatever its position in the list.
        EXPECT_EQ(ControlOf<wxChoice>(page, IDC_RESIZE_METHOD).GetStringSelection(), "Lanczos");
        EXPECT_EQ(ControlOf<wxChoice>(page, IDC_RESIZE_UNIT).GetStringSelection(), "Pixels");
        EXPECT_EQ(ControlOf<wxTextCtrl>(page, IDC_RESIZE_X_RESOLUTION).GetValue(), "28");
        // The resolution is shown but cannot be edited while the unit is pixels.
        EXPECT_FALSE(ControlOf<wxTextCtrl>(page, IDC_RESIZE_X_RESOLUTION).IsEnabled());

        // Typed into the width box: the filter has it at once; the height
        // stays, as the tool knows no picture's proportions.
        ControlOf<wxComboBox>(page, IDC_RESIZE_WIDTH).SetValue("1000");
        EXPECT_EQ(tool.GetOptions().Width, 1000);
        EXPECT_EQ(tool.GetOptions().Height, 768);
        auto& method = ControlOf<wxChoice>(page, IDC_RESIZE_METHOD);
        // Unlike SetValue on a combo box, SetSelection on a choice sends no event, so the test
        // sends it for the page to notice.
        method.SetSelection(3);
        wxCommandEvent chosen(wxEVT_CHOICE, IDC_RESIZE_METHOD);
        chosen.SetEventObject(&method);
        method.GetEventHandler()->ProcessEvent(chosen);
        // The filter's number equals the list position picked here.
        EXPECT_EQ(tool.GetOptions().Filter, 3);
        PressWizardButton(*sheet, wxID_CANCEL);
    });
    EXPECT_EQ(DoModalResize(tool, nullptr), CToolWizardSheet::kCancelled);
    EXPECT_TRUE(shown.HasRun());
    CPropertyArchiveRegistry stored(L"ResizeWizard", false);
    // Starts at 0, so a failed read cannot pass for the expected width.
    int width = 0;
    EXPECT_TRUE(stored.ReadInt(L"Width", width));
    EXPECT_EQ(width, 1000) << "written back after Cancel too";
}

} // namespace
