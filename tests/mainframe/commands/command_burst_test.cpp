#include "mainframe/commands/command_burst.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "base/wx/progress_dlg.h"
#include "base/coupling.h"
#include "base/wx/toolkit_globals.h"
#include "mainframe/commands/menu_texts.h"
#include "tests/base/wx/keys_while_progress.h"
#include "tests/base/wx/wait_for.h"
#include "ui/accelerator_table.h"
#include "ui/wx/menu_command_id.h"

namespace {

TEST(CommandBurst, CommandsAskedForWhileOneIsMadeFollowItInOrder)
{
    CommandBurst burst{1, 2};
    std::vector<int> made;
    const auto make = [&](int command) {
        made.push_back(command);
        EXPECT_TRUE(burst.IsRunning());
        if (made.size() == 1) {
            // Asked for again while the first is made: queued, not made here.
            burst.Run(2, [](int) { return true; });
            burst.Run(1, [](int) { return true; });
            EXPECT_EQ(made.size(), 1u);
        }
        return true;
    };
    burst.Run(1, make);
    EXPECT_EQ(made, (std::vector<int>{1, 2, 1}));
    EXPECT_FALSE(burst.IsRunning());
}

// A command of another kind asked for while one runs is made after it, in
// order, by its own `make`; those of the running kind by the running one.
TEST(CommandBurst, CommandsOfAnotherKindAreMadeInOrderByTheirOwnMake)
{
    CommandBurst burst{std::vector<int>{1, 2}, std::vector<int>{3, 4}};
    std::vector<int> made;
    const auto other = [&](int command) {
        made.push_back(-command);
        return true;
    };
    const auto make = [&](int command) {
        made.push_back(command);
        if (made.size() == 1) {
            burst.Run(3, other);
            burst.Run(2, other);
            burst.Run(4, other);
        }
        return true;
    };
    burst.Run(1, make);
    EXPECT_EQ(made, (std::vector<int>{1, -3, 2, -4}));
    EXPECT_FALSE(burst.IsRunning());
}

// A command cancelled, failed or thrown drops those asked for after it; the
// next burst starts afresh.
TEST(CommandBurst, ACommandNotMadeDropsThoseQueuedBehindIt)
{
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "answers false");
        CommandBurst burst{1, 2};
        std::vector<int> made;
        const auto make = [&](int command) {
            made.push_back(command);
            if (made.size() > 1)
                return true;
            burst.Run(2, [](int) { return true; });
            if (throws)
                throw std::runtime_error("failed");
            return false;
        };
        if (throws)
            EXPECT_THROW(burst.Run(1, make), std::runtime_error);
        else
            burst.Run(1, make);
        EXPECT_EQ(made, std::vector<int>{1});
        EXPECT_FALSE(burst.IsRunning());
        burst.Run(2, make);
        EXPECT_EQ(made, (std::vector<int>{1, 2}));
    }
}

// Keys pressed at the main window while a command of the burst runs under its
// progress window (the turns of the image, R and L, and of the selection,
// Shift+R and Shift+L, as the program's shortcuts give them): a key of the
// running kind is made by the running command; one of the other kind is
// asked of the main window, as the key would have been, once the commands
// before it are made, and the main window's command makes it at once, ahead
// of the keys pressed after it. One the main window does not make (its
// command disabled) is passed over; one that is not made (cancelled, or
// failed) drops the keys pressed after it.
TEST(CommandBurstKeys, AKeyOfTheOtherKindIsMadeByTheMainWindowsCommandInItsTurn)
{
    constexpr int kTurnImageRight = 40453;
    constexpr int kTurnSelectionRight = 40359;
    enum class MainWindow { Makes, Fails, DoesNotMake };
    struct Case {
        const char* name;
        MainWindow mainWindow;
        // The commands made, in order: those of the main window's command negative.
        std::vector<int> made;
    };
    const Case cases[] = {
        {"made", MainWindow::Makes, {kTurnImageRight, -kTurnSelectionRight, kTurnImageRight}},
        {"not made", MainWindow::Fails, {kTurnImageRight, -kTurnSelectionRight}},
        {"disabled", MainWindow::DoesNotMake, {kTurnImageRight, kTurnImageRight}},
    };
    const ToolkitGlobalsScope globals;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(300, 200));
    struct Closes {
        wxFrame* frame;
        ~Closes()
        {
            frame->Destroy();
            wxTheApp->Yield(true);
        }
    } const closes{frame};
    frame->SetAcceleratorTable(MakeWxAcceleratorTable(QV::AcceleratorTable::Default().GetEntries()));
    frame->Show();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return frame->IsShownOnScreen(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandBurst burst{std::vector<int>{40452, kTurnImageRight}, std::vector<int>{40357, kTurnSelectionRight}};
        std::vector<int> made;
        std::vector<int> asked;
        const auto command = [&](wxCommandEvent& event) {
            const int id = static_cast<int>(QV::CommandOfMenuId(event.GetId()) & 0xFFFF);
            asked.push_back(id);
            if (c.mainWindow == MainWindow::DoesNotMake)
                return;
            burst.Run(id, [&](int other) {
                made.push_back(-other);
                return c.mainWindow == MainWindow::Makes;
            });
        };
        frame->Bind(wxEVT_MENU, command);
        {
            const QV::Test::KeysWhileProgress keys(*frame, {{{GDK_KEY_R, GDK_SHIFT_MASK}, GDK_KEY_r}});
            burst.Run(kTurnImageRight, [&](int turn) {
                made.push_back(turn);
                CProgressDlg progress(CProgressDlg::IDD_PROGRESS_SHORT);
                if (!progress.Create(frame, L"Turning"))
                    throw std::runtime_error("no progress window");
                const CommandBurst::Keys taken(burst, progress, frame);
                // The keys pressed meanwhile come in as the window shows its state.
                progress.SetStatusText(L"Turning");
                return true;
            });
        }
        frame->Unbind(wxEVT_MENU, command);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(asked, std::vector<int>{kTurnSelectionRight}) << "a key of the running kind is not asked of it";
        EXPECT_FALSE(burst.IsRunning());
    }
}

// The main window's status bar, as the keys not taken are told there.
class StatusFrame : public wxFrame, public IStatusHost {
public:
    StatusFrame() : wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(300, 200)) {}
    void SetStatusText(const std::wstring& text) override { texts.push_back(text); }
    void SetProgress(int) override {}
    void UpdateStatus() override {}

    std::vector<std::wstring> texts;
};

// Keys of other commands pressed at the main window while a turn runs
// (Delete after a burst of Shift+R) are asked of the main window in their
// turn, after the turns pressed before them; a key that is no command's
// (Escape, an arrow) is not taken, nor is any key after it, and they are
// named in the status bar once the burst ends, as are the keys a cancelled
// turn dropped. A modifier pressed alone asks for nothing. Keys typed at the
// progress window are the main window's, but for its own (Escape cancels).
TEST(CommandBurstKeys, AKeyOfAnotherCommandIsMadeInItsTurnAndOneNotTakenIsTold)
{
    using QV::Test::QueuedKey;
    constexpr int kTurnImageRight = 40453;
    constexpr int kTurnSelectionRight = 40359;
    constexpr int kDelete = 40033;
    struct Case {
        const char* name;
        std::vector<QueuedKey> keys;
        bool turnMade;
        std::vector<int> asked;
        std::vector<std::wstring> texts;
    };
    const QueuedKey selectionTurn{GDK_KEY_R, GDK_SHIFT_MASK};
    const Case cases[] = {
        {"Shift+R, Delete", {{GDK_KEY_Shift_L}, selectionTurn, selectionTurn, {GDK_KEY_Delete}}, true,
         {kTurnSelectionRight, kTurnSelectionRight, kDelete}, {}},
        {"Shift+R, Delete, Escape, then R",
         {selectionTurn, {GDK_KEY_Delete}, {GDK_KEY_Escape}, {GDK_KEY_r}},
         true,
         {kTurnSelectionRight, kDelete},
         {L"Keys not taken while turning: Esc, R."}},
        // Typed ahead while the progress window has the keyboard: its own
        // keys aside, they are the main window's.
        {"Shift+R, Delete and Right at the progress window",
         {{GDK_KEY_R, GDK_SHIFT_MASK, QueuedKey::ProgressWindow}, {GDK_KEY_Delete, 0, QueuedKey::ProgressWindow},
          {GDK_KEY_Right, 0, QueuedKey::ProgressWindow}},
         true,
         {kTurnSelectionRight, kDelete},
         {L"Keys not taken while turning: Right."}},
        {"Delete, Right, the turn cancelled",
         {{GDK_KEY_Delete}, {GDK_KEY_Right}},
         false,
         {},
         {L"Keys not taken while turning: Delete, Right."}},
    };
    const ToolkitGlobalsScope globals;
    StatusFrame* frame = new StatusFrame;
    struct Closes {
        wxFrame* frame;
        ~Closes()
        {
            frame->Destroy();
            wxTheApp->Yield(true);
        }
    } const closes{frame};
    frame->SetAcceleratorTable(MakeWxAcceleratorTable(QV::AcceleratorTable::Default().GetEntries()));
    frame->Show();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return frame->IsShownOnScreen(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandBurst burst{std::vector<int>{40452, kTurnImageRight}, std::vector<int>{40357, kTurnSelectionRight}};
        std::vector<int> asked;
        const auto command = [&](wxCommandEvent& event) {
            const int id = static_cast<int>(QV::CommandOfMenuId(event.GetId()) & 0xFFFF);
            asked.push_back(id);
            if (id == kTurnSelectionRight)
                burst.Run(id, [](int) { return true; });
        };
        frame->Bind(wxEVT_MENU, command);
        frame->texts.clear();
        {
            const QV::Test::KeysWhileProgress keys(*frame, {c.keys});
            burst.Run(kTurnImageRight, [&](int) {
                CProgressDlg progress(CProgressDlg::IDD_PROGRESS_SHORT);
                if (!progress.Create(frame, L"Turning"))
                    throw std::runtime_error("no progress window");
                const CommandBurst::Keys taken(burst, progress, frame);
                progress.SetStatusText(L"Turning");
                return c.turnMade;
            });
        }
        frame->Unbind(wxEVT_MENU, command);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(frame->texts, c.texts);
        EXPECT_FALSE(burst.IsRunning());
    }
}

} // namespace
