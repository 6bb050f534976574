/*
 * Walks the convert wizard to its format page and checks the list, the options button and the
 * choice the tool receives. A change of entry updates the button at once, while the chosen format
 * is read from the tool after Next. Going back must show the same page with the entry it was left
 * on.
 */
#include "tools/wx/tool_convert_page.h"

#include <gtest/gtest.h>

#include <wx/bmpcbox.h>
#include <wx/button.h>

#include "base/wx/toolkit_globals.h"
#include "base/wx/when_shown.h"
#include "tools/tool_folder_fixture.h"
#include "tools/wx/wizard_steps.h"
#include "ui/writable_formats.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::ControlOf;

class CToolConvertPage1Test : public fx::ToolFolderFixture {
protected:
    ToolkitGlobalsScope globals;
};

// Acts like a user's pick: SetSelection alone sends no event, so one is built and processed at
// once, before the function returns.
void Choose(wxBitmapComboBox& list, int index)
{
    list.SetSelection(index);
    wxCommandEvent chosen(wxEVT_COMBOBOX, list.GetId());
    chosen.SetEventObject(&list);
    list.GetEventHandler()->ProcessEvent(chosen);
}

TEST_F(CToolConvertPage1Test, OffersTheWritableFormatsAndKeepsTheChoiceOverBackAndNext)
{
    fx::WritableFormats formats;  // "JPG" with options, "png" without; "bmp" only reads
    OpenFiles();
    CToolConvert tool(state, formats.registry);
    // Set before the wizard opens, so the page starts on "PNG", the second entry, and not on the
    // first.
    tool.DefaultSelection = 1;
    fx::WhenShown shown([&tool] {
        CToolWizardSheet* sheet = fx::OpenSheet();
        ASSERT_NE(sheet, nullptr);
        CToolConvertPage1& page = fx::NextTo<CToolConvertPage1>(*sheet);
        auto& list = *page.GetFormatList();
        auto& options = ControlOf<wxButton>(page, CToolConvertPage1::IDC_FORMAT_OPTIONS);
        ASSERT_EQ(list.GetCount(), 2u);
        EXPECT_EQ(list.GetString(0), "JPG - JPEG Image");
        EXPECT_EQ(list.GetString(1), "PNG - Portable Network Graphics");
        EXPECT_EQ(list.GetSelection(), 1);
        // The "png" writer has no options, so the button starts disabled and changes with the pick
        // below.
        EXPECT_FALSE(options.IsEnabled());
        Choose(list, 0);
        EXPECT_TRUE(options.IsEnabled());

        PressWizardButton(*sheet, wxID_FORWARD);
        EXPECT_EQ(tool.GetChosenFormat()->GetKey(), L"JPG");
        PressWizardButton(*sheet, wxID_BACKWARD);
        ASSERT_EQ(fx::CurrentPage<CToolConvertPage1>(*sheet), &page);
        EXPECT_EQ(list.GetSelection(), 0) << "the page shows the entry left";
        Choose(list, 1);
        PressWizardButton(*sheet, wxID_FORWARD);
        EXPECT_EQ(tool.GetChosenFormat()->GetKey(), L"png");
        // The position is kept next to the format, ready for the next time the page opens.
        EXPECT_EQ(tool.DefaultSelection, 1);
        PressWizardButton(*sheet, wxID_CANCEL);
    });
    EXPECT_EQ(DoModalConvert(tool, nullptr), CToolWizardSheet::kCancelled);
    EXPECT_TRUE(shown.HasRun());
}

} // namespace
