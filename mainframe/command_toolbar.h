// One of the main window's toolbars: a button for each command of its list
// (the picture from the shared command pictures, the label and tip from the
// string table, a drop-down arrow where the command table asks for one) and
// a separator for each 0; the box toolbars hold a box window before their
// buttons. Its buttons follow the commands' enabled and checked states.
// Clicks reach the frame as menu commands; a click on a button that is a
// whole drop-down opens its menu as its arrow would. UI thread only.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <wx/toolbar.h>

#include "mainframe/toolbar_buttons.h"
#include "mainframe/update_ui_state.h"

class CommandToolbar : public wxToolBar, public IUpdateUIToolbar {
public:
    CommandToolbar(wxWindow* parent, UINT toolbarId, std::span<const ToolbarButton> buttons);
    ~CommandToolbar() override;

    UINT GetToolbarId() const { return m_toolbarId; }
    // The buttons in order, separators included.
    const std::vector<ToolbarButton>& GetButtons() const { return m_buttons; }
    // Replaces every button (and box).
    void SetButtons(std::span<const ToolbarButton> buttons);
    // Appends a box window (made with this as its parent) or a button; the
    // toolbar is laid out again.
    void AddBox(wxControl* box);
    void AddButton(const ToolbarButton& button);

    // The screen rectangle of the button of `command`; nothing when the
    // toolbar has no such button or it is not laid out.
    std::optional<wxRect> GetButtonScreenRect(UINT command) const;

    // Called as the toolbar goes (the frame stops sending it states).
    std::function<void(CommandToolbar&)> onDestroy;

    // IUpdateUIToolbar
    void SetCommandState(UINT id, bool enabled, bool checked) override;

private:
    void AddTool(const ToolbarButton& button);
    void OnTool(wxCommandEvent& event);

    UINT m_toolbarId;
    std::vector<ToolbarButton> m_buttons;
};

// The text before the first line break of string `id`; empty for 0 or a
// string the table does not have.
std::wstring GetButtonLabel(UINT id);
