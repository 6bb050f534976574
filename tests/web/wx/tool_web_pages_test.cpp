// The gallery writer's wizard as a user steps through it: its thumbnail and
// output pages, the advanced options dialog, and a whole run that writes a
// gallery.
#include "web/wx/tool_web_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "base/file_fixtures.h"
#include "base/recording_message_box_host.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/when_shown.h"
#include "formats/jpeg_fixture.h"
#include "platform/text.h"
#include "tools/tool_folder_fixture.h"
#include "tools/wx/wizard_steps.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
namespace fs = std::filesystem;
using fx::ControlOf;

// Gives each test a tool over a temporary output folder and two ways to show its windows, Run for
// the whole wizard and RunAdvanced for the options dialog. Both block until the window closes, so
// every step has to end by cancelling, confirming or finishing.
class CToolWebPagesTest : public fx::ToolFolderFixture {
protected:
    void SetUp() override
    {
        settings.ImageColumns = 4;
        settings.ImageRows = 3;
        const std::vector<std::wstring> sets = ListTemplateFiles(kTemplates, L".ini");
        // The selection is an index into the listed .ini files, so the set is looked up by name
        // and keeps working when sets are added. Were the file absent, the index would equal the
        // number of sets and name none of them.
        settings.TemplateSelection =
            static_cast<int>(std::find(sets.begin(), sets.end(), L"Thumbnails.ini") - sets.begin());
        settings.StyleSheetSelection = 0;
    }

    std::unique_ptr<CToolWeb> Tool()
    {
        auto tool = std::make_unique<CToolWeb>(state, fx::BuiltInFormats(), nullptr, settings, kTemplates);
        // Keeps any run inside the temporary folder unless a test types another one.
        tool->OutputFolder = output.Wide("gallery");
        return tool;
    }

    // The wizard over the tool with the step run once it shows; the sheet's answer.
    int Run(CToolWeb& tool, const std::function<void(CToolWizardSheet&)>& step)
    {
        // Unlike in RunAdvanced there is no window to pass: DoModalWeb creates the sheet itself,
        // so the step finds it through OpenSheet once it is up.
        fx::WhenShown shown([&step] {
            CToolWizardSheet* sheet = fx::OpenSheet();
            ASSERT_NE(sheet, nullptr);
            step(*sheet);
        });
        const int result = DoModalWeb(tool, nullptr);
        EXPECT_TRUE(shown.HasRun());
        return result;
    }

    // The advanced dialog over the tool with the step run once it shows.
    int RunAdvanced(CToolWeb& tool, const std::function<void(CToolWebOutputAdv&)>& step)
    {
        CToolWebOutputAdv dialog(tool);
        // Must exist before DoModal, since the step runs while that call blocks.
        fx::WhenShown shown(dialog, [&] { step(dialog); });
        return dialog.DoModal(nullptr);
    }

    static void Press(wxDialog& dialog, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        // The event goes to the dialog directly, so the button is set as its source by hand.
        click.SetEventObject(dialog.FindWindow(id));
        dialog.GetEventHandler()->ProcessEvent(click);
    }

    const std::wstring kTemplates = Platform::Utf8ToWide(QV_WEB_TEMPLATES);
    ToolkitGlobalsScope globals;
    CWebSettings settings;
    fx::TempFolder output;
};

TEST_F(CToolWebPagesTest, TheThumbnailPageStartsOnTypeAndStoresTheSizeAndFormatChosen)
{
    OpenFiles();
    auto tool = Tool();
    Run(*tool, [&](CToolWizardSheet& sheet) {
        CToolWebThumbnails& page = fx::NextTo<CToolWebThumbnails>(sheet);
        fx::SaveScreenshot(sheet, "web_gallery_thumbnails.png");
        auto& width = ControlOf<wxComboBox>(page, CToolWebThumbnails::IDC_WIDTH);
        // The list entries are padded on the left to four characters, so "80" without the blanks
        // would not match. A typed value needs no padding, as the "160" set further down shows.
        EXPECT_EQ(width.GetValue(), "  80");
        EXPECT_NE(width.FindString(" 160"), wxNOT_FOUND);
        auto& formats = ControlOf<wxBitmapComboBox>(page, CToolWebThumbnails::IDC_FORMAT);
        ASSERT_GE(formats.GetSelection(), 0);
        // Each entry carries its loader factory as client data. The format is recognised by the
        // factory's extension, which does not depend on the entry's label or position.
        auto* chosen = static_cast<IImageLoaderFactory*>(formats.GetClientData(formats.GetSelection()));
        EXPECT_EQ(AsciiLowerCase(chosen->GetDefaultExtension()), L"jpg");
        int png = wxNOT_FOUND;
        for (unsigned i = 0; i < formats.GetCount(); ++i)
            if (AsciiLowerCase(static_cast<IImageLoaderFactory*>(formats.GetClientData(i))->GetDefaultExtension()) ==
                L"png")
                png = static_cast<int>(i);
        ASSERT_NE(png, wxNOT_FOUND);
        formats.SetSelection(png);
        width.SetValue("160");
        // Leaving the page in either direction stores its values, so they are checked after Back,
        // before the wizard moves on.
        PressWizardButton(sheet, wxID_BACKWARD);
        EXPECT_EQ(AsciiLowerCase(tool->Type), L"png") << "stored with Back too";
        EXPECT_EQ(tool->ThumbCX, 160);

        fx::NextTo<CToolWebOutput>(sheet);
        fx::SaveScreenshot(sheet, "web_gallery_output.png");
        PressWizardButton(sheet, wxID_FORWARD);
        const std::wstring about = tool->GetAboutText();
        // Only the width was changed, so the height in the text is still the initial 80.
        EXPECT_NE(about.find(L"Thumbnails will be 160 x 80 pixels"), std::wstring::npos) << Platform::WideToUtf8(about);
        EXPECT_NE(about.find(L"Files will be written to " + output.Wide("gallery") +
                             L"\r\n\r\nFiles may be overwritten in the destination folder."),
                  std::wstring::npos);
        EXPECT_NE(about.find(L"Thumbnails will be saved in " + tool->Type + L" format"), std::wstring::npos);
        // Closes the sheet, without which DoModalWeb would not return.
        PressWizardButton(sheet, wxID_CANCEL);
    });
}

TEST_F(CToolWebPagesTest, AThumbnailSizeOutOfBoundsIsRefusedWithABoxAndThePageStays)
{
    OpenFiles();
    auto tool = Tool();
    fx::RecordingMessageBoxHost boxes;
    Run(*tool, [&](CToolWizardSheet& sheet) {
        CToolWebThumbnails& page = fx::NextTo<CToolWebThumbnails>(sheet);
        auto& width = ControlOf<wxComboBox>(page, CToolWebThumbnails::IDC_WIDTH);
        auto& height = ControlOf<wxComboBox>(page, CToolWebThumbnails::IDC_HEIGHT);
        const struct {
            const char* width;
            const char* height;
        } refused[] = {{"0", "160"}, {"160", "15"}, {"1025", "160"}, {"160", "100000"}, {"abc", "160"}};
        for (const auto& c : refused) {
            width.SetValue(c.width);
            height.SetValue(c.height);
            PressWizardButton(sheet, wxID_FORWARD);
            // Compares addresses: the wizard must still show this same page object.
            EXPECT_EQ(fx::CurrentPage<CToolWebThumbnails>(sheet), &page) << c.width << " x " << c.height;
        }
        // One box for each refused pair, no more and no less.
        ASSERT_EQ(boxes.shown.size(), std::size(refused));
        EXPECT_EQ(boxes.shown[0].text, L"Please enter a thumbnail width and height from 16 to 1024 pixels.");
        // Both bounds are inclusive, so the smallest and the largest size pass together.
        width.SetValue("16");
        height.SetValue("1024");
        PressWizardButton(sheet, wxID_FORWARD);
        EXPECT_NE(fx::CurrentPage<CToolWebOutput>(sheet), nullptr);
        EXPECT_EQ(tool->ThumbCX, 16);
        EXPECT_EQ(tool->ThumbCY, 1024);
        PressWizardButton(sheet, wxID_CANCEL);
    });
}

TEST_F(CToolWebPagesTest, TheAdvancedOptionsStoreAPageExtensionWithItsDotAndTheOrderChosen)
{
    OpenFiles();
    auto tool = Tool();
    const struct {
        const char* typed;
        // A dot is put in front only where it is missing: "htm" becomes ".htm" and ".html" stays
        // as typed. Empty input therefore ends up as a lone dot.
        std::wstring stored;
    } cases[] = {{"htm", L".htm"}, {".html", L".html"}, {"", L"."}};
    for (const auto& c : cases) {
        const int answer = RunAdvanced(*tool, [&](CToolWebOutputAdv& dialog) {
            ControlOf<wxTextCtrl>(dialog, CToolWebOutputAdv::IDC_FILE_EXT).SetValue(c.typed);
            Press(dialog, IDOK);
        });
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(tool->FileExt, c.stored) << c.typed;
    }

    tool->SortOrder = 8;  // written by hand: no entry has it
    RunAdvanced(*tool, [&](CToolWebOutputAdv& dialog) {
        EXPECT_EQ(ControlOf<wxChoice>(dialog, CToolWebOutputAdv::IDC_SORT_BY).GetSelection(), wxNOT_FOUND);
        fx::SaveScreenshot(dialog, "web_gallery_advanced.png");
        ControlOf<wxCheckBox>(dialog, CToolWebOutputAdv::IDC_AUX_FOLDER).SetValue(true);
        Press(dialog, IDOK);
    });
    // With no entry selected, OK stores -1 in the unsigned field, so the 8 is not kept. The cast
    // makes both sides of the comparison unsigned.
    EXPECT_EQ(tool->SortOrder, static_cast<DWORD>(-1));
    EXPECT_TRUE(tool->AuxFolder);

    RunAdvanced(*tool, [&](CToolWebOutputAdv& dialog) {
        auto& sortBy = ControlOf<wxChoice>(dialog, CToolWebOutputAdv::IDC_SORT_BY);
        sortBy.SetStringSelection("Date Taken");
        ControlOf<wxCheckBox>(dialog, CToolWebOutputAdv::IDC_SHARPEN).SetValue(false);
        Press(dialog, IDOK);
    });
    // The entry is picked by its label, and 17 is the value the tool holds for that order.
    EXPECT_EQ(tool->SortOrder, 17u);
    EXPECT_FALSE(tool->Sharpen);

    const int cancelled = RunAdvanced(*tool, [&](CToolWebOutputAdv& dialog) {
        // AuxFolder is still true from the earlier OK, so clearing the box and cancelling would
        // show up if anything were stored.
        ControlOf<wxCheckBox>(dialog, CToolWebOutputAdv::IDC_AUX_FOLDER).SetValue(false);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(cancelled, IDCANCEL);
    EXPECT_TRUE(tool->AuxFolder) << "Cancel stores nothing";
}

TEST_F(CToolWebPagesTest, ARunThroughTheWizardWritesTheGalleryWhereTheOutputPageSays)
{
    // Twenty pictures at 4 columns by 3 rows, 12 to a page, need two index pages, the second
    // holding 8. The names run from photo101 to photo120, so sorting them as text gives the same
    // order as by number.
    for (int i = 1; i <= 20; ++i) {
        fx::JpegFixture jpeg;
        jpeg.width = 120;
        jpeg.height = 90;
        Write("photo" + std::to_string(100 + i) + ".jpg", fx::BuildJpeg(jpeg));
    }
    OpenFiles();
    auto tool = Tool();
    fx::RecordingMessageBoxHost boxes;
    const int answer = Run(*tool, [&](CToolWizardSheet& sheet) {
        CToolWebOutput& page = fx::NextTo<CToolWebOutput>(sheet);
        // Replaces the "gallery" folder set by Tool, so files found under "chosen" prove that the
        // page's field is used.
        ControlOf<wxTextCtrl>(page, CToolWebOutput::IDC_FOLDER).SetValue(output.Wide("chosen"));
        // The advanced options shown from the page change the tool.
        fx::WhenShown advanced([] {
            CToolWebOutputAdv* dialog = nullptr;
            // The page creates the dialog itself, so the test has no reference to it and searches
            // the top-level windows for the one that is shown modally.
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* shown = dynamic_cast<CToolWebOutputAdv*>(window); shown != nullptr && shown->IsModal())
                    dialog = shown;
            ASSERT_NE(dialog, nullptr);
            ControlOf<wxCheckBox>(*dialog, CToolWebOutputAdv::IDC_AUX_FOLDER).SetValue(true);
            Press(*dialog, IDOK);
        });
        page.OnAdvanced();
        EXPECT_TRUE(advanced.HasRun());
        CToolWizardPageFilesEnd& end = fx::RunToComplete(sheet);
        auto& show = ControlOf<wxCheckBox>(end, CToolWizardPageFilesEnd::IDC_SHOW_OUTPUT);
        EXPECT_TRUE(show.IsShown());
        EXPECT_EQ(show.GetLabel(), "View the Web Pages that were created.");
        // Cleared so that finishing the wizard does not go on to show the pages.
        show.SetValue(false);
        PressWizardButton(sheet, wxID_FORWARD);
    });
    EXPECT_EQ(answer, CToolWizardSheet::kFinished);
    EXPECT_TRUE(boxes.shown.empty());
    const std::vector<std::string> written = FilesBelow(output.path / "chosen");
    // Comes to 64 files: 2 index pages, 60 for the pictures and 2 shared ones. An exact count also
    // catches stray files.
    EXPECT_EQ(written.size(), 2u + 20 * 3 + 2) << "two index pages, a page, thumbnail and copy of each picture, "
                                                  "the style sheet and the script";
    EXPECT_TRUE(fs::is_regular_file(output.path / "chosen/index2.html"));
    // Picture 120 is the last of the twenty, so its file shows that the run reached the end of the
    // list.
    EXPECT_TRUE(fs::is_regular_file(output.path / "chosen/index/_photo120.jpg"));
    // A failure can be recorded on a single item, so each is checked in addition to the absence of
    // boxes.
    for (const auto& item : tool->GetItems())
        EXPECT_FALSE(item->failed) << Platform::WideToUtf8(item->name + L": " + item->message);
}

} // namespace
