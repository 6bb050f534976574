/*
 * Checks the sort dialog from the entry it opens on to the key and direction it passes to the
 * arrange callback. A table row describes one run: the step finds the modal dialog, notes its
 * selection and direction, may flip the direction box and presses the row's answer. Run is
 * expected to return true for OK alone, and the callback to be called just in that case.
 */
#include "ui/wx/dialogs/sort_dlg.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "tests/ui/wx/dialogs/folder_dialog_steps.h"

namespace {

namespace fx = QV::Test;

// One run and its expected outcome. `untick` flips the box whatever its state: key 2 opens
// ascending and is applied as descending, while key 8 opens descending, is ticked and then
// cancelled. An empty `applied` means the callback must not be called.
struct SortCase {
    int32_t key;
    bool ascending;
    const char* shownText;  // empty: nothing selected
    bool untick;
    int answer;
    std::optional<std::pair<int32_t, bool>> applied;
};

class CSortDlgTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(CSortDlgTest, OpensOnTheCurrentKeyAndAppliesOnlyAfterOk)
{
    const SortCase& c = GetParam();
    std::string shown;
    bool shownAscending = false;
    // Set up ahead of CSortDlg::Run, which creates the dialog itself and blocks until it is
    // answered; that is also why the step searches the top-level windows.
    fx::WhenShown step([&] {
        for (auto* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CSortDlg*>(top); dialog != nullptr && dialog->IsModal()) {
                auto& choice = fx::ControlOf<wxChoice>(*dialog, CSortDlg::IDC_SORT_BY);
                shown = choice.GetStringSelection().ToStdString();
                shownAscending = fx::ControlOf<wxCheckBox>(*dialog, CSortDlg::IDC_ASCENDING).GetValue();
                fx::SaveScreenshot(*dialog, "sort_dlg.png");
                if (c.untick)
                    fx::Toggle(*dialog, CSortDlg::IDC_ASCENDING);
                fx::Press(*dialog, c.answer);
            }
    });
    // Stays empty unless the callback runs, so the one comparison at the end catches a missing
    // call as well as an unwanted one.
    std::optional<std::pair<int32_t, bool>> applied;
    EXPECT_EQ(CSortDlg::Run(nullptr, c.key, c.ascending,
                            [&](int32_t key, bool ascending) { applied = std::make_pair(key, ascending); }),
              c.answer == CSortDlg::IDOK);
    EXPECT_EQ(shown, c.shownText);
    EXPECT_EQ(shownAscending, c.ascending);
    EXPECT_EQ(applied, c.applied);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CSortDlgTest,
    ::testing::Values(SortCase{17, true, "Date Taken", false, CSortDlg::IDOK, std::make_pair(17, true)},
                      // No entry has key 12: OK sorts by name (-1) in the chosen direction.
                      SortCase{12, true, "", false, CSortDlg::IDOK, std::make_pair(-1, true)},
                      SortCase{2, true, "File Size", true, CSortDlg::IDOK, std::make_pair(2, false)},
                      SortCase{8, false, "Image Width", true, CSortDlg::IDCANCEL, std::nullopt}));

TEST(CSortDlgRunTest, WithoutAnArrangeFunctionItFailsLoudly)
{
    // No step is installed here to answer a dialog, so the exception has to come without waiting
    // for the user.
    EXPECT_THROW(CSortDlg::Run(nullptr, 0, true, nullptr), std::logic_error);
}

} // namespace
