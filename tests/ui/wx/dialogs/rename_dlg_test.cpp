/*
 * Tests the rename dialog on its own and then the command that runs it for a folder's focused
 * file. The first part constructs the dialog and drives it directly. In the second part
 * RenameFocusedItem makes the dialog itself and blocks until it ends, so a step set up beforehand
 * finds it among the top-level windows, types and presses. Message boxes go to a recording host
 * that must exist before the command runs; the tests compare these boxes, the return value and the
 * file names left in the folder.
 */
#include "ui/wx/dialogs/rename_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/recording_message_box_host.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "tests/ui/wx/dialogs/folder_dialog_steps.h"
#include "ui/selected_folder_fixture.h"

namespace {

namespace fx = QV::Test;

struct RenameCase {
    const wchar_t* typedExtension;
    int answer;
    // Expected after Cancel as well: the typed parts are joined whichever button ends the dialog.
    const wchar_t* newName;
};

class CRenameDlgTest : public ::testing::TestWithParam<RenameCase> {};

TEST_P(CRenameDlgTest, OpensOnTheSplitNameAndJoinsWhatWasTyped)
{
    // The name has two dots to show that the split is at the last one: "holiday.photo" and ".jpg".
    CRenameDlg dialog(L"holiday.photo.jpg");
    std::wstring shownName, shownExtension;
    fx::WhenShown shown(dialog, [&] {
        shownName = fx::TextOf(dialog, CRenameDlg::IDC_NAME);
        shownExtension = fx::TextOf(dialog, CRenameDlg::IDC_EXTENSION);
        fx::SaveScreenshot(dialog, "rename_dlg.png");
        fx::ControlOf<wxTextCtrl>(dialog, CRenameDlg::IDC_NAME).SetValue("beach");
        fx::ControlOf<wxTextCtrl>(dialog, CRenameDlg::IDC_EXTENSION).SetValue(GetParam().typedExtension);
        fx::Press(dialog, GetParam().answer);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), GetParam().answer);
    EXPECT_EQ(shownName, L"holiday.photo");
    EXPECT_EQ(shownExtension, L".jpg");
    EXPECT_EQ(dialog.GetNewName(), GetParam().newName);
}

// An extension that has its dot is joined as it is, "jpg" gets one added, and an empty extension
// leaves no dot at the end.
INSTANTIATE_TEST_SUITE_P(Answers, CRenameDlgTest,
                         ::testing::Values(RenameCase{L".png", CRenameDlg::IDOK, L"beach.png"},
                                           RenameCase{L"jpg", CRenameDlg::IDOK, L"beach.jpg"},
                                           RenameCase{L"", CRenameDlg::IDOK, L"beach"},
                                           RenameCase{L"gif", CRenameDlg::IDCANCEL, L"beach.gif"}));

} // namespace

namespace {

class RenameFocusedItemTest : public QV::Test::SelectedFolderFixture {};

TEST_F(RenameFocusedItemTest, RenamesTheFocusedFileAndRefusesNamesThatLeaveTheFolder)
{
    // The folder really exists, so "Sub/x" is refused for its slash and not because its target
    // folder is missing.
    std::filesystem::create_directory(files.path / "Sub");
    fx::WriteText(files.path / "a.jpg", "a");
    fx::WriteText(files.path / "taken.jpg", "t");
    const std::vector<std::string> unchanged = {"Sub", "a.jpg", "taken.jpg"};
    // A refusal names both names and says why: the system's reason for a
    // rename it refused.
    struct {
        // Only the name box is typed in; the extension box keeps ".jpg", which is why the messages
        // speak of 'Sub/x.jpg' and the like.
        const char* name;
        bool renamed;
        std::vector<std::string> after;
        const wchar_t* told;
    } cases[] = {{"Sub/x", false, unchanged, L"Failed to rename 'a.jpg' as 'Sub/x.jpg': a file name cannot hold '/'."},
                 {"../x", false, unchanged, L"Failed to rename 'a.jpg' as '../x.jpg': a file name cannot hold '/'."},
                 {"b*", false, unchanged, L"Failed to rename 'a.jpg' as 'b*.jpg': it is not a valid file name."},
                 // never over an existing name
                 {"taken", false, unchanged, L"Failed to rename 'a.jpg' as 'taken.jpg': File exists."},
                 {"beach", true, {"Sub", "beach.jpg", "taken.jpg"}, L""}};
    // The cases share the files written above, so the one that succeeds must stay last: once a.jpg
    // has become beach.jpg there is no a.jpg left to focus.
    for (const auto& c : cases) {
        QV::Test::RecordingMessageBoxHost boxes;
        QV::RefPtr<QV::Folder> folder = Open({});
        folder->SetFocus(folder->FindItem(L"a.jpg"));
        // Registered before the call because RenameFocusedItem does not return while its dialog is
        // open. No window is passed, as the dialog does not exist yet.
        fx::WhenShown step([&] {
            for (auto* top : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CRenameDlg*>(top); dialog != nullptr && dialog->IsModal()) {
                    fx::ControlOf<wxTextCtrl>(*dialog, CRenameDlg::IDC_NAME).SetValue(c.name);
                    fx::Press(*dialog, CRenameDlg::IDOK);
                }
        });
        EXPECT_EQ(RenameFocusedItem(*folder, nullptr), c.renamed) << c.name;
        EXPECT_EQ(Names(), c.after) << c.name;
        EXPECT_EQ(boxes.shown.size(), c.renamed ? 0u : 1u) << c.name;
        // An accepted name raises no box, so there may be no first entry to compare.
        if (!boxes.shown.empty()) {
            EXPECT_EQ(boxes.shown[0].text, c.told);
        }
    }
}

// A name box emptied (or a name that is only a dot or two, or has one in
// front) would make the photo a hidden file that the list no longer shows:
// refused with a box that says why, the dialog stays open on what was typed,
// and Cancel then leaves the file with its name.
TEST_F(RenameFocusedItemTest, AnEmptyNameOrOneThatWouldHideTheFileIsRefusedAndTheFileStays)
{
    fx::WriteText(files.path / "a.jpg", "photo");
    // The extension gets its missing dot before the joined name is judged, so ".beach" with "jpg"
    // is reported as ".beach.jpg", while "." with ".jpg" gives "..jpg".
    struct {
        const char* name;
        const char* extension;
        const wchar_t* text;
    } cases[] = {
        {"", ".jpg", L"\".jpg\" is only an extension: type a name before it."},
        {"", "", L"The file name cannot be empty: type a name for the file."},
        {".", "", L"\".\" cannot be a file name: type a name for the file."},
        {"..", "", L"\"..\" cannot be a file name: type a name for the file."},
        {".", ".jpg", L"\"..jpg\" begins with a dot, which would hide the file: type a name without it."},
        {".beach", "jpg", L"\".beach.jpg\" begins with a dot, which would hide the file: type a name without it."},
    };
    // Each case ends in Cancel and leaves a.jpg in place, so the file written once serves them
    // all.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + "' '" + c.extension + "'");
        QV::Test::RecordingMessageBoxHost boxes;
        QV::RefPtr<QV::Folder> folder = Open({});
        folder->SetFocus(folder->FindItem(L"a.jpg"));
        bool openAfterOk = false;
        std::wstring nameAfterOk, extensionAfterOk;
        fx::WhenShown step([&] {
            for (auto* top : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CRenameDlg*>(top); dialog != nullptr && dialog->IsModal()) {
                    fx::ControlOf<wxTextCtrl>(*dialog, CRenameDlg::IDC_NAME).SetValue(c.name);
                    fx::ControlOf<wxTextCtrl>(*dialog, CRenameDlg::IDC_EXTENSION).SetValue(c.extension);
                    fx::Press(*dialog, CRenameDlg::IDOK);
                    // Read straight after OK, since the Cancel below ends the dialog and would
                    // hide whether the refusal had kept it open.
                    openAfterOk = dialog->IsModal();
                    nameAfterOk = fx::TextOf(*dialog, CRenameDlg::IDC_NAME);
                    extensionAfterOk = fx::TextOf(*dialog, CRenameDlg::IDC_EXTENSION);
                    // Without this Cancel the refused dialog would stay open and RenameFocusedItem
                    // would not return.
                    if (openAfterOk)
                        fx::Press(*dialog, CRenameDlg::IDCANCEL);
                }
        });
        EXPECT_FALSE(RenameFocusedItem(*folder, nullptr));
        // If the step had not run, the empty strings it should have filled could match a case
        // whose boxes are meant to be empty.
        ASSERT_TRUE(step.HasRun());
        EXPECT_TRUE(openAfterOk);
        EXPECT_EQ(nameAfterOk, wxString::FromUTF8(c.name).ToStdWstring());
        EXPECT_EQ(extensionAfterOk, wxString::FromUTF8(c.extension).ToStdWstring());
        EXPECT_EQ(Names(), std::vector<std::string>{"a.jpg"});
        EXPECT_EQ(fx::ReadText(files.path / "a.jpg"), "photo");
        // Exactly one box: OK raised it, and the Cancel after it adds none.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.text);
    }
    // A file hidden before may keep a dot in front.
    fx::WriteText(files.path / ".hidden.jpg", "h");
    QV::RefPtr<QV::Folder> withHidden(new QV::RefObj<QV::Folder>(true));
    ASSERT_TRUE(withHidden->OpenPath(files.Wide("")));
    const int hidden = withHidden->FindItem(L".hidden.jpg");
    // The hidden file has to be listed for the rest to mean anything; the assertion also keeps -1
    // from being passed on as the focus.
    ASSERT_NE(hidden, -1);
    withHidden->SetFocus(hidden);
    fx::WhenShown step([&] {
        for (auto* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CRenameDlg*>(top); dialog != nullptr && dialog->IsModal()) {
                // The extension box still holds ".jpg", so the file ends up as .secret.jpg. A
                // leading dot is accepted because the old name had one too.
                fx::ControlOf<wxTextCtrl>(*dialog, CRenameDlg::IDC_NAME).SetValue(".secret");
                fx::Press(*dialog, CRenameDlg::IDOK);
            }
    });
    EXPECT_TRUE(RenameFocusedItem(*withHidden, nullptr));
    EXPECT_TRUE(std::filesystem::exists(files.path / ".secret.jpg"));
}

// The refusal is a chance to correct the name, not the end of the rename:
// the same dialog takes the corrected name and renames the file with it.
TEST_F(RenameFocusedItemTest, AfterARefusedNameTheOpenDialogTakesACorrectedOne)
{
    fx::WriteText(files.path / "a.jpg", "photo");
    QV::Test::RecordingMessageBoxHost boxes;
    QV::RefPtr<QV::Folder> folder = Open({});
    folder->SetFocus(folder->FindItem(L"a.jpg"));
    bool openAfterRefusal = false;
    size_t boxesAfterRefusal = 0;
    std::vector<std::string> namesAfterRefusal;
    std::string contentAfterRefusal;
    fx::WhenShown step([&] {
        for (auto* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CRenameDlg*>(top); dialog != nullptr && dialog->IsModal()) {
                fx::ControlOf<wxTextCtrl>(*dialog, CRenameDlg::IDC_NAME).SetValue("");
                fx::Press(*dialog, CRenameDlg::IDOK);
                // These values are taken between the two presses. After the call returns the file
                // already has its new name, and nothing would show that the refusal had left it
                // alone.
                openAfterRefusal = dialog->IsModal();
                boxesAfterRefusal = boxes.shown.size();
                namesAfterRefusal = Names();
                contentAfterRefusal = fx::ReadText(files.path / "a.jpg");
                fx::ControlOf<wxTextCtrl>(*dialog, CRenameDlg::IDC_NAME).SetValue("beach");
                fx::Press(*dialog, CRenameDlg::IDOK);
            }
    });
    EXPECT_TRUE(RenameFocusedItem(*folder, nullptr));
    ASSERT_TRUE(step.HasRun());
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(boxesAfterRefusal, 1u);
    EXPECT_EQ(namesAfterRefusal, std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(contentAfterRefusal, "photo");
    // Still a single box at the end, so the corrected name was accepted without a message.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"\".jpg\" is only an extension: type a name before it.");
    EXPECT_EQ(Names(), std::vector<std::string>{"beach.jpg"});
    EXPECT_EQ(fx::ReadText(files.path / "beach.jpg"), "photo");
}

} // namespace
