/*
 * Checks the e-mail options dialog: its list of sizes, its two boxes and what it stores. Run
 * builds a new dialog, notes the opening state, lets the test edit the controls and then presses
 * the given answer. Settings pass between dialog and test through EmailSettings, so a test that
 * needs stored values must write them before calling Run.
 */
#include "ui/wx/email_dlg.h"

#include <gtest/gtest.h>

#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "folder_dialog_steps.h"
#include "ui/email.h"

namespace {

namespace fx = QV::Test;

class CEmailDlgTest : public fx::SettingsFixture {
protected:
    struct Shown {
        std::vector<std::string> sizes;
        std::string selected;
        bool zip = false, shrink = false, sizeEnabled = false;
    };

    Shown Run(const std::function<void(CEmailDlg&)>& edit, int answer, int* result = nullptr)
    {
        CEmailDlg dialog;
        Shown shown;
        fx::WhenShown step(dialog, [&] {
            auto& size = fx::ControlOf<wxChoice>(dialog, CEmailDlg::IDC_SIZE);
            for (const auto& entry : size.GetStrings())
                shown.sizes.push_back(entry.ToStdString());
            // The state is noted before the edit runs, so it describes the dialog as it opened.
            shown.selected = size.GetStringSelection().ToStdString();
            shown.zip = fx::ControlOf<wxCheckBox>(dialog, CEmailDlg::IDC_ZIP).GetValue();
            shown.shrink = fx::ControlOf<wxCheckBox>(dialog, CEmailDlg::IDC_SHRINK).GetValue();
            shown.sizeEnabled = size.IsEnabled();
            fx::SaveScreenshot(dialog, "email_dlg.png");
            edit(dialog);
            fx::Press(dialog, answer);
        });
        const int ended = dialog.DoModal(nullptr);
        // The result is optional; tests interested only in the opening state leave it out.
        if (result != nullptr)
            *result = ended;
        return shown;
    }
};

TEST_F(CEmailDlgTest, DefaultsWithoutStoredSettings)
{
    const Shown shown = Run([](CEmailDlg&) {}, CEmailDlg::IDCANCEL);
    EXPECT_EQ(shown.sizes, (std::vector<std::string>{" 800", "1024", "1280", "1600", "2048"}));
    EXPECT_EQ(shown.selected, "1024");
    EXPECT_FALSE(shown.zip);
    EXPECT_FALSE(shown.shrink);
    // The size list is usable only while shrinking is on, and that is off by default.
    EXPECT_FALSE(shown.sizeEnabled);
}

TEST_F(CEmailDlgTest, AStoredSizeIsAddedAndSelected)
{
    QV::EmailSettings{900, true, true}.Store();
    const Shown shown = Run([](CEmailDlg&) {}, CEmailDlg::IDOK);
    // A size outside the fixed list is appended at the end, not sorted in: " 900" follows "2048".
    EXPECT_EQ(shown.sizes, (std::vector<std::string>{" 800", "1024", "1280", "1600", "2048", " 900"}));
    EXPECT_EQ(shown.selected, " 900");
    EXPECT_TRUE(shown.zip && shown.shrink && shown.sizeEnabled);
}

TEST_F(CEmailDlgTest, CancelStillStoresTheOptions)
{
    int result = 0;
    Run(
        [](CEmailDlg& dialog) {
            // Shrinking is switched on first because it enables the size list, which the next line
            // confirms.
            fx::Toggle(dialog, CEmailDlg::IDC_SHRINK);
            EXPECT_TRUE(fx::ControlOf<wxChoice>(dialog, CEmailDlg::IDC_SIZE).IsEnabled());
            // Counting from 0, position 3 is 1600, the size expected in the settings below.
            fx::ControlOf<wxChoice>(dialog, CEmailDlg::IDC_SIZE).SetSelection(3);
            fx::Toggle(dialog, CEmailDlg::IDC_ZIP);
        },
        CEmailDlg::IDCANCEL, &result);
    EXPECT_EQ(result, CEmailDlg::IDCANCEL);
    // Loaded into a fresh object, so the values come from storage and not from the dialog, which
    // ended with Cancel.
    QV::EmailSettings stored;
    stored.Load();
    EXPECT_EQ(stored.Size, 1600);
    EXPECT_TRUE(stored.Zip);
    EXPECT_TRUE(stored.Shrink);
}

} // namespace
