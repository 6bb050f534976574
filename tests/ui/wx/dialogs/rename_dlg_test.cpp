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
    const wchar_t* newName;
};

class CRenameDlgTest : public ::testing::TestWithParam<RenameCase> {};

TEST_P(CRenameDlgTest, OpensOnTheSplitNameAndJoinsWhatWasTyped)
{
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
    std::filesystem::create_directory(files.path / "Sub");
    fx::WriteText(files.path / "a.jpg", "a");
    fx::WriteText(files.path / "taken.jpg", "t");
    struct {
        const char* name;
        bool renamed;
        std::vector<std::string> after;
    } cases[] = {{"Sub/x", false, {"Sub", "a.jpg", "taken.jpg"}},
                 {"../x", false, {"Sub", "a.jpg", "taken.jpg"}},
                 {"b*", false, {"Sub", "a.jpg", "taken.jpg"}},
                 {"taken", false, {"Sub", "a.jpg", "taken.jpg"}},  // never over an existing name
                 {"beach", true, {"Sub", "beach.jpg", "taken.jpg"}}};
    for (const auto& c : cases) {
        QV::Test::RecordingMessageBoxHost boxes;
        QV::RefPtr<QV::Folder> folder = Open({});
        folder->SetFocus(folder->FindItem(L"a.jpg"));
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
        if (!boxes.shown.empty()) {
            EXPECT_EQ(boxes.shown[0].text, L"Failed to rename");
        }
    }
}

} // namespace
