/*
 * Sends menu and button events to a small frame window and checks which registered command runs,
 * and how command states travel back to toolbars and menu items. Every test gets a new frame whose
 * active view map can be swapped or removed; fake commands and a fake toolbar record what reaches
 * them. A second fixture stores shortcut keys in a settings folder of its own, loads them into the
 * frame, and reads the outcome from the shortcut table and the menu labels.
 */
#include "mainframe/commands/command_frame_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include <wx/frame.h>

#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "mainframe/command_fakes.h"
#include "mainframe/frame/frame_test_parts.h"

namespace {

using QV::Test::RecordingCommand;

// A frame with the command part and a map standing for the active view's.
class CommandTestFrame : public wxFrame, public CommandFrameBase<CommandTestFrame> {
public:
    CommandTestFrame() : wxFrame(nullptr, wxID_ANY, "commands")
    {
        BindCommandEvents();
        CreateCommandBar(this);
    }
    CommandMap* GetActiveCommandMap() { return view; }

    CommandMap viewMap;
    // Tests may set this to null for a frame without an active view. It is read at each lookup, so
    // a change counts from the next one.
    CommandMap* view = &viewMap;
};

using QV::Test::RecordingToolbar;

class CommandFrameBaseTest : public ::testing::Test {
protected:
    // A top-level window goes through Destroy(), which puts off its deletion until the toolkit is
    // idle, so the frame must not be deleted directly or held in an owning pointer.
    ~CommandFrameBaseTest() override { frame->Destroy(); }

    // Returns whether some handler took the event. False means that the frame left the id to
    // others.
    bool Send(wxEventType type, UINT command)
    {
        wxCommandEvent event(type, QV::MenuIdOfCommand(command));
        event.SetEventObject(frame);
        return frame->ProcessWindowEvent(event);
    }

    // The item of a menu-bar menu that sends `command`.
    wxMenuItem* MenuItem(UINT command)
    {
        QuorvandaleCommandBarCtrl* bar = frame->GetCommandBar();
        // The first menu that holds the id wins; FindItem also looks into the submenus.
        for (int i = 0; i < bar->GetButtonCount(); ++i)
            if (wxMenuItem* item = bar->GetMenu(i)->FindItem(QV::MenuIdOfCommand(command)))
                return item;
        return nullptr;
    }

    CommandTestFrame* frame = new CommandTestFrame;
};

TEST_F(CommandFrameBaseTest, MenuAndButtonEventsReachTheViewsCommandBeforeTheFrames)
{
    // Both maps hold 57665, so the counts of 1 and 0 below show the order of asking and also that
    // only one of the two commands runs.
    auto& viewExit = frame->viewMap.Register<RecordingCommand>(57665);
    auto& frameExit = frame->GetFrameCommandMap().Register<RecordingCommand>(57665);
    auto& frameOptions = frame->GetFrameCommandMap().Register<RecordingCommand>(40157);

    // 57665 lies above the toolkit's menu id range and travels shifted.
    EXPECT_TRUE(Send(wxEVT_MENU, 57665));
    EXPECT_EQ(viewExit.invoked, 1);
    EXPECT_EQ(frameExit.invoked, 0);
    // A control's notification with a command's id invokes it too.
    auto& apply = frame->GetFrameCommandMap().Register<RecordingCommand>(2004);
    EXPECT_TRUE(Send(wxEVT_BUTTON, 2004));
    EXPECT_EQ(apply.invoked, 1);
    // A button whose id the toolkit chose is no command, whatever the id.
    EXPECT_FALSE(Send(wxEVT_BUTTON, 40157));
    EXPECT_EQ(frameOptions.invoked, 0);
    EXPECT_TRUE(Send(wxEVT_MENU, 40157));
    EXPECT_EQ(frameOptions.invoked, 1);
    // An id no map holds goes on unhandled.
    EXPECT_FALSE(Send(wxEVT_MENU, 40340));
}

TEST_F(CommandFrameBaseTest, TheMenuBarCarriesTheMainMenuAndItsNames)
{
    QuorvandaleCommandBarCtrl* bar = frame->GetCommandBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_GE(bar->GetButtonCount(), 6);
    EXPECT_EQ(frame->GetNameTable().Find(L"Search Current Folder"), 40340u);
    EXPECT_EQ(frame->GetCommandText(40164), L"Arrange Icons");
    ASSERT_NE(MenuItem(40340), nullptr);
    ASSERT_NE(MenuItem(40185), nullptr);
    // No command is registered in this test, so being checkable belongs to the menu item itself
    // and not to a command's state.
    EXPECT_TRUE(MenuItem(40185)->IsCheckable());
    EXPECT_FALSE(MenuItem(40340)->IsCheckable());
}

TEST_F(CommandFrameBaseTest, StatesReachToolbarsAtOnceAndMenusAsTheyOpen)
{
    RecordingToolbar toolbar;
    frame->AddUpdateToolbar(toolbar);
    auto& folders = frame->GetFrameCommandMap().Register<RecordingCommand>(40185);
    folders.checked = true;
    frame->UpdateCommandStates();
    // 40185 shows checked; 40340 has no command and shows disabled.
    EXPECT_EQ(toolbar.states.at(40185), std::make_tuple(true, true));
    EXPECT_EQ(toolbar.states.at(40340), std::make_tuple(false, false));
    // Only changes are handed on, until all are marked.
    toolbar.states.clear();
    frame->UpdateCommandStates();
    EXPECT_TRUE(toolbar.states.empty());
    frame->MarkAllCommandStates();
    // With everything marked, states that did not change are handed on too: one for each table row
    // that carries the toolbar flag.
    frame->UpdateCommandStates();
    const auto rows = GetCommandTable();
    EXPECT_EQ(toolbar.states.size(), static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const CommandTableRow& row) {
                  return (row.types & UPDUI_TOOLBAR) != 0;
              })));

    wxMenuItem* item = MenuItem(40185);
    wxMenuItem* search = MenuItem(40340);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(search, nullptr);
    // The updates above reached the toolbar only. The menu item stays as it was until
    // ApplyMenuStates is called for the menu it is in.
    EXPECT_FALSE(item->IsChecked());
    frame->ApplyMenuStates(*item->GetMenu());
    EXPECT_TRUE(item->IsChecked());
    frame->ApplyMenuStates(*search->GetMenu());
    EXPECT_FALSE(search->IsEnabled());

    // No update runs while the view is away. The frame's map still lacks 40340, so the item can
    // only become enabled through the view's map.
    frame->view = nullptr;
    frame->viewMap.Register<RecordingCommand>(40340);
    frame->view = &frame->viewMap;
    frame->UpdateCommandStates();
    frame->ApplyMenuStates(*search->GetMenu());
    EXPECT_TRUE(search->IsEnabled());
    // The toolbar is a local of this test while the frame lives on into the fixture's destructor,
    // so it must leave the frame's list before it goes out of scope.
    frame->RemoveUpdateToolbar(toolbar);
}

} // namespace

namespace {

class CommandFrameShortcutsTest : public CommandFrameBaseTest {
protected:
    // The count is given apart from the keys so that a test can store one that disagrees with
    // them. Entry i is written as "Id i" and "Key i", starting at 0.
    void StoreKeys(const std::vector<std::pair<std::wstring, DWORD>>& keys, DWORD count)
    {
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        ASSERT_TRUE(archive.StartWriteSection(L"Keys"));
        ASSERT_TRUE(archive.WriteDword(L"Count", count));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_TRUE(archive.WriteString(L"Id " + std::to_wstring(i), keys[i].first));
            ASSERT_TRUE(archive.WriteDword(L"Key " + std::to_wstring(i), keys[i].second));
        }
    }
    // When the settings key does not open, the frame is given null instead of an archive.
    void Load()
    {
        CPropertyArchiveRegistry archive(kSettingsKey, false);
        frame->LoadShortcuts(archive.IsOpen() ? &archive : nullptr);
    }
    // The label holds the mnemonic and, after a tab, the key. The command must be in the menu bar,
    // as the item is not checked for null.
    std::wstring Label(UINT command) { return MenuItem(command)->GetItemLabel().ToStdWstring(); }

    const std::wstring kSettingsKey = L"Software\\Quorvandale\\Quorvandale231";
    // The folder must be declared before configHome, which takes its path. On the way out the
    // variable is restored first and the folder goes after it.
    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(CommandFrameShortcutsTest, WithoutStoredKeysTheMenusShowTheBuiltInTable)
{
    Load();
    EXPECT_EQ(frame->GetShortcuts(), QV::AcceleratorTable::Default());
    EXPECT_EQ(Label(40041), L"&Save\tS");
    // The toolkit shows the first of the two shortcuts; the key table binds both.
    EXPECT_EQ(Label(57634).substr(Label(57634).find(L'\t')), L"\tCtrl+C");
}

TEST_F(CommandFrameShortcutsTest, StoredKeysReachTheirCommandsByNameAndAnUnknownNameIsDropped)
{
    // A stored key has the key code in the high word and the flags in the low word: 'Q' is 0x51,
    // so the code part is 0x00510000.
    constexpr DWORD kCtrlQ = DWORD{'Q'} << 16 | QV::FVIRTKEY | QV::FCONTROL;
    StoreKeys({{L"Save", kCtrlQ}, {L"No Such Command", DWORD{'S'} << 16 | QV::FVIRTKEY}}, 2);
    Load();
    // The stored keys replace the built-in table as a whole instead of adding to it, which is why
    // "Open..." has no key below.
    EXPECT_EQ(frame->GetShortcuts().GetEntries(), (std::vector<QV::ACCEL>{{QV::FVIRTKEY | QV::FCONTROL, 'Q', 40041}}));
    EXPECT_EQ(Label(40041), L"&Save\tCtrl+Q");
    // A command without a key keeps its mnemonic and shows no key.
    EXPECT_EQ(Label(57601), L"&Open...");
}

TEST_F(CommandFrameShortcutsTest, ACountOfZeroFallsBackToTheBuiltInTable)
{
    // One key is stored, yet the count says 0: the count decides, not the entries.
    StoreKeys({{L"Save", DWORD{'Q'} << 16 | QV::FVIRTKEY}}, 0);
    Load();
    EXPECT_EQ(frame->GetShortcuts(), QV::AcceleratorTable::Default());
}

} // namespace
