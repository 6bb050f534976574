/*
 * Keeps a wxToolBar and a parallel list of button records in step: tools are built from the
 * records, and clicks are matched back to them. Command ids are turned into toolkit menu ids on
 * the way in and back again when a click arrives. An ordinary click travels on to the parent
 * windows, while one on a whole drop-down is re-sent as a drop-down event. Tools added or cleared
 * show only after Realize, so each public change ends with it.
 */
#include "mainframe/command_toolbar.h"

#include <algorithm>

#include <gtk/gtk.h>

#include <wx/imaglist.h>

#include "base/wx/command_image_list.h"
#include "platform/string_table.h"
#include "ui/wx/menu_command_id.h"
#include "mainframe/menu_texts.h"

namespace {

wxBitmap CommandBitmap(int image)
{
    wxImageList* images = QV::GetCommandImageList();
    // An image index outside the list gets a 16 by 16 placeholder, so the tool is still added at
    // the common size.
    if (images == nullptr || image < 0 || image >= images->GetImageCount())
        return wxBitmap(16, 16);
    return images->GetBitmap(image);
}

} // namespace

std::wstring GetButtonLabel(UINT id)
{
    const wchar_t* found = id != 0 ? QV::Platform::FindString(id) : nullptr;
    if (found == nullptr)
        return {};
    const std::wstring text = found;
    // Without a line break, find gives npos and the whole text is kept; "Open\nOpens a file" gives
    // "Open".
    return text.substr(0, text.find(L'\n'));
}

CommandToolbar::CommandToolbar(wxWindow* parent, UINT toolbarId, std::span<const ToolbarButton> buttons)
    : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_HORZ_TEXT | wxTB_NODIVIDER),
      m_toolbarId(toolbarId)
{
    SetToolBitmapSize(wxSize(16, 16));
    SetButtons(buttons);
    Bind(wxEVT_TOOL, &CommandToolbar::OnTool, this);
}

CommandToolbar::~CommandToolbar()
{
    // Runs while m_buttons and the wxToolBar base still exist, so the callback may still read
    // them.
    if (onDestroy)
        onDestroy(*this);
}

void CommandToolbar::SetButtons(std::span<const ToolbarButton> buttons)
{
    ClearTools();
    // The span must not point into m_buttons, which assign overwrites.
    m_buttons.assign(buttons.begin(), buttons.end());
    for (const ToolbarButton& button : m_buttons)
        AddTool(button);
    Realize();
}

void CommandToolbar::AddBox(wxControl* box)
{
    AddControl(box);
    Realize();
}

void CommandToolbar::AddButton(const ToolbarButton& button)
{
    m_buttons.push_back(button);
    AddTool(button);
    Realize();
}

void CommandToolbar::AddTool(const ToolbarButton& button)
{
    if (button.IsSeparator()) {
        AddSeparator();
        return;
    }
    // A drop-down wins over a checkable command, so such a button never shows as checked:
    // SetCommandState toggles only tools that can be toggled.
    const wxItemKind kind = button.dropDown != CommandTableRow::DropDown::None ? wxITEM_DROPDOWN
                            : IsCheckableCommand(button.id)                    ? wxITEM_CHECK
                                                                                : wxITEM_NORMAL;
    const std::wstring tip = ::GetToolTipText(button.id);
    wxToolBar::AddTool(QV::MenuIdOfCommand(button.id), wxString(GetButtonLabel(button.label)), CommandBitmap(button.image),
                       wxString(tip), kind);
}

void CommandToolbar::OnTool(wxCommandEvent& event)
{
    const UINT id = QV::CommandOfMenuId(event.GetId()) & 0xFFFF;
    const auto whole = std::find_if(m_buttons.begin(), m_buttons.end(), [id](const ToolbarButton& button) {
        return button.id == id && button.dropDown == CommandTableRow::DropDown::Whole;
    });
    if (whole == m_buttons.end()) {
        event.Skip();
        return;
    }
    // The whole button is the arrow: the same notification goes up.
    wxCommandEvent dropDown(wxEVT_TOOL_DROPDOWN, event.GetId());
    dropDown.SetEventObject(this);
    ProcessWindowEvent(dropDown);
}

void CommandToolbar::SetCommandState(UINT id, bool enabled, bool checked)
{
    const int toolId = QV::MenuIdOfCommand(id);
    // A state may arrive for a command this toolbar has no button for; it is ignored.
    wxToolBarToolBase* tool = FindById(toolId);
    if (tool == nullptr)
        return;
    if (tool->IsEnabled() != enabled)
        EnableTool(toolId, enabled);
    if (tool->CanBeToggled() && tool->IsToggled() != checked)
        ToggleTool(toolId, checked);
}

std::optional<wxRect> CommandToolbar::GetButtonScreenRect(UINT command) const
{
    // wx keeps the tools' places to itself: GTK's toolbar has them.
    const int position = GetToolPos(QV::MenuIdOfCommand(command));
    GtkWidget* widget = GetHandle();
    // wx wraps GTK's toolbar in an event box.
    if (widget != nullptr && GTK_IS_BIN(widget) && !GTK_IS_TOOLBAR(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    if (position == wxNOT_FOUND || widget == nullptr || !GTK_IS_TOOLBAR(widget))
        return std::nullopt;
    // The position counts separators and boxes as well as buttons, so it serves as GTK's item
    // index.
    GtkToolItem* item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(widget), position);
    if (item == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(item)))
        return std::nullopt;
    int x = 0;
    int y = 0;
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(item), GetHandle(), 0, 0, &x, &y))
        return std::nullopt;
    GtkAllocation button{};
    gtk_widget_get_allocation(GTK_WIDGET(item), &button);
    // A button at (40, 2) in a toolbar whose client origin is at (100, 50) on screen gives (140,
    // 52).
    const wxPoint origin = ClientToScreen(wxPoint(x, y));
    return wxRect(origin, wxSize(button.width, button.height));
}
