/*
 * Attaches a spelling helper to a plain multi-line text control and checks its context menu, its
 * underlines and its timer. The helper is a subclass that overrides the menu call: it records what
 * would be shown and returns the id a test chooses, so no menu blocks the run. A test calls
 * SubclassWindow() with a checker, sets a text and then sends a context menu event or calls
 * Recheck() directly. Character positions are turned into coordinates, so the text must be laid
 * out before a click is aimed at it.
 */
#include "ui/wx/controls/spell_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>

#include "base/wx/drawn_window.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/wait_for.h"

namespace QV {
namespace {

// The menu is not shown: its items are recorded and a chosen id answered.
class RecordingSpellEdit : public CSpellEdit {
public:
    // Copies the labels before it asks `choose`, which can therefore pick a correction by its
    // text. The entries of any submenu go to `corrections`, the top level to `labels`. Without a
    // `choose` the answer is 0, as if the menu had been dismissed.
    int ChooseFromMenu(wxMenu& menu, const wxPoint& position) override
    {
        ++shown;
        labels.clear();
        corrections.clear();
        this->position = position;
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            labels.push_back(item->GetItemLabel().ToStdWstring());
            if (item->IsSubMenu())
                for (const wxMenuItem* sub : item->GetSubMenu()->GetMenuItems())
                    corrections.push_back({sub->GetId(), sub->GetItemLabel().ToStdWstring()});
        }
        return choose ? choose(corrections) : 0;
    }

    struct Correction {
        int Id;
        std::wstring Text;
    };
    int shown = 0;
    std::vector<std::wstring> labels;
    std::vector<Correction> corrections;
    wxPoint position;
    std::function<int(const std::vector<Correction>&)> choose;
};

// Reads the system's en_US dictionary files, so the tests that expect corrections or marks need
// that dictionary installed.
std::unique_ptr<ISpellChecker> EnglishChecker()
{
    return std::make_unique<HunspellChecker>(kSystemDictionaryFolder + L"/en_US.aff",
                                             kSystemDictionaryFolder + L"/en_US.dic");
}

bool HasLabel(const std::vector<std::wstring>& labels, const std::wstring& label)
{
    // Labels are compared as the menu holds them, with the mnemonic sign, so "Select &All" has to
    // be given with its ampersand.
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

class CSpellEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Spell edit", wxDefaultPosition, wxSize(380, 200));
        auto* panel = new wxPanel(frame);
        // The panel owns the control while `spell` is a member of the fixture, so in most tests
        // the control goes first, in TearDown.
        edit = new wxTextCtrl(panel, 1048, "", wxPoint(5, 5), wxSize(360, 150), wxTE_MULTILINE);
        frame->Show();
        ASSERT_TRUE(QV::Test::WaitFor([this] { return edit->IsShownOnScreen() && edit->GetClientSize().y > 20; }));
    }

    void TearDown() override
    {
        if (frame != nullptr)
            frame->Destroy();
        QV::Test::WaitFor([] { return wxTopLevelWindows.empty(); });
    }

    // Waits until the text is laid out, so that positions have coordinates.
    void SetText(const wxString& text)
    {
        // ChangeValue() replaces the text without sending a text event and leaves the control
        // unmodified, which a later test relies on.
        edit->ChangeValue(text);
        edit->SetInsertionPoint(0);
        edit->ShowPosition(0);
        ASSERT_TRUE(QV::Test::WaitFor([this] {
            return edit->PositionToCoords(edit->GetLastPosition()) != wxDefaultPosition &&
                   edit->PositionToCoords(0).y >= 0;
        }));
    }

    wxPoint ScreenPointOf(long position)
    {
        // The coordinates of a position are its character's top left corner; a few pixels right
        // and down put the point inside the character.
        return edit->ClientToScreen(edit->PositionToCoords(position) + wxPoint(2, 4));
    }

    void RightClick(const wxPoint& screen)
    {
        // Takes screen coordinates. wxDefaultPosition means that the menu was asked for from the
        // keyboard.
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, edit->GetId(), screen);
        event.SetEventObject(edit);
        edit->GetEventHandler()->ProcessEvent(event);
    }

    bool Underlined(long position)
    {
        wxTextAttr attr;
        // An ordinary underline does not count; the type has to be the special one that marks
        // spelling errors.
        return edit->GetStyle(position, attr) && attr.HasFontUnderlined() &&
               attr.GetUnderlineType() == wxTEXT_ATTR_UNDERLINE_SPECIAL;
    }

    wxFrame* frame = nullptr;
    wxTextCtrl* edit = nullptr;
    RecordingSpellEdit spell;
};

TEST_F(CSpellEditTest, ACorrectionReplacesTheWordAndKeepsTheComma)
{
    spell.SubclassWindow(edit, EnglishChecker());
    SetText("I saw teh, cat");
    spell.choose = [](const std::vector<RecordingSpellEdit::Correction>& corrections) {
        for (const auto& c : corrections)
            if (c.Text == L"the")
                return c.Id;
        return 0;
    };
    RightClick(ScreenPointOf(7));
    ASSERT_EQ(spell.shown, 1);
    EXPECT_TRUE(HasLabel(spell.labels, L"Corrections"));
    ASSERT_FALSE(spell.corrections.empty());
    // Correction ids start at 1, which keeps them apart from 0, the answer for nothing chosen.
    EXPECT_EQ(spell.corrections.front().Id, 1);
    EXPECT_EQ(edit->GetValue(), "I saw the, cat");
}

TEST_F(CSpellEditTest, AWordInParenthesesIsCorrectedAlone)
{
    spell.SubclassWindow(edit, EnglishChecker());
    SetText("see (teh) now");
    spell.choose = [](const std::vector<RecordingSpellEdit::Correction>& corrections) {
        for (const auto& c : corrections)
            if (c.Text == L"the")
                return c.Id;
        return 0;
    };
    // Position 6 is the middle of "teh" in "see (teh) now"; the parentheses at 4 and 8 are not
    // part of the word.
    RightClick(ScreenPointOf(6));
    EXPECT_EQ(edit->GetValue(), "see (the) now");
}

TEST_F(CSpellEditTest, TheMenuKeyShowsTheEditingMenuAtTheCentreWithoutCorrections)
{
    spell.SubclassWindow(edit, EnglishChecker());
    SetText("teh");
    RightClick(wxDefaultPosition);
    ASSERT_EQ(spell.shown, 1);
    // The text is misspelt and the caret stands in it, yet a request without a point offers no
    // corrections.
    EXPECT_FALSE(HasLabel(spell.labels, L"Corrections"));
    EXPECT_TRUE(HasLabel(spell.labels, L"Select &All"));
    const wxSize size = edit->GetClientSize();
    EXPECT_EQ(spell.position, wxPoint(size.x / 2, size.y / 2));
}

TEST_F(CSpellEditTest, AClickLeftOfThePrimaryScreenGetsCorrections)
{
    // Gives the click negative screen coordinates, which must not be mistaken for the keyboard's
    // wxDefaultPosition, whose parts are both -1.
    frame->Move(-200, 50);
    ASSERT_TRUE(QV::Test::WaitFor([this] { return edit->ClientToScreen(wxPoint(0, 0)).x < 0; }))
        << "the window cannot be placed left of the screen here";
    spell.SubclassWindow(edit, EnglishChecker());
    SetText("teh");
    const wxPoint at = ScreenPointOf(1);
    ASSERT_LT(at.x, 0);
    RightClick(at);
    EXPECT_TRUE(HasLabel(spell.labels, L"Corrections"));
}

TEST_F(CSpellEditTest, MenuCommandsActOnTheControl)
{
    spell.SubclassWindow(edit, EnglishChecker());
    SetText("one two");
    spell.choose = [](const auto&) { return kSpellCmdSelectAll; };
    RightClick(ScreenPointOf(1));
    long from = -1;
    long to = -1;
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    // "one two" has seven characters, so the whole text is the range 0 to 7.
    EXPECT_EQ(to, 7);
    spell.choose = [](const auto&) { return kSpellCmdDelete; };
    RightClick(wxDefaultPosition);
    // The menu puts the caret where the request points, so nothing is selected to delete.
    EXPECT_EQ(edit->GetValue(), "one two");
    int other = 0;
    edit->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++other; }, 4242);
    spell.choose = [](const auto&) { return 4242; };
    RightClick(wxDefaultPosition);
    EXPECT_EQ(other, 1) << "an unknown command goes to the control";
}

TEST_F(CSpellEditTest, WithoutADictionaryThereIsNoMenuAndNoMark)
{
    spell.SubclassWindow(edit, nullptr);
    SetText("teh");
    RightClick(ScreenPointOf(1));
    EXPECT_EQ(spell.shown, 0);
    spell.Recheck();
    EXPECT_FALSE(Underlined(1));
    // The timer runs even without a checker; it just finds nothing to mark.
    EXPECT_TRUE(spell.IsTimerRunning());
}

TEST_F(CSpellEditTest, TheRecheckUnderlinesVisibleMisspeltWordsOnly)
{
    spell.SubclassWindow(edit, EnglishChecker());
    wxString text = "The cat sat on teh mat.\n";
    // Forty more lines push "lastt" far below a control 150 pixels high, so it is misspelt but out
    // of view.
    for (int i = 0; i < 40; ++i)
        text += "line\n";
    text += "lastt";
    SetText(text);
    // The toolkit lays long texts out in the background and guesses places
    // until then; the recheck, four seconds on, sees them laid out.
    ASSERT_TRUE(QV::Test::WaitFor([this] {
        return edit->PositionToCoords(edit->GetLastPosition()).y > 2 * edit->GetClientSize().y;
    }));
    EXPECT_FALSE(edit->IsModified());
    spell.Recheck();
    // "teh" occupies positions 15 to 17 of the first line, so 16 is inside it and 1 is inside
    // "The".
    EXPECT_TRUE(Underlined(16)) << "teh";
    EXPECT_FALSE(Underlined(1)) << "The";
    EXPECT_FALSE(Underlined(edit->GetLastPosition() - 2)) << "out of view";
    EXPECT_FALSE(edit->IsModified()) << "marks are no edit";

    // Corrected, the mark goes at the next recheck.
    edit->Replace(15, 18, "the");
    // Replacing the word does not clear its mark by itself; the next recheck does.
    spell.Recheck();
    EXPECT_FALSE(Underlined(16));
    QV::Test::SaveScreenshot(*edit, "spell_edit_corrected.png");

    // Scrolled into view, the last word gets its mark.
    ASSERT_TRUE(QV::Test::WaitFor([&] {
        // Scrolling is repeated at each attempt, because one request made while the layout still
        // changes may end in the wrong place.
        edit->ShowPosition(edit->GetLastPosition());
        const int y = edit->PositionToCoords(edit->GetLastPosition()).y;
        return y >= 0 && y < edit->GetClientSize().y - 10;
    }));
    spell.Recheck();
    EXPECT_TRUE(Underlined(edit->GetLastPosition() - 2));
}

TEST_F(CSpellEditTest, TheTimerRechecksAndOtherTimersOfTheControlStillArrive)
{
    spell.SubclassWindow(edit, EnglishChecker());
    SetText("teh cat");
    int otherTicks = 0;
    edit->Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++otherTicks; }, spell.GetTimerId());
    // Shares both the control and the id of the helper's own timer, so the helper can tell the two
    // apart just by the timer object.
    wxTimer other(edit, spell.GetTimerId());
    // Sends the timer event at once, without starting the timer or waiting for it.
    other.Notify();
    EXPECT_EQ(otherTicks, 1);
    EXPECT_FALSE(Underlined(1)) << "the control's timer does not recheck";

    wxTimerEvent tick(other);
    edit->GetEventHandler()->ProcessEvent(tick);
    EXPECT_EQ(otherTicks, 2);
    EXPECT_TRUE(spell.IsTimerRunning());
}

// The misspelt words show their red underlines: the window holds red pixels
// once they are checked, and none for a text without a misspelt word (black
// on white).
TEST_F(CSpellEditTest, MisspeltWordsAreDrawnWithRedUnderlines)
{
    const auto redPixels = [this] {
        edit->Refresh();
        edit->Update();
        const QV::Test::DrawnWindow drawn = QV::Test::DrawWindow(*frame);
        return std::count_if(drawn.pixels.begin(), drawn.pixels.end(), [](uint32_t pixel) {
            // Counts a pixel as red when red is above 150 and both green and blue are below 90.
            // 0xFF0000 passes; black text fails on red and the white ground on green and blue.
            return ((pixel >> 16) & 0xFF) > 150 && ((pixel >> 8) & 0xFF) < 90 && (pixel & 0xFF) < 90;
        });
    };
    spell.SubclassWindow(edit, EnglishChecker());
    SetText("A photograph of the fishing boats at dawn\n(taken from the lighthouse).");
    spell.Recheck();
    EXPECT_EQ(redPixels(), 0);
    SetText("A photgraph of the harbour at dawn, with teh fishing boats\n(taken from the lighthuose).");
    spell.Recheck();
    EXPECT_GT(redPixels(), 20);
    QV::Test::SaveScreenshot(*frame, "spell_edit.png");
}

TEST_F(CSpellEditTest, TheControlMayGoFirst)
{
    spell.SubclassWindow(edit, EnglishChecker());
    // A child window is deleted at once, so the helper is left without its control. Recheck() then
    // has to do nothing, and the timer has to be stopped.
    edit->Destroy();
    edit = nullptr;
    spell.Recheck();
    EXPECT_FALSE(spell.IsTimerRunning());
}

} // namespace
} // namespace QV
