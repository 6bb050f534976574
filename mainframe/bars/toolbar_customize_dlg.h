// "Customize Toolbar" for one of the main toolbars: the commands that may be
// placed on a toolbar (and a separator) beside the toolbar's buttons, with
// Add, Remove, Move Up, Move Down and Reset. Each change shows on the toolbar
// at once; closing stores the arrangement (an emptied toolbar stores
// nothing). UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/wx/dialog.h"
#include "mainframe/bars/toolbar_buttons.h"

class CommandToolbar;
class wxListBox;

class ToolbarCustomizeDlg : public QV::CDialog {
public:
    enum { IDC_AVAILABLE = 1001, IDC_CURRENT, IDC_ADD, IDC_REMOVE, IDC_UP, IDC_DOWN, IDC_RESET };

    // `textOf` names a command; `changed` runs after each change of the toolbar.
    ToolbarCustomizeDlg(wxWindow* parent, CommandToolbar& toolbar, std::function<std::wstring(UINT)> textOf,
                        std::function<void()> changed);

    // Inserts available entry `available` (0: a separator) before `position`.
    void AddButton(int available, int position);
    void RemoveButton(int position);
    void MoveButton(int position, int offset);
    // The buttons the toolbar had when the dialog opened.
    void ResetButtons();
    // Stores the toolbar's arrangement; false when the settings cannot be written.
    bool StoreButtons();

    wxListBox* GetAvailableList() const { return m_available; }
    wxListBox* GetCurrentList() const { return m_current; }
    const std::vector<ToolbarButton>& GetAvailableButtons() const { return m_availableButtons; }

private:
    void SetToolbarButtons(std::vector<ToolbarButton> buttons, int select);
    void FillCurrent(int select);
    std::wstring ButtonText(const ToolbarButton& button) const;

    CommandToolbar& m_toolbar;
    std::function<std::wstring(UINT)> m_textOf;
    std::function<void()> m_changed;
    ToolbarCustomization m_customization;
    std::vector<ToolbarButton> m_availableButtons;  // a separator first
    wxListBox* m_available = nullptr;
    wxListBox* m_current = nullptr;
};
