/*
 * Drives the search dialog through its controls and checks what it shows, what it stores and which
 * search it starts. A test hands Run a step; Run opens the dialog modally, copies the opening
 * values into a Shown and then executes the step. The step has to end the dialog with a button,
 * because the modal call returns only after that. Started searches are observed as calls recorded
 * by the coupling which the fixture attaches to the folder state.
 */
#include "ui/wx/dialogs/search_dlg.h"

#include <gtest/gtest.h>

#include "base/recording_coupling.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/when_shown.h"
#include "folder/folder_state.h"
#include "tests/ui/wx/dialogs/folder_dialog_steps.h"
#include "ui/dialogs/search_dlg_settings.h"
#include "ui/wx/dialogs/search_advanced_dlg.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// CSearchDlg::Run builds its dialog itself and hands out no pointer, so the dialog is looked up in
// the global list of top-level windows. Asking for IsModal as well as the type skips a window that
// exists but is not being run. A miss throws, which lets callers hold a plain reference.
template <typename Dialog>
Dialog& ModalDialog()
{
    for (auto* top : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<Dialog*>(top); dialog != nullptr && dialog->IsModal())
            return *dialog;
    throw std::runtime_error("the dialog is not showing");
}

class CSearchDlgTest : public fx::SettingsFixture {
protected:
    // The members are constructed before this body runs, so the coupling already exists when the
    // state is given its address.
    CSearchDlgTest() { state.AttachWorkers(&coupling); }

    // Copies of the control values, which stay usable after the dialog is gone. A yearIndex of -1
    // equals wxNOT_FOUND, the answer of a choice with no selection.
    struct Shown {
        std::wstring text;
        bool onlyImages = false, size = false, modified = false, taken = false;
        std::string sizeOption, sizeKB, days, month, year;
        int yearIndex = -1;
    };

    static Shown Read(CSearchDlg& dialog)
    {
        Shown shown;
        shown.text = fx::TextOf(dialog, CSearchDlg::IDC_TEXT);
        shown.onlyImages = fx::ControlOf<wxCheckBox>(dialog, CSearchDlg::IDC_ONLY_IMAGES).GetValue();
        shown.size = fx::ControlOf<wxCheckBox>(dialog, CSearchDlg::IDC_SIZE).GetValue();
        shown.modified = fx::ControlOf<wxCheckBox>(dialog, CSearchDlg::IDC_DATE_MODIFIED).GetValue();
        shown.taken = fx::ControlOf<wxCheckBox>(dialog, CSearchDlg::IDC_DATE_TAKEN).GetValue();
        shown.sizeOption = fx::ControlOf<wxChoice>(dialog, CSearchDlg::IDC_SIZE_OPTION).GetStringSelection().ToStdString();
        shown.sizeKB = fx::ControlOf<wxTextCtrl>(dialog, CSearchDlg::IDC_SIZE_KB).GetValue().ToStdString();
        shown.days = fx::ControlOf<wxTextCtrl>(dialog, CSearchDlg::IDC_DAYS).GetValue().ToStdString();
        shown.month = fx::ControlOf<wxChoice>(dialog, CSearchDlg::IDC_MONTH).GetStringSelection().ToStdString();
        // The year is kept both as text and as position, because the settings store the position.
        auto& year = fx::ControlOf<wxChoice>(dialog, CSearchDlg::IDC_YEAR);
        shown.year = year.GetStringSelection().ToStdString();
        shown.yearIndex = year.GetSelection();
        return shown;
    }

    // Runs the search command's dialog with `step` inside; what it showed.
    Shown Run(const std::function<void(CSearchDlg&)>& step, bool* started = nullptr)
    {
        Shown shown;
        // This must be set up before CSearchDlg::Run, which does not return until the dialog has
        // been answered.
        fx::WhenShown when([&] {
            CSearchDlg& dialog = ModalDialog<CSearchDlg>();
            // Reading comes before the step, so the result holds what the dialog opened with and
            // not what the step typed.
            shown = Read(dialog);
            step(dialog);
        });
        const bool ran = CSearchDlg::Run(nullptr, state);
        if (started != nullptr)
            *started = ran;
        return shown;
    }

    // Picks the recorded calls that begin with the name: rfind with position 0 can match only at
    // the start. The list grows over several Runs within one test, as the coupling lives as long
    // as the fixture.
    std::vector<std::string> Searches()
    {
        std::vector<std::string> searches;
        for (const auto& call : coupling.Calls())
            if (call.rfind("StartDecodeThumbs", 0) == 0)
                searches.push_back(call);
        return searches;
    }

    fx::RecordingCoupling coupling;
    FolderState state;
};

TEST_F(CSearchDlgTest, FirstUseShowsTheDefaults)
{
    // Starts as true so that the check for false proves that Run reported a cancelled dialog.
    bool started = true;
    const Shown shown = Run([](CSearchDlg& dialog) {
        fx::SaveScreenshot(dialog, "search_dlg.png");
        fx::Press(dialog, CSearchDlg::IDCANCEL);
    }, &started);
    EXPECT_EQ(shown.text, L"");
    EXPECT_FALSE(shown.onlyImages || shown.size || shown.modified || shown.taken);
    EXPECT_EQ(shown.sizeOption, "at Least");
    EXPECT_EQ(shown.sizeKB, "100");
    EXPECT_EQ(shown.days, "30");
    EXPECT_EQ(shown.month, "Any Month");
    EXPECT_EQ(shown.year, std::to_string(CurrentUtcYear()));
    EXPECT_FALSE(started);
    EXPECT_TRUE(Searches().empty());
}

TEST_F(CSearchDlgTest, CancelStillStoresWhatWasEnteredAndTheYearByPosition)
{
    Run([](CSearchDlg& dialog) {
        fx::ControlOf<wxTextCtrl>(dialog, CSearchDlg::IDC_TEXT).SetValue("beach");
        fx::Toggle(dialog, CSearchDlg::IDC_DATE_TAKEN);
        fx::Toggle(dialog, CSearchDlg::IDC_SIZE);
        // Position 1 is "at Most"; the default at position 0 would not show that the choice was
        // stored.
        fx::ControlOf<wxChoice>(dialog, CSearchDlg::IDC_SIZE_OPTION).SetSelection(1);
        fx::ControlOf<wxTextCtrl>(dialog, CSearchDlg::IDC_SIZE_KB).SetValue("250");
        fx::ControlOf<wxTextCtrl>(dialog, CSearchDlg::IDC_DAYS).SetValue("many");  // no number: 0
        // "Any Month" takes position 0, so the months count from 1 and 12 is December.
        fx::ControlOf<wxChoice>(dialog, CSearchDlg::IDC_MONTH).SetSelection(12);
        fx::ControlOf<wxChoice>(dialog, CSearchDlg::IDC_YEAR).SetSelection(5);
        fx::Press(dialog, CSearchDlg::IDCANCEL);
    });
    SearchDlgSettings stored;
    stored.Load();
    // What is stored is the position, not the year itself. The list counts back from the current
    // year, so position 5 reads as the current year minus 5 when the dialog opens again.
    EXPECT_EQ(stored.Year, 5u);
    // A second dialog on the same settings: its opening values come from what the cancelled one
    // stored.
    const Shown again = Run([](CSearchDlg& dialog) { fx::Press(dialog, CSearchDlg::IDCANCEL); });
    EXPECT_EQ(again.text, L"beach");
    EXPECT_TRUE(again.taken && again.size);
    EXPECT_EQ(again.sizeOption, "at Most");
    EXPECT_EQ(again.sizeKB, "250");
    EXPECT_EQ(again.days, "0");
    EXPECT_EQ(again.month, "December");
    EXPECT_EQ(again.yearIndex, 5);
    EXPECT_EQ(again.year, std::to_string(CurrentUtcYear() - 5));
    EXPECT_TRUE(Searches().empty());
}

TEST_F(CSearchDlgTest, EachSearchButtonStartsItsMode)
{
    struct {
        int button;
        std::string search;
    } cases[] = {{CSearchDlg::IDC_SEARCH_CURRENT, "StartDecodeThumbs 0 cat"},
                 {CSearchDlg::IDC_SEARCH_MY_PICTURES, "StartDecodeThumbs 1 cat"}};
    for (const auto& c : cases) {
        // Reset for each button, so a result left from the round before cannot pass the check.
        bool started = false;
        Run([&](CSearchDlg& dialog) {
            fx::ControlOf<wxTextCtrl>(dialog, CSearchDlg::IDC_TEXT).SetValue("cat");
            fx::Press(dialog, c.button);
        }, &started);
        EXPECT_TRUE(started);
        // back() on an empty vector is undefined, hence the assertion. The last entry belongs to
        // this round, since the earlier round's search stays in the list.
        ASSERT_FALSE(Searches().empty());
        EXPECT_EQ(Searches().back(), c.search);
    }
}

TEST_F(CSearchDlgTest, TheAdvancedListsWriteTheTextAndReadItBack)
{
    std::vector<std::wstring> lists;
    std::wstring text;
    Run([&](CSearchDlg& dialog) {
        // Installed from inside the outer step: pressing the Advanced button opens a second modal
        // dialog, and that press does not return until this inner step has closed it.
        fx::WhenShown advanced([&] {
            // This reference hides the outer vector of the same name, which is filled on the
            // second visit.
            auto& lists = ModalDialog<CSearchAdvancedDlg>();
            fx::ControlOf<wxTextCtrl>(lists, CSearchAdvancedDlg::IDC_ALL).SetValue("sea");
            fx::ControlOf<wxTextCtrl>(lists, CSearchAdvancedDlg::IDC_ANY).SetValue("sun sand");
            fx::Press(lists, CSearchAdvancedDlg::IDOK);
        });
        fx::Press(dialog, CSearchDlg::IDC_ADVANCED);
        text = fx::TextOf(dialog, CSearchDlg::IDC_TEXT);
        fx::WhenShown again([&] {
            auto& shown = ModalDialog<CSearchAdvancedDlg>();
            fx::SaveScreenshot(shown, "search_advanced_dlg.png");
            for (int id : {CSearchAdvancedDlg::IDC_ALL, CSearchAdvancedDlg::IDC_ANY, CSearchAdvancedDlg::IDC_NONE})
                lists.push_back(fx::TextOf(shown, id));
            // The edit gives Cancel something to discard; without it the unchanged text below
            // would prove nothing.
            fx::ControlOf<wxTextCtrl>(shown, CSearchAdvancedDlg::IDC_NONE).SetValue("rain");
            fx::Press(shown, CSearchAdvancedDlg::IDCANCEL);  // Cancel leaves the text as it is
        });
        fx::Press(dialog, CSearchDlg::IDC_ADVANCED);
        EXPECT_EQ(fx::TextOf(dialog, CSearchDlg::IDC_TEXT), text);
        fx::Press(dialog, CSearchDlg::IDCANCEL);
    });
    // The word under "all" becomes "AND sea", and "sun sand" is split at the space into one OR
    // term for each word. The second visit turned the same text back into the three lists, with
    // nothing in the last.
    EXPECT_EQ(text, L"AND sea OR sun OR sand");
    EXPECT_EQ(lists, (std::vector<std::wstring>{L"sea", L"sun sand", L""}));
}

} // namespace
