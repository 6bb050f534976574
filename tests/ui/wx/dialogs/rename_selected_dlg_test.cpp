/*
 * Tests renaming a selection of files by a numbered template, from the dialog to the names left in
 * the folder. Rename() writes two files, selects them and runs the command, while a step types the
 * template and start number and presses the button. The settings persist between RenameSettings
 * objects, so a test prepares them in an inner block, which must close before the command's own
 * object is made, and reads them back from a new one. The last test drives the dialog alone to
 * check its arrows.
 */
#include "ui/wx/dialogs/rename_selected_dlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/spinbutt.h>

#include "base/recording_message_box_host.h"
#include "base/wx/progress_dlg.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "tests/ui/wx/dialogs/folder_dialog_steps.h"
#include "ui/dialogs/rename_settings.h"
#include "platform/text.h"
#include "ui/selected_folder_fixture.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

class CRenameSelectedDlgTest : public fx::SelectedFolderFixture {
protected:
    // Runs the batch over a.jpg and b.jpg with `pattern` typed and `answer`
    // (then `afterAnswer`); what the dialog showed.
    std::pair<std::wstring, std::wstring> Rename(const std::wstring& pattern, const std::wstring& start, int answer,
                                                 const std::function<void()>& afterAnswer = {})
    {
        for (const char* name : {"a.jpg", "b.jpg"})
            fx::WriteText(files.path / name, name);
        std::pair<std::wstring, std::wstring> shown;
        // Local to this call, so it is gone before the caller makes its own object to see what was
        // stored.
        RenameSettings settings;
        RefPtr<Folder> folder = Open({"a.jpg", "b.jpg"});
        fx::WhenShown typed([&] {
            wxWindow* window = nullptr;
            for (auto* top : wxTopLevelWindows)
                if (auto* found = dynamic_cast<CRenameSelectedDlg*>(top); found != nullptr && found->IsModal())
                    window = found;
            ASSERT_NE(window, nullptr);
            // Taken before the boxes are overwritten below, so this is what the dialog opened
            // with.
            shown = {fx::TextOf(*window, CRenameSelectedDlg::IDC_TEMPLATE), fx::TextOf(*window, CRenameSelectedDlg::IDC_START)};
            fx::SaveScreenshot(*window, "rename_selected_dlg.png");
            fx::ControlOf<wxTextCtrl>(*window, CRenameSelectedDlg::IDC_TEMPLATE).SetValue(pattern);
            fx::ControlOf<wxTextCtrl>(*window, CRenameSelectedDlg::IDC_START).SetValue(start);
            fx::Press(*window, answer);
            // Still inside the step, before the command can go on from its dialog, so work queued
            // here is waiting when the renaming starts.
            if (afterAnswer)
                afterAnswer();
        });
        RenameSelectedFiles(settings, *folder, nullptr);
        return shown;
    }
};

TEST_F(CRenameSelectedDlgTest, OpensOnTheStoredTemplateAndStartsAtOne)
{
    {
        RenameSettings stored;
        stored.Template = L"Trip ##";
        // Differs from the 1 expected in the dialog, which shows that the stored position is not
        // offered as the start number.
        stored.Position = 9;
    }
    const auto shown = Rename(L"Day #", L"3", CRenameSelectedDlg::IDOK);
    EXPECT_EQ(shown.first, L"Trip ##");
    EXPECT_EQ(shown.second, L"1");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Day 3.jpg", "Day 4.jpg"}));
    RenameSettings after;
    EXPECT_EQ(after.Template, L"Day #");
    // The two files used 3 and 4, so the number after them is stored.
    EXPECT_EQ(after.Position, 5);
}

TEST_F(CRenameSelectedDlgTest, CancelRenamesNothingAndStoresTheSettingsUnchanged)
{
    {
        RenameSettings stored;
        stored.Template = L"Keep ###";
        stored.Position = 9;
    }
    Rename(L"Other #", L"3", CRenameSelectedDlg::IDCANCEL);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    RenameSettings after;
    EXPECT_EQ(after.Template, L"Keep ###");
    EXPECT_EQ(after.Position, 9);
}

// Cancel in the progress stops the renaming after the file under way, and a
// cancel is not reported as a failure.
TEST_F(CRenameSelectedDlgTest, CancelInTheProgressStopsWithoutAFailureBox)
{
    fx::RecordingMessageBoxHost boxes;
    // Presses the progress's Cancel once it shows (the job runs the toolkit's
    // events while it reports its progress); looks no more once the run ended.
    struct CancelStep {
        // CallAfter keeps a copy of this object. The shared flag reaches those copies, and stays
        // valid if one is still queued when the test's own object is gone.
        std::shared_ptr<bool> ended = std::make_shared<bool>(false);
        void operator()() const
        {
            if (*ended)
                return;
            for (auto* top : wxTopLevelWindows)
                if (auto* progress = dynamic_cast<CProgressDlg*>(top)) {
                    fx::Press(*progress, CProgressDlg::IDC_CANCEL);
                    return;
                }
            // The progress is not up yet, so a copy is queued to look again when the next events
            // are processed.
            wxTheApp->CallAfter(*this);
        }
    } cancel;
    Rename(L"Day #", L"3", CRenameSelectedDlg::IDOK, [&] { wxTheApp->CallAfter(cancel); });
    *cancel.ended = true;
    // The cancel takes effect between files: a.jpg is already renamed and b.jpg keeps its name.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Day 3.jpg", "b.jpg"}));
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(boxes.shown.empty()) << QV::Platform::WideToUtf8(boxes.shown.front().text);
}

} // namespace

namespace {

TEST(CRenameSelectedDlgSpinTest, TheArrowsStepFromTheNumberTyped)
{
    struct {
        const char* typed;
        wxEventType arrow;
        const wchar_t* shown;
    } cases[] = {{"41", wxEVT_SPIN_UP, L"42"}, {"41", wxEVT_SPIN_DOWN, L"40"}, {"0", wxEVT_SPIN_DOWN, L"0"}};
    for (const auto& c : cases) {
        CRenameSelectedDlg dialog(L"File#", 1);
        std::wstring shown;
        QV::Test::WhenShown step(dialog, [&] {
            // The dialog was opened with 1, so reaching 42 from a typed 41 shows that the arrow
            // counts from the text and not from the opening number.
            QV::Test::ControlOf<wxTextCtrl>(dialog, CRenameSelectedDlg::IDC_START).SetValue(c.typed);
            auto& spin = QV::Test::ControlOf<wxSpinButton>(dialog, CRenameSelectedDlg::IDC_SPIN);
            wxSpinEvent arrow(c.arrow, CRenameSelectedDlg::IDC_SPIN);
            arrow.SetEventObject(&spin);
            spin.GetEventHandler()->ProcessEvent(arrow);
            shown = QV::Test::TextOf(dialog, CRenameSelectedDlg::IDC_START);
            QV::Test::Press(dialog, CRenameSelectedDlg::IDCANCEL);
        });
        dialog.DoModal(nullptr);
        EXPECT_EQ(shown, c.shown) << c.typed;
    }
}

} // namespace
