/*
 * Steps through the contact sheet wizard as a user would, by filling controls and pressing its
 * buttons, and checks which page is shown, what the tool holds and which files appear. Run builds
 * the job and the tool, then opens the modal sheet, whose step is started by a hook once it is
 * visible. The step has to close the sheet itself, by Cancel or by finishing, as Run returns only
 * then. Values are handed over when a page is left, so the tool is examined after a button press.
 */
#include "tools/wx/tool_contact_sheet_pages.h"

#include <gtest/gtest.h>

#include <string>

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/when_shown.h"
#include "tools/print_folder_fixture.h"
#include "tools/tool_folder_fixture.h"
#include "tools/wx/wizard_steps.h"
#include "ui/writable_formats.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::ControlOf;

class CToolContactSheetPagesTest : public fx::ToolFolderFixture {
protected:
    // The wizard over the registry with the step run once it shows; the sheet's answer.
    int Run(const ImageLoaderRegistry& registry, const std::function<void(CToolWizardSheet&)>& step)
    {
        // Built over the files OpenFiles put into state, so tests call that before Run.
        CPrintFolder job(state, registry);
        job.Annotations = {};
        tool = std::make_unique<CToolContactSheet>(job, SIZE{640, 480});
        tool->OutputFolder = output.Wide("out");
        // Set up before the modal call, which blocks until the sheet closes. A failed assertion in
        // here leaves just this function, not the test.
        fx::WhenShown shown([&step] {
            CToolWizardSheet* sheet = fx::OpenSheet();
            ASSERT_NE(sheet, nullptr);
            step(*sheet);
        });
        const int result = DoModalContactSheet(*tool, nullptr);
        // Without this a step that never started would let its checks pass unnoticed.
        EXPECT_TRUE(shown.HasRun());
        return result;
    }

    ToolkitGlobalsScope globals;
    fx::TempFolder output;
    // A member rather than a local of Run, so tests can read the choices after the sheet has
    // closed.
    std::unique_ptr<CToolContactSheet> tool;
};

// A name that is too long or holds a forbidden character must keep the page in both directions,
// since going back stores the values as well.
TEST_F(CToolContactSheetPagesTest, AnInvalidBaseNameKeepsTheOutputPageWithBackAsWithNext)
{
    fx::WritableFormats formats;
    OpenFiles();
    fx::RecordingMessageBoxHost boxes;
    Run(formats.registry, [&](CToolWizardSheet& sheet) {
        CToolContactSheetOutput& page = fx::NextTo<CToolContactSheetOutput>(sheet);
        auto& name = ControlOf<wxTextCtrl>(page, CToolContactSheetOutput::IDC_BASE_NAME);
        EXPECT_EQ(name.GetValue(), "ContactSheet");
        for (const std::wstring& invalid : {std::wstring(216, L'n'), std::wstring(L"what?")}) {
            for (const int button : {wxID_FORWARD, wxID_BACKWARD}) {
                name.SetValue(invalid);
                // Emptied before each press, so the count of one belongs to that press alone.
                boxes.shown.clear();
                PressWizardButton(sheet, button);
                EXPECT_EQ(fx::CurrentPage<CToolContactSheetOutput>(sheet), &page) << button;
                ASSERT_EQ(boxes.shown.size(), 1u);
                // The opening words with their quote are 31 characters and the closing quote is
                // one more, hence 32 plus the name. For "what?" that compares 37 characters and
                // leaves the explanation after them open.
                EXPECT_EQ(boxes.shown[0].text.substr(0, 32 + invalid.size()),
                          L"The file name you have chosen '" + invalid + L"'");
                EXPECT_EQ(boxes.shown[0].style, MB_ICONHAND | MB_HELP | MB_OK);
            }
        }
        name.SetValue("Proofs 2026");
        auto& folder = ControlOf<wxTextCtrl>(page, CToolContactSheetOutput::IDC_FOLDER);
        // The name is valid now, so the message can only come from the relative folder.
        folder.SetValue("sheets");
        boxes.shown.clear();
        PressWizardButton(sheet, wxID_FORWARD);
        EXPECT_EQ(fx::CurrentPage<CToolContactSheetOutput>(sheet), &page) << "no full path";
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  L"The output folder 'sheets' is not a full path: please choose a folder that starts with '/'.");
        folder.SetValue(output.Wide("elsewhere"));
        boxes.shown.clear();
        PressWizardButton(sheet, wxID_FORWARD);
        EXPECT_TRUE(boxes.shown.empty());
        // A null result means another page is in front, so the wizard has moved on.
        EXPECT_EQ(fx::CurrentPage<CToolContactSheetOutput>(sheet), nullptr);
        // The line break is part of the search, so a longer path that merely starts the same way
        // does not match.
        EXPECT_NE(tool->GetAboutText().find(L"Files will be written to " + output.Wide("elsewhere") + L"\r\n"),
                  std::wstring::npos)
            << Platform::WideToUtf8(tool->GetAboutText());
        EXPECT_NE(tool->GetAboutText().find(L"Each contact sheet will be 640 x 480 pixels"), std::wstring::npos);
        PressWizardButton(sheet, wxID_CANCEL);
    });
    // The name stays in the tool although the wizard was cancelled.
    EXPECT_EQ(tool->BaseName, L"Proofs 2026");
}

TEST_F(CToolContactSheetPagesTest, TheFormatStartsOnTheFirstEntryAndOffersOptionsOnlyWhereTheFormatHasThem)
{
    fx::WritableFormats formats;  // "JPG" with options, "png" without
    OpenFiles();
    Run(formats.registry, [&](CToolWizardSheet& sheet) {
        CToolContactSheetFormat& page = fx::NextTo<CToolContactSheetFormat>(sheet);
        wxBitmapComboBox& list = *page.GetLoaderCombo();
        ASSERT_EQ(list.GetCount(), 2u);
        EXPECT_EQ(list.GetSelection(), 0) << "nothing stored";
        EXPECT_TRUE(page.GetFormatOptionsButton()->IsEnabled());
        list.SetSelection(1);
        // Called by hand, as a selection set in code sends no event and the options button would
        // keep its old state.
        page.OnLoaderChanged();
        EXPECT_FALSE(page.GetFormatOptionsButton()->IsEnabled());
        PressWizardButton(sheet, wxID_BACKWARD);
        EXPECT_EQ(tool->GetFormat()->GetKey(), L"png") << "stored with Back too";
        PressWizardButton(sheet, wxID_CANCEL);
    });
    // Stored under the wizard's own section, and kept in spite of Cancel.
    EXPECT_EQ(fx::StoredLoaderKey(L"ContactSheetWizard"), L"png");
}

TEST_F(CToolContactSheetPagesTest, ARunThroughTheWizardWritesTheSheetsOfTheSizeChosen)
{
    // One picture more than a 3 x 3 sheet holds, so a second sheet is needed for the tenth.
    for (int i = 1; i <= 10; ++i)
        fx::WriteText(files.path / ("image" + std::to_string(i) + ".bmp"), fx::BmpFile(30, 20, fx::kBluePixel));
    OpenFiles();
    // Formats that really encode, as this test needs files on disk.
    Run(fx::BuiltInFormats(), [&](CToolWizardSheet& sheet) {
        CToolContactSheetSize& size = fx::NextTo<CToolContactSheetSize>(sheet);
        auto& width = ControlOf<wxComboBox>(size, CToolContactSheetSize::IDC_WIDTH);
        EXPECT_EQ(width.GetValue(), " 640");
        EXPECT_NE(width.FindString(" 320"), wxNOT_FOUND);
        // Typed without the padding the list entries have; it still has to be read as 320.
        width.SetValue("320");
        // Moving on leaves the size page, which hands the new width to the tool.
        fx::NextTo<CToolContactSheetOutput>(sheet);
        fx::RunToComplete(sheet);
        // Pressed on the completed page, this closes the sheet and lets Run return.
        PressWizardButton(sheet, wxID_FORWARD);
    });
    EXPECT_EQ(tool->SheetWidth, 320);
    // Taken from the tool's format, so the test does not depend on which format is listed first.
    const std::wstring extension = AsciiLowerCase(tool->GetFormat()->GetDefaultExtension());
    // Compares the whole list, so a third sheet or a leftover file would fail too.
    EXPECT_EQ(FilesBelow(output.path / "out"),
              (std::vector<std::string>{"ContactSheet 1." + Platform::WideToUtf8(extension),
                                        "ContactSheet 2." + Platform::WideToUtf8(extension)}))
        << "10 images at 3 x 3";
}

} // namespace
