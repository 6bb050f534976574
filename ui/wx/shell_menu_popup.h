// The pop-up of a menu of shell locations (folder/shell_menu.h): commands,
// separators and location entries with their small type icons, each location
// entry at least 24 pixels high.
#pragma once

#include <memory>

#include <wx/menu.h>
#include <wx/window.h>

#include "folder/shell_menu.h"

namespace QV {

class ShellMenuPopup {
public:
    // The menu of the entries, in their order.
    explicit ShellMenuPopup(const CShellMenu& menu);

    wxMenu& GetMenu() { return *m_menu; }

    // Shows the menu under `owner` at the screen point and waits for it to
    // close. When an entry was chosen, a menu command of its id is queued to
    // the owner, so that the owner handles it after the menu has gone. The
    // chosen id, or 0.
    UINT Track(wxWindow& owner, int x, int y);

private:
    std::unique_ptr<wxMenu> m_menu;
};

// "&" shown as itself in a menu label.
wxString MenuLabelText(const std::wstring& text);

} // namespace QV
