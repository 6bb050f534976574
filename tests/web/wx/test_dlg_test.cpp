// The gallery test's dialog as a user runs it over a folder of JPEG files:
// the output folder it offers and takes, the run that writes the galleries
// and the report, and a report that cannot be written.
#include "web/wx/test_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "base/file_fixtures.h"
#include "base/recording_message_box_host.h"
#include "base/temporary_home.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/when_shown.h"
#include "formats/jpeg_fixture.h"
#include "platform/text.h"
#include "tools/tool_folder_fixture.h"
#include "tools/wx/tool_wizard_pages.h"
#include "web/test_galleries.h"

namespace {

namespace fx = QV::Test;
namespace fs = std::filesystem;

const std::wstring kTemplates = QV::Platform::Utf8ToWide(QV_WEB_TEMPLATES);

// Each test drives the dialog through Run, which leaves what happened in members for the checks
// afterwards: the reports opened in opened, the report's path in reportPath, and the message boxes
// in boxes.
class CTestDlgTest : public fx::ToolFolderFixture {
protected:
    void SetUp() override
    {
        fx::JpegFixture jpeg;
        jpeg.width = 120;
        jpeg.height = 90;
        Write("quay.jpg", fx::BuildJpeg(jpeg));
        OpenFiles();
    }

    // Shows the dialog over the open folder and runs `step` once it shows;
    // "Close" ends it afterwards.
    void Run(const std::function<void(CTestDlg&, wxTextCtrl&)>& step)
    {
        CTestDlg dialog(state, fx::BuiltInFormats(), nullptr);
        dialog.SetTemplatesFolder(kTemplates);
        // Stands in for opening the report: it notes the path and answers true, so no viewer
        // starts during the test.
        dialog.SetReportOpener([this](const std::wstring& path) {
            opened.push_back(path);
            return true;
        });
        // The picker reads picked only when it is asked, so a step can set the answer while the
        // dialog is already up.
        dialog.SetFolderPicker([this](const std::wstring&) { return std::optional<std::wstring>(picked); });
        // Has to be set up before DoModal, which blocks until the dialog ends. The step runs
        // inside that call, and the press of Cancel after it is what lets DoModal return.
        fx::WhenShown shown(dialog, [&] {
            auto& folder = dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(CTestDlg::IDC_FOLDER));
            step(dialog, folder);
            Press(dialog, CTestDlg::IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(nullptr), CTestDlg::IDCANCEL);
        // Without this check a step that never ran would skip its expectations unnoticed.
        EXPECT_TRUE(shown.HasRun());
        // Taken while the dialog still exists, because the tests compare it after the dialog is
        // gone.
        reportPath = dialog.GetReportPath();
    }

    static void Press(wxDialog& dialog, int id)
    {
        // The event starts at the button and, being a command event, travels up to the dialog's
        // handlers. ProcessEvent returns only after they have run, so the result can be checked
        // right after Press.
        wxCommandEvent click(wxEVT_BUTTON, id);
        dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    }

    ToolkitGlobalsScope globals;
    fx::RecordingMessageBoxHost boxes;
    fx::TempFolder output;
    std::vector<std::wstring> opened;
    std::wstring picked;
    std::wstring reportPath;
};

TEST_F(CTestDlgTest, RunTestWritesTheGalleriesAndOpensTheReportInsideTheTypedFolder)
{
    const fs::path tests = output.path / "Tests";
    Run([&](CTestDlg& dialog, wxTextCtrl& folder) {
        EXPECT_EQ(folder.GetValue().ToStdWstring(),
                  QV::Platform::FileNameToWide((fx::TemporaryHome::Documents() / "Tests").string()));
        dialog.OnSelectCommand(QV::CFilesOutput::ID_CURRENT_FOLDER);
        EXPECT_EQ(folder.GetValue().ToStdWstring(), state.GetFolderPath());
        picked = output.Wide("");
        dialog.OnSelectCommand(QV::CFilesOutput::ID_BROWSE);
        // Both sides are compared as output folders, so the text in the field goes through
        // OutputFolderOf first.
        EXPECT_EQ(CTestGalleries::OutputFolderOf(folder.GetValue().ToStdWstring()), picked);
        // Typed without a trailing separator, and not there yet.
        folder.SetValue(QV::Platform::FileNameToWide(tests.string()));
        fx::SaveScreenshot(dialog, "test_dlg.png");
        Press(dialog, CTestDlg::IDOK);
        // The button being enabled here shows that the run has ended and given the controls back.
        EXPECT_TRUE(dialog.FindWindow(CTestDlg::IDOK)->IsEnabled());
    });
    // The folder was typed without a trailing separator, so this also checks that one is put
    // between "Tests" and "index.html".
    EXPECT_EQ(reportPath, QV::Platform::FileNameToWide((tests / "index.html").string()));
    EXPECT_EQ(opened, std::vector<std::wstring>{reportPath});
    EXPECT_TRUE(boxes.shown.empty());
    const std::string report = fx::ReadText(tests / "index.html");
    EXPECT_NE(report.find("<H1>Quorvandale Gallery Test</H1>"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(tests / "Thumbnails"));
    EXPECT_TRUE(fs::is_directory(tests / "Auxiliary" / "Thumbnails"));
}

TEST_F(CTestDlgTest, AnOutputFolderThatCannotBeMadeIsNamedOnceAndTheRunStops)
{
    // A file stands where the folder of the galleries would go.
    fx::WriteText(output.path / "Tests", "not a folder");
    Run([&](CTestDlg& dialog, wxTextCtrl& folder) {
        folder.SetValue(output.Wide("Tests"));
        Press(dialog, CTestDlg::IDOK);
        EXPECT_TRUE(dialog.FindWindow(CTestDlg::IDCANCEL)->IsEnabled());
    });
    EXPECT_TRUE(opened.empty());
    // Exactly one box: the run stops at the first failure and does not repeat the message for
    // later galleries.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(L"The destination folder '" + output.Wide("Tests")), std::wstring::npos)
        << QV::Platform::WideToUtf8(boxes.shown[0].text);
    // The file in the way must be left as it was, not replaced by a folder.
    EXPECT_EQ(fx::ReadText(output.path / "Tests"), "not a folder");
}

TEST_F(CTestDlgTest, AReportThatCannotBeWrittenIsNamedAndNotOpened)
{
    // A folder stands where the report would go.
    fs::create_directories(output.path / "index.html" / "inside");
    Run([&](CTestDlg& dialog, wxTextCtrl& folder) {
        folder.SetValue(output.Wide(""));
        Press(dialog, CTestDlg::IDOK);
    });
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(L"Failed to write index file " + reportPath), std::wstring::npos)
        << QV::Platform::WideToUtf8(boxes.shown[0].text);
}

} // namespace
