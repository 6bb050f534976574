/*
 * Runs the shortcut list dialog modally on a table of six accelerators and four named commands,
 * and checks its rows, its edits and the table it leaves behind. Run() shows the dialog and
 * carries out a step inside its modal loop; the step works through button events and ends with OK
 * or Cancel, which lets DoModal() return. Adding and editing open a second modal dialog, which a
 * nested step fills in and closes. Changes go to a working copy, and `m_table` is compared with
 * the given table after the dialog has ended.
 */
#include "ui/wx/dialogs/accelerator_list_dlg.h"

#include <gtest/gtest.h>

#include <wx/bmpcbox.h>
#include <wx/listctrl.h>

#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/when_shown.h"
#include "ui/virtual_keys.h"
#include "ui/wx/controls/hot_key_ctrl.h"
#include "ui/wx/dialogs/accelerator_edit_dlg.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// Each key in these tests is a virtual-key code, so FVIRTKEY is part of every combination.
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;

struct Row {
    std::wstring command;
    std::wstring keys;
    friend bool operator==(const Row&, const Row&) = default;
    // Lets a failed comparison print its rows as text.
    friend std::ostream& operator<<(std::ostream& out, const Row& row)
    {
        return out << wxString(row.command) << " | " << wxString(row.keys);
    }
};

// The edit dialog showing over the list.
CAcceleratorEditDlg* ShownEditDialog()
{
    // The list dialog is among the top-level windows too, so the type decides, and IsModal()
    // leaves out an edit dialog that is not running. Null when none is open.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CAcceleratorEditDlg*>(window); dialog != nullptr && dialog->IsModal())
            return dialog;
    return nullptr;
}

class CAcceleratorListDlgTest : public ::testing::Test {
protected:
    CAcceleratorListDlgTest()
    {
        // Table and commands are set before the dialog is shown. Command 57667, which F1 uses, is
        // left out on purpose of the name table, so its row has an empty name.
        dialog.m_table = given;
        dialog.m_commands = {{40041, {L"Save", 61, 40041}},
                             {57634, {L"Copy", 7, 57634}},
                             {40008, {L"Next Image", 15, 40008}},
                             {40033, {L"Delete", 11, 40033}}};
    }

    std::vector<Row> Rows() const
    {
        std::vector<Row> rows;
        wxListCtrl& list = *dialog.GetList();
        for (long i = 0; i < list.GetItemCount(); ++i)
            rows.push_back({list.GetItemText(i, 0).ToStdWstring(), list.GetItemText(i, 1).ToStdWstring()});
        return rows;
    }

    // The selected row, or an empty Row when nothing is selected. It also checks that the
    // selection is single and has the focus, so each comparison with it covers those too.
    Row SelectedRow() const
    {
        wxListCtrl& list = *dialog.GetList();
        const long selected = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (selected < 0)
            return {};
        EXPECT_EQ(list.GetNextItem(selected, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), -1) << "one row selected";
        EXPECT_TRUE(list.GetItemState(selected, wxLIST_STATE_FOCUSED));
        return {list.GetItemText(selected, 0).ToStdWstring(), list.GetItemText(selected, 1).ToStdWstring()};
    }

    // Selects the first row with these keys. For "Ctrl+S", which two rows show, that is Copy's,
    // since the list is sorted by command. Keys that are not listed fail the test.
    void Select(const std::wstring& keys)
    {
        wxListCtrl& list = *dialog.GetList();
        for (long i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 1).ToStdWstring() == keys) {
                list.SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                return;
            }
        ADD_FAILURE() << "no row " << wxString(keys);
    }

    void Click(int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog.FindWindow(id));
        // Handled before this returns. For Add and Edit that includes the whole life of the edit
        // dialog.
        dialog.GetEventHandler()->ProcessEvent(click);
    }

    // Clicks Add... or Edit...; the edit dialog that opens gets the command at
    // `commandIndex` (-1: leaves the choice) and the hot key, then OK or Cancel.
    void ClickAndEdit(int button, int commandIndex, WORD hotKey, int answer = CAcceleratorEditDlg::IDOK)
    {
        // Has to be set up before the click, because the click does not return until the edit
        // dialog is closed.
        fx::WhenShown edit([&] {
            auto* shown = ShownEditDialog();
            ASSERT_NE(shown, nullptr);
            if (commandIndex >= 0)
                shown->GetCommandCombo()->SetSelection(commandIndex);
            shown->GetHotKeyCtrl()->SetHotKey(hotKey);
            wxCommandEvent click(wxEVT_BUTTON, answer);
            shown->GetEventHandler()->ProcessEvent(click);
        });
        Click(button);
        // Without this, an edit dialog that never opened would leave the checks of the step unrun
        // and unnoticed.
        EXPECT_TRUE(edit.HasRun());
    }

    // Runs the dialog with `step` inside it; the dialog's answer.
    int Run(std::function<void()> step)
    {
        // The step runs once the dialog is up and must close it, or DoModal() would not return.
        fx::WhenShown shown(dialog, std::move(step));
        return dialog.DoModal(nullptr);
    }

    // Two shortcuts share Ctrl+S; one names a command the table does not know.
    const AcceleratorTable given{{{kCtrl, 'S', 40041},
                                  {FVIRTKEY | FSHIFT | FALT | FCONTROL, VK_RIGHT, 40008},
                                  {kCtrl, VK_INSERT, 57634},
                                  {FVIRTKEY, VK_DELETE, 40033},
                                  {kCtrl, 'S', 57634},
                                  {FVIRTKEY, VK_F1, 57667}}};
    ToolkitGlobalsScope globals;
    CAcceleratorListDlg dialog;
};

TEST_F(CAcceleratorListDlgTest, ListsEveryShortcutSortedByCommandWithModifiersInAFixedOrder)
{
    EXPECT_EQ(Run([&] {
                  // The table's order is Save, Next Image, Copy, Delete, Copy and the nameless F1.
                  // Sorted by name, the empty name comes first and Save last.
                  EXPECT_EQ(Rows(), (std::vector<Row>{{L"", L"F1"},
                                                      {L"Copy", L"Ctrl+Insert"},
                                                      {L"Copy", L"Ctrl+S"},
                                                      {L"Delete", L"Delete"},
                                                      {L"Next Image", L"Alt+Ctrl+Shift+Right"},
                                                      {L"Save", L"Ctrl+S"}}));
                  // Zero stands for no selection; nothing is selected when the dialog opens.
                  EXPECT_EQ(dialog.GetSelectedAccelerator(), 0u);
                  EXPECT_EQ(dialog.GetList()->GetColumnCount(), 2);
                  Select(L"Ctrl+Insert");
                  EXPECT_EQ(dialog.GetSelectedAccelerator(), KeyCombination(kCtrl, VK_INSERT));
                  fx::SaveScreenshot(dialog, "accelerator_list.png");
                  Click(CAcceleratorListDlg::IDOK);
              }),
              CAcceleratorListDlg::IDOK);
    EXPECT_EQ(dialog.m_table, given) << "OK without a change keeps every shortcut in its order";
}

TEST_F(CAcceleratorListDlgTest, RemoveTakesEveryShortcutOfTheSelectedKeysAndNothingWithoutASelection)
{
    EXPECT_EQ(Run([&] {
                  Click(CAcceleratorListDlg::IDC_REMOVE);
                  EXPECT_EQ(Rows().size(), 6u) << "nothing selected";
                  // Selects Copy's row, but removal goes by keys, so Save's Ctrl+S goes as well
                  // and six rows become four.
                  Select(L"Ctrl+S");
                  Click(CAcceleratorListDlg::IDC_REMOVE);
                  EXPECT_EQ(Rows(), (std::vector<Row>{{L"", L"F1"},
                                                      {L"Copy", L"Ctrl+Insert"},
                                                      {L"Delete", L"Delete"},
                                                      {L"Next Image", L"Alt+Ctrl+Shift+Right"}}));
                  Click(CAcceleratorListDlg::IDOK);
              }),
              CAcceleratorListDlg::IDOK);
    // The remaining shortcuts keep the order of the given table, not the sorted order of the list.
    EXPECT_EQ(dialog.m_table.GetEntries(), (std::vector<ACCEL>{{FVIRTKEY | FSHIFT | FALT | FCONTROL, VK_RIGHT, 40008},
                                                               {kCtrl, VK_INSERT, 57634},
                                                               {FVIRTKEY, VK_DELETE, 40033},
                                                               {FVIRTKEY, VK_F1, 57667}}));
}

TEST_F(CAcceleratorListDlgTest, AddAndEditSelectTheNewRowAndAnAnswerWithoutAKeyChangesNothing)
{
    // The edit dialog lists the commands by name: Copy, Delete, Next Image, Save.
    EXPECT_EQ(Run([&] {
                  // A hot key of 0 means that no key was entered, so OK adds nothing although Save
                  // is chosen.
                  ClickAndEdit(CAcceleratorListDlg::IDC_ADD, 3, 0);
                  EXPECT_EQ(Rows().size(), 6u) << "Add with no key";
                  // A hot key word holds the modifiers in its high byte and the key in its low
                  // byte; the shift is applied before the bitwise or.
                  ClickAndEdit(CAcceleratorListDlg::IDC_ADD, 3, HOTKEYF_CONTROL << 8 | 'W',
                               CAcceleratorEditDlg::IDCANCEL);
                  EXPECT_EQ(Rows().size(), 6u) << "Add, then Cancel";

                  // Index 2 is Next Image. This is the first answer that counts, and it brings the
                  // list to seven rows.
                  ClickAndEdit(CAcceleratorListDlg::IDC_ADD, 2, HOTKEYF_ALT << 8 | 'N');
                  EXPECT_EQ(SelectedRow(), (Row{L"Next Image", L"Alt+N"}));

                  Select(L"Delete");
                  ClickAndEdit(CAcceleratorListDlg::IDC_EDIT, -1, 0);
                  EXPECT_EQ(Rows().size(), 7u) << "Edit with the key cleared";

                  // The shortcut without a known command keeps its command when
                  // none is chosen.
                  Select(L"F1");
                  // VK_F1 + 1 is F2. With no command chosen the row keeps the unknown 57667 and
                  // shows an empty name again.
                  ClickAndEdit(CAcceleratorListDlg::IDC_EDIT, -1, HOTKEYF_SHIFT << 8 | (VK_F1 + 1));
                  EXPECT_EQ(SelectedRow(), (Row{L"", L"Shift+F2"}));

                  // An edit that gives the keys of another shortcut selects the edited row.
                  Select(L"Ctrl+Insert");
                  ClickAndEdit(CAcceleratorListDlg::IDC_EDIT, 3, HOTKEYF_ALT << 8 | 'N');
                  // Two rows now show Alt+N, Next Image's and Save's. Selecting by keys alone
                  // could land on the wrong one, so the command is compared as well.
                  EXPECT_EQ(SelectedRow(), (Row{L"Save", L"Alt+N"}));
                  Click(CAcceleratorListDlg::IDOK);
              }),
              CAcceleratorListDlg::IDOK);
    // An edited shortcut leaves its old place and goes to the end. Ctrl+Insert was third and F1
    // last; they now follow the added Alt+N in the order in which they were edited.
    EXPECT_EQ(dialog.m_table.GetEntries(),
              (std::vector<ACCEL>{{kCtrl, 'S', 40041},
                                  {FVIRTKEY | FSHIFT | FALT | FCONTROL, VK_RIGHT, 40008},
                                  {FVIRTKEY, VK_DELETE, 40033},
                                  {kCtrl, 'S', 57634},
                                  {FVIRTKEY | FALT, 'N', 40008},
                                  {FVIRTKEY | FSHIFT, VK_F1 + 1, 57667},
                                  {FVIRTKEY | FALT, 'N', 40041}}));
}

TEST_F(CAcceleratorListDlgTest, TheEditDialogStartsFromTheLastShortcutOfTheSelectedKeys)
{
    EXPECT_EQ(Run([&] {
                  Select(L"Ctrl+S");
                  fx::WhenShown edit([&] {
                      auto* shown = ShownEditDialog();
                      ASSERT_NE(shown, nullptr);
                      // The unknown command of F1 is not offered, which leaves the four named
                      // ones.
                      EXPECT_EQ(shown->GetCommandCombo()->GetCount(), 4u);
                      EXPECT_EQ(shown->GetCommandCombo()->GetString(0), "Copy");
                      // Ctrl+S stands for Save at the table's first place and for Copy at its
                      // fifth; the later one fills the dialog.
                      EXPECT_EQ(shown->GetCommandCombo()->GetSelection(), 0) << "Copy, the later of the two";
                      EXPECT_EQ(shown->GetHotKeyCtrl()->GetHotKeyText(), "Ctrl+S");
                      fx::SaveScreenshot(*shown, "accelerator_edit.png");
                      wxCommandEvent cancel(wxEVT_BUTTON, CAcceleratorEditDlg::IDCANCEL);
                      shown->GetEventHandler()->ProcessEvent(cancel);
                  });
                  Click(CAcceleratorListDlg::IDC_EDIT);
                  EXPECT_TRUE(edit.HasRun());
                  Click(CAcceleratorListDlg::IDOK);
              }),
              CAcceleratorListDlg::IDOK);
    // The edit was cancelled, so OK in the list writes back the same six shortcuts in the same
    // order.
    EXPECT_EQ(dialog.m_table, given);
}

TEST_F(CAcceleratorListDlgTest, CancelAfterChangesReturnsTheGivenTableUntouched)
{
    EXPECT_EQ(Run([&] {
                  Select(L"Ctrl+S");
                  Click(CAcceleratorListDlg::IDC_REMOVE);
                  ClickAndEdit(CAcceleratorListDlg::IDC_ADD, 0, HOTKEYF_CONTROL << 8 | 'K');
                  Select(L"Delete");
                  // Index 1 is Delete, and VK_BACK with an empty high byte is the Backspace key
                  // without modifiers.
                  ClickAndEdit(CAcceleratorListDlg::IDC_EDIT, 1, VK_BACK);
                  // Shows that the three changes did reach the working copy; otherwise the final
                  // comparison would hold even if nothing had been edited.
                  EXPECT_NE(dialog.GetWorkingCopy().ToTable(), given);
                  Click(CAcceleratorListDlg::IDCANCEL);
              }),
              CAcceleratorListDlg::IDCANCEL);
    EXPECT_EQ(dialog.m_table, given);
}

} // namespace
