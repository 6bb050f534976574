/*
 * Drives the batch tools' wizard while it is modal and checks its pages, its result and what the
 * tool and the settings keep. Each test hands Run a step; Run arms it before DoModal blocks, so
 * the step works on the open sheet, presses its buttons and closes it, which lets DoModal return.
 * Controls have to be read inside the step, while the tool, the message boxes and the stored
 * values can be checked after Run. The output text of RecordingTool and the application's settings
 * outlive a test, so whatever changes them must be undone.
 */
#include "tools/wx/tool_wizard_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/process_globals.h"
#include "base/recording_message_box_host.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "base/wx/when_shown.h"
#include "tools/recording_tool.h"
#include "tools/tool_folder_fixture.h"
#include "tools/wx/wizard_steps.h"

namespace {

using namespace QV;
namespace fx = QV::Test;
using fx::RecordingTool;
using fx::ControlOf;
using fx::CurrentPage;
using fx::NextTo;
using fx::OpenSheet;
using fx::RunToComplete;

// Flattens each row to "name | status | picture number", so that one comparison covers text, order
// and picture: a failed file reads "b.jpg | broken | 69".
std::vector<std::wstring> ListRows(wxListCtrl& list)
{
    std::vector<std::wstring> rows;
    for (long row = 0; row < list.GetItemCount(); ++row) {
        wxListItem item;
        item.SetId(row);
        // GetItem fills in just the fields the mask asks for; without the image bit the picture
        // number would not be fetched. The item stands for the first column, so the status is read
        // separately with GetItemText(row, 1).
        item.SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_TEXT);
        list.GetItem(item);
        rows.push_back(item.GetText().ToStdWstring() + L" | " + list.GetItemText(row, 1).ToStdWstring() + L" | " +
                       std::to_wstring(item.GetImage()));
    }
    return rows;
}

class CToolWizardSheetTest : public fx::ToolFolderFixture {
protected:
    // The text is a static member and would leak from one test into the next. It is cleared on
    // both sides, so a test that sets it need not tidy up, even when an assertion ends it early.
    void SetUp() override { RecordingTool::showOutputText.clear(); }
    void TearDown() override { RecordingTool::showOutputText.clear(); }

    // Shows the sheet modally for the tool, runs the step on it and returns DoModal's result. The
    // step has to close the sheet itself, by Cancel, Finish or Close, since a modal call returns
    // only once the dialog has ended.
    int Run(RecordingTool& tool, std::function<void(CToolWizardSheet&)> step)
    {
        fx::WhenShown shown([step] {
            CToolWizardSheet* sheet = OpenSheet();
            // A failed ASSERT leaves just the function it stands in, here the lambda, and so keeps
            // the step from being called on a null sheet.
            ASSERT_NE(sheet, nullptr);
            step(*sheet);
        });
        // The callback adds the two optional pages, files input before output, and that is the
        // order in which the tests meet them when pressing Next.
        const int result = DoModal(tool, nullptr, [](CToolWizardSheet& sheet) {
            sheet.AddFilesInputPage();
            sheet.AddOutputPage();
        });
        // The checks of a test live mostly in its step. If the step were never called they would
        // be skipped in silence, and this line turns that into a failure.
        EXPECT_TRUE(shown.HasRun());
        return result;
    }

    // Reads the run count back from the settings store, not from the tool. It starts at -1, a
    // value no run count has, so a stored 0 can be told from a store that could not be opened.
    int StoredRuns()
    {
        CPropertyArchiveRegistry archive(RecordingTool::GetSection(), false);
        int runs = -1;
        if (archive.IsOpen())
            archive.ReadInt(L"Runs", runs);
        return runs;
    }

    ToolkitGlobalsScope globals;
};

TEST_F(CToolWizardSheetTest, CancelOnTheIntroductionClosesAtOnceAndTheSettingsAreStillWritten)
{
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    fx::RecordingMessageBoxHost boxes;
    const int result = Run(tool, [](CToolWizardSheet& sheet) {
        ASSERT_NE(CurrentPage<CToolWizardPageFilesIntro>(sheet), nullptr);
        EXPECT_EQ(sheet.GetTitle(), "Resize Images Wizard");
        PressWizardButton(sheet, wxID_CANCEL);
    });
    EXPECT_EQ(result, CToolWizardSheet::kCancelled);
    // Nothing has been processed on the introduction, so Cancel closes without the question that
    // it asks during a run.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(tool.runs, 0);
    EXPECT_EQ(tool.finished, 0);
    // The 0 is the point: -1 would mean that nothing was written. Cancelling skips the run and the
    // finishing step but still saves the tool's settings.
    EXPECT_EQ(StoredRuns(), 0);
}

TEST_F(CToolWizardSheetTest, AnEmptyFolderRunsStraightToACompletePageWithTwoColumnsAndNoRows)
{
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    const int result = Run(tool, [](CToolWizardSheet& sheet) {
        // Stops at the page before the run to read its label; RunToComplete then goes on from
        // there, since NextTo presses Next only while the wanted page is not showing.
        NextTo<CToolWizardPageFilesAboutToProcess>(sheet);
        EXPECT_EQ(ControlOf<wxStaticText>(*sheet.GetCurrentPage(), 1034).GetLabel(), "About to resize Images!");
        CToolWizardPageFilesEnd& end = RunToComplete(sheet);
        auto& list = ControlOf<wxListCtrl>(end, CToolWizardPageFilesEnd::IDC_LIST);
        EXPECT_EQ(list.GetColumnCount(), 2);
        EXPECT_EQ(list.GetItemCount(), 0);
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(1, column);
        EXPECT_EQ(column.GetText(), "Status");
        EXPECT_EQ(ControlOf<wxStaticText>(end, 1073).GetLabel(), "Completed resizing images.");
        // Nothing is left to cancel once the run has ended, so Finish is the button that remains.
        EXPECT_FALSE(sheet.FindWindow(wxID_CANCEL)->IsEnabled());
        EXPECT_FALSE(ControlOf<wxCheckBox>(end, 1198).IsShown()) << "only the web gallery offers it";
        // The forward button is Next on the earlier pages and Finish on this one: here it closes
        // the sheet with kFinished.
        PressWizardButton(sheet, wxID_FORWARD);
    });
    EXPECT_EQ(result, CToolWizardSheet::kFinished);
    EXPECT_EQ(tool.runs, 1);
    EXPECT_EQ(tool.finished, 1);
    EXPECT_EQ(StoredRuns(), 1);
}

// One failing file neither stops the run nor changes the order: b.jpg gets its own status and
// picture, and c.jpg after it is still done.
TEST_F(CToolWizardSheetTest, TheCompletePageListsTheRowsInOrderWithTheFailedOnesPictured)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        fx::WriteText(files.path / name, name);
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    tool.failOn = L"b.jpg";
    // Has to be set before the sheet runs. With this text the Complete page offers its check box,
    // while the test above, which leaves it cleared, finds the box hidden.
    RecordingTool::showOutputText = L"View the Web Pages that were created.";
    const int result = Run(tool, [&tool](CToolWizardSheet& sheet) {
        CToolWizardPageFilesEnd& end = RunToComplete(sheet);
        EXPECT_EQ(ListRows(ControlOf<wxListCtrl>(end, CToolWizardPageFilesEnd::IDC_LIST)),
                  (std::vector<std::wstring>{L"a.jpg | done | 33", L"b.jpg | broken | 69", L"c.jpg | done | 33"}));
        auto& showOutput = ControlOf<wxCheckBox>(end, CToolWizardPageFilesEnd::IDC_SHOW_OUTPUT);
        EXPECT_TRUE(showOutput.IsShown());
        EXPECT_EQ(showOutput.GetLabel(), "View the Web Pages that were created.");
        EXPECT_TRUE(showOutput.GetValue());
        // The box starts ticked, so it is unticked here to show that Finish carries the user's
        // choice over to the tool and not merely the default.
        showOutput.SetValue(false);
        PressWizardButton(sheet, wxID_FORWARD);
        EXPECT_FALSE(tool.GetShowOutput());
    });
    EXPECT_EQ(result, CToolWizardSheet::kFinished);
}

// The work is done on the Complete page: the title bar's close finishes, so
// that "Show Output" and the tool's own choices are kept, as Finish keeps them.
TEST_F(CToolWizardSheetTest, ClosingFromTheTitleBarOnTheCompletePageFinishes)
{
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    RecordingTool::showOutputText = L"View the Web Pages that were created.";
    const int result = Run(tool, [](CToolWizardSheet& sheet) {
        CToolWizardPageFilesEnd& end = RunToComplete(sheet);
        EXPECT_TRUE(ControlOf<wxCheckBox>(end, CToolWizardPageFilesEnd::IDC_SHOW_OUTPUT).GetValue());
        sheet.Close();
    });
    EXPECT_EQ(result, CToolWizardSheet::kFinished);
    EXPECT_EQ(tool.finished, 1);
    EXPECT_TRUE(tool.GetShowOutput());
}

// The question comes up in the middle of the run. After No the run goes on as if nothing had been
// pressed; after Yes it ends with the file in hand, and the Complete page still shows.
TEST_F(CToolWizardSheetTest, CancelDuringTheRunAsksAndStopsOnlyOnYes)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        fx::WriteText(files.path / name, name);
    OpenFiles();
    // No: all three files are handled and the last row is an ordinary one. Yes: a.jpg was already
    // begun, so it counts as handled, but its row reads "Canceled!" with the picture of a failure,
    // and b.jpg and c.jpg are never reached.
    const struct {
        int answer;
        std::vector<std::string> handled;
        std::wstring lastRow;
    } cases[] = {
        {IDNO, {"a.jpg", "b.jpg", "c.jpg"}, L"c.jpg | done | 33"},
        {IDYES, {"a.jpg"}, L"a.jpg | Canceled! | 69"},
    };
    for (const auto& c : cases) {
        // A new host for each case keeps the count of boxes at one per run.
        fx::RecordingMessageBoxHost boxes;
        boxes.answer = c.answer;
        RecordingTool tool(state, fx::BuiltInFormats());
        std::vector<std::wstring> rows;
        Run(tool, [&](CToolWizardSheet& sheet) {
            // The user presses Cancel while the first file is handled.
            tool.onFile = [&sheet](const std::wstring& name) {
                // Cancel is pressed for the first file only. Without this test the No case would
                // ask again for b.jpg and c.jpg, and the single box expected below would be three.
                if (name == L"a.jpg")
                    PressWizardButton(sheet, wxID_CANCEL);
            };
            CToolWizardPageFilesEnd& end = RunToComplete(sheet);
            // Copied out while the sheet is open, because the list control belongs to it and the
            // rows are compared after Run has returned.
            rows = ListRows(ControlOf<wxListCtrl>(end, CToolWizardPageFilesEnd::IDC_LIST));
            EXPECT_FALSE(sheet.FindWindow(wxID_BACKWARD)->IsEnabled());
            PressWizardButton(sheet, wxID_FORWARD);
        });
        EXPECT_EQ(tool.handled, c.handled);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), c.lastRow);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  L"Are you sure you want to exit this wizard?\nNot all processing may be complete.");
        EXPECT_EQ(boxes.shown[0].caption, L"Quorvandale");
        // The style also carries bits for the icon and the default button; the mask leaves just
        // the set of buttons to compare.
        EXPECT_EQ(boxes.shown[0].style & MB_TYPEMASK, MB_YESNO);
    }
}

// Which files the page proposes depends on how many are selected and on BatchOneForAll. The
// setting matters for a single selected file: when true the page starts on all files, when false
// on that one. Two selected files are taken as meant even with the setting on, and with none
// selected the choice is disabled.
TEST_F(CToolWizardSheetTest, FilesInputStartsFromTheSelection)
{
    for (const char* name : {"a.jpg", "b.jpg"})
        fx::WriteText(files.path / name, name);
    // The settings belong to the global application object, so the value is kept here and put back
    // after the last case.
    const bool batchOneForAll = g_Application.Settings().BatchOneForAll;
    const struct {
        std::vector<std::string> selected;
        bool oneForAll;
        bool selectedEnabled;
        bool selectedChecked;
    } cases[] = {
        {{"a.jpg"}, true, true, false},
        {{"a.jpg"}, false, true, true},
        {{"a.jpg", "b.jpg"}, true, true, true},
        {{}, true, false, false},
    };
    for (const auto& c : cases) {
        // The cases share the same expectations, so the trace tells which of them failed.
        SCOPED_TRACE(testing::Message() << c.selected.size() << " selected, BatchOneForAll " << c.oneForAll);
        OpenFiles(c.selected);
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.BatchOneForAll = c.oneForAll; });
        RecordingTool tool(state, fx::BuiltInFormats());
        Run(tool, [&](CToolWizardSheet& sheet) {
            CFilesInput& input = NextTo<CFilesInput>(sheet);
            EXPECT_EQ(ControlOf<wxRadioButton>(input, CFilesInput::IDC_SELECTED).IsEnabled(), c.selectedEnabled);
            EXPECT_EQ(ControlOf<wxRadioButton>(input, CFilesInput::IDC_SELECTED).GetValue(), c.selectedChecked);
            EXPECT_EQ(ControlOf<wxRadioButton>(input, CFilesInput::IDC_ALL).GetValue(), !c.selectedChecked);
            PressWizardButton(sheet, wxID_CANCEL);
        });
    }
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.BatchOneForAll = batchOneForAll; });
}

// Both files of the folder are selected, which would make the page start on the selection; picking
// the play list must win over that. Recursion then adds sub/c.jpg, which was not selected, after
// the files of the folder itself.
TEST_F(CToolWizardSheetTest, ThePlayListChoiceAndRecursionReachTheRun)
{
    std::filesystem::create_directories(files.path / "sub");
    for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg"})
        fx::WriteText(files.path / name, name);
    OpenFiles({"a.jpg", "b.jpg"});
    RecordingTool tool(state, fx::BuiltInFormats());
    Run(tool, [](CToolWizardSheet& sheet) {
        CFilesInput& input = NextTo<CFilesInput>(sheet);
        ControlOf<wxRadioButton>(input, CFilesInput::IDC_PLAY_LIST).SetValue(true);
        ControlOf<wxCheckBox>(input, CFilesInput::IDC_RECURSE).SetValue(true);
        RunToComplete(sheet);
        PressWizardButton(sheet, wxID_FORWARD);
    });
    EXPECT_FALSE(tool.SelectedOnly);
    EXPECT_TRUE(tool.Recurse);
    EXPECT_EQ(tool.handled, (std::vector<std::string>{"a.jpg", "b.jpg", "sub/c.jpg"}));
}

// Walks through the ways to fill the folder edit (typing, the picker, the current folder) and then
// checks that Next, not Finish, hands the choice to the tool.
TEST_F(CToolWizardSheetTest, TheOutputPageChoosesTheFolderAndStoresItOnNext)
{
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    tool.Overwrite = true;
    std::vector<std::wstring> pickerStarts;
    const std::wstring chosen = files.Wide("chosen");
    std::filesystem::create_directories(files.path / "chosen");
    Run(tool, [&](CToolWizardSheet& sheet) {
        CFilesOutput& output = NextTo<CFilesOutput>(sheet);
        EXPECT_TRUE(ControlOf<wxRadioButton>(output, CFilesOutput::IDC_OVERWRITE).GetValue());
        EXPECT_FALSE(tool.WriteToFolder);
        auto& edit = ControlOf<wxTextCtrl>(output, CFilesOutput::IDC_FOLDER);
        EXPECT_EQ(edit.GetValue(), Platform::FileNameToWide(files.path.string()));

        // The picker captures this by reference, so one picker serves both presses of Browse:
        // first it answers nothing, as when cancelled, and later the chosen folder.
        std::optional<std::wstring> answer;  // the user cancels the picker
        output.SetFolderPicker([&](const std::wstring& start) {
            pickerStarts.push_back(start);
            return answer;
        });
        edit.SetValue(L"");
        output.OnSelectCommand(CFilesOutput::ID_BROWSE);
        // A cancelled picker leaves the edit as it was, here empty.
        EXPECT_EQ(edit.GetValue(), "");
        answer = chosen;
        output.OnSelectCommand(CFilesOutput::ID_BROWSE);
        EXPECT_EQ(edit.GetValue(), chosen);
        // A value unlike the current folder, so that the command below has something to replace.
        edit.SetValue(L"elsewhere");
        output.OnSelectCommand(CFilesOutput::ID_CURRENT_FOLDER);
        EXPECT_EQ(edit.GetValue(), state.GetFolderPath());

        ControlOf<wxRadioButton>(output, CFilesOutput::IDC_TO_FOLDER).SetValue(true);
        edit.SetValue(files.Wide("made/below"));
        // Next stores the choice and creates the folder, its missing parent "made" included. The
        // Cancel that follows closes the sheet from the next page and takes none of that back.
        PressWizardButton(sheet, wxID_FORWARD);
        PressWizardButton(sheet, wxID_CANCEL);
    });
    // One start for each press of Browse: the current folder command does not go through the
    // picker.
    ASSERT_EQ(pickerStarts.size(), 2u);
    EXPECT_EQ(pickerStarts[0], L"/") << "an empty edit starts the picker at the top";
    EXPECT_FALSE(tool.Overwrite);
    EXPECT_TRUE(tool.WriteToFolder);
    EXPECT_EQ(tool.FolderOut, files.Wide("made/below"));
    EXPECT_TRUE(std::filesystem::is_directory(files.path / "made" / "below"));
}

// The page says what the choice does with the files, as the choice changes,
// and keeps a folder that is no full path (which would depend on where the
// program was started), or one that cannot be made, until another is typed.
TEST_F(CToolWizardSheetTest, TheOutputPageSaysWhatItWillDoAndRefusesAFolderThatIsNoFullPath)
{
    fx::WriteText(files.path / "file", "a file");
    OpenFiles();
    RecordingTool tool(state, fx::BuiltInFormats());
    tool.Overwrite = true;
    fx::RecordingMessageBoxHost boxes;
    Run(tool, [&](CToolWizardSheet& sheet) {
        CFilesOutput& output = NextTo<CFilesOutput>(sheet);
        auto& effect = ControlOf<wxStaticText>(output, CFilesOutput::IDC_OUTPUT_EFFECT);
        // The label is broken into lines where it had spaces.
        const auto shown = [&effect] {
            // Undoes the wrapping, so the text can be compared with the tool's own description
            // whatever the width of the page.
            wxString text = effect.GetLabel();
            text.Replace("\n", " ");
            return text.ToStdWstring();
        };
        EXPECT_EQ(shown(), tool.DescribeOutput(true));
        auto& toFolder = ControlOf<wxRadioButton>(output, CFilesOutput::IDC_TO_FOLDER);
        toFolder.SetValue(true);
        // SetValue changes a radio button without sending the event a click would send. The page
        // updates its text on that event, so it is made here and sent by hand.
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, toFolder.GetId());
        chosen.SetEventObject(&toFolder);
        toFolder.GetEventHandler()->ProcessEvent(chosen);
        EXPECT_EQ(shown(), tool.DescribeOutput(false));

        ControlOf<wxTextCtrl>(output, CFilesOutput::IDC_FOLDER).SetValue(L"small");
        PressWizardButton(sheet, wxID_FORWARD);
        // Still the same page object: Next was refused after the message box.
        EXPECT_EQ(CurrentPage<CFilesOutput>(sheet), &output);
        // Nor a folder that cannot be made: one where a file is.
        ControlOf<wxTextCtrl>(output, CFilesOutput::IDC_FOLDER).SetValue(files.Wide("file/out"));
        PressWizardButton(sheet, wxID_FORWARD);
        EXPECT_EQ(CurrentPage<CFilesOutput>(sheet), &output);
        PressWizardButton(sheet, wxID_CANCEL);
    });
    // One box for each refused folder; the Cancel afterwards asks nothing, as no run has begun.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text,
              L"The output folder 'small' is not a full path: please choose a folder that starts with '/'.");
    EXPECT_TRUE(boxes.shown[1].text.starts_with(L"The destination folder '" + files.Wide("file/out") +
                                                L"' cannot be opened or created."))
        << Platform::WideToUtf8(boxes.shown[1].text);
    // The radio button stood on the folder choice by then, so a page that stored before checking
    // would have cleared this.
    EXPECT_TRUE(tool.Overwrite) << "nothing stored";
    // A relative path would have been created below the working directory of the test.
    EXPECT_FALSE(std::filesystem::exists("small"));
}

} // namespace
