/*
 * Runs the rename dialog modally once for each case: steps run while it is shown read the split
 * name, type a new one and press the button that ends it. The joined name and the dialog's answer
 * are then checked.
 */
#include "ui/wx/rename_dlg.h"

#include <gtest/gtest.h>

#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "folder_dialog_steps.h"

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
    // Of the two dots the last one splits the name, and it stays with the extension.
    CRenameDlg dialog(L"holiday.photo.jpg");
    std::wstring shownName, shownExtension;
    // Set up before DoModal, which returns only once these steps have pressed a button.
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
    // A missing dot is added, so "jpg" gives "beach.jpg", while an empty extension adds none. The
    // typed name is readable after Cancel too, so only DoModal's answer tells whether to use it.
    EXPECT_EQ(dialog.GetNewName(), GetParam().newName);
}

INSTANTIATE_TEST_SUITE_P(Answers, CRenameDlgTest,
                         ::testing::Values(RenameCase{L".png", CRenameDlg::IDOK, L"beach.png"},
                                           RenameCase{L"jpg", CRenameDlg::IDOK, L"beach.jpg"},
                                           RenameCase{L"", CRenameDlg::IDOK, L"beach"},
                                           RenameCase{L"gif", CRenameDlg::IDCANCEL, L"beach.gif"}));

} // namespace
