// One of the main window's toolbars: a button for each command of its list
// (the picture from the shared command pictures, the label and tip from the
// string table, a drop-down arrow where the command table asks for one) and
// a separator for each 0; the box toolbars hold box windows before their
// buttons. The program draws it itself (QV::DrawToolbarButton over the bar
// area's gradient), hit-tests and tracks the mouse: a click on a button sends
// its command as a menu command, a press on a drop-down's arrow part or on a
// whole drop-down button sends the drop-down event. Its buttons follow the
// commands' enabled and checked states. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/window.h>

#include "mainframe/bars/toolbar_buttons.h"
#include "mainframe/commands/update_ui_state.h"
#include "ui/wx/tool_button_rects.h"

namespace QV {
class CRender;
}

// Where each item of a toolbar stands, in client coordinates.
struct ToolbarLayout {
    // One rectangle per button, separators included, in button order.
    std::vector<RECT> buttons;
    // One rectangle per box, in box order.
    std::vector<RECT> boxes;
    SIZE size{};
};

// An item to lay out: a button (its label text and drop-down style), a
// separator or a box of the given size.
struct ToolbarLayoutItem {
    enum class Kind { Button, Separator, Box } kind = Kind::Button;
    std::wstring label;
    CommandTableRow::DropDown dropDown = CommandTableRow::DropDown::None;
    SIZE boxSize{};
};

class CommandToolbar : public wxWindow, public IUpdateUIToolbar, public QV::IToolButtonRects {
public:
    // Buttons are 22 x 22 around 16 x 16 pictures; a drop-down adds its arrow part.
    static constexpr int kButtonSize = 22;
    static constexpr int kImageSize = 16;
    static constexpr int kArrowWidth = 10;
    static constexpr int kSeparatorWidth = 8;
    // The chevron at the right end of a toolbar too narrow for its items.
    static constexpr int kChevronWidth = 14;

    CommandToolbar(wxWindow* parent, UINT toolbarId, std::span<const ToolbarButton> buttons);
    ~CommandToolbar() override;

    UINT GetToolbarId() const { return m_toolbarId; }
    // The buttons in order, separators included.
    const std::vector<ToolbarButton>& GetButtons() const { return m_buttons; }
    // The box windows in order.
    std::vector<wxWindow*> GetBoxes() const;
    // Replaces every button (and box).
    void SetButtons(std::span<const ToolbarButton> buttons);
    // Appends a box window (made with this as its parent) or a button; the
    // toolbar is laid out again.
    void AddBox(wxWindow* box);
    void AddButton(const ToolbarButton& button);

    // A toolbar that fills a row of the bar area may be narrower than its
    // items: those that do not fit are neither drawn nor hit, and a chevron
    // at its right end lists their commands. Off (the default), the toolbar
    // asks for the width of all its items.
    void SetOverflow(bool overflow);
    // The chevron's client rectangle while items do not fit; nothing else.
    std::optional<wxRect> GetChevronRect() const;
    // The commands of the buttons that do not fit, in line order.
    std::vector<UINT> GetHiddenCommands() const;
    // The chevron's menu: one item per hidden button, disabled where the
    // button is; sending the item's command is the
    // toolbar's (ShowChevronMenu).
    std::unique_ptr<wxMenu> MakeChevronMenu() const;

    // The states the update-UI pass gave the command's buttons; a command the
    // toolbar does not carry is neither.
    bool IsButtonEnabled(UINT command) const;
    bool IsButtonChecked(UINT command) const;

    // The client rectangle of the button at `index` (separators count).
    std::optional<wxRect> GetButtonRect(std::size_t index) const;
    // QV::IToolButtonRects
    std::optional<wxRect> GetButtonScreenRect(UINT command) const override;

    // What a point of the client area hits: the button's index and whether it
    // is the arrow part of a split drop-down.
    struct Hit {
        std::size_t index;
        bool arrow;
    };
    std::optional<Hit> HitTest(const wxPoint& point) const;

    // Draws the toolbar (background, buttons, separators) into a renderer
    // covering the client area.
    void Paint(QV::CRender& render) const;

    // Places the items in one line: buttons 22 high (wider for a label or an
    // arrow), boxes at their own size, all centred on the tallest.
    static ToolbarLayout Lay(std::span<const ToolbarLayoutItem> items);

    // The text a command's item has in the chevron's menu (the frame gives
    // its menu texts); unset, the button's tip, else its label.
    std::function<std::wstring(UINT command)> commandText;

    // Called as the toolbar goes (the frame stops sending it states).
    std::function<void(CommandToolbar&)> onDestroy;

    // IUpdateUIToolbar
    void SetCommandState(UINT id, bool enabled, bool checked) override;

    // Like a toolbar of the desktop's, it never takes the focus from the
    // view; its boxes take it.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

protected:
    wxSize DoGetBestSize() const override;

private:
    struct ButtonState {
        bool enabled = true;
        bool checked = false;
    };
    // An entry of the line: a button (index into m_buttons) or a box.
    struct Item {
        std::size_t button = 0;
        wxWindow* box = nullptr;
    };

    void AppendButton(const ToolbarButton& button);
    void Relayout();
    // How many items of the line fit in the client width; the boxes beyond
    // them are hidden.
    void UpdateOverflow();
    bool IsButtonShown(std::size_t index) const;
    void ShowChevronMenu();
    void SendCommand(std::size_t index, wxEventType type);
    void SetHot(std::optional<std::size_t> hot);
    void OnTool(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    UINT m_toolbarId;
    std::vector<ToolbarButton> m_buttons;
    std::vector<ButtonState> m_states;
    std::vector<std::wstring> m_labels;
    std::vector<Item> m_items;
    ToolbarLayout m_layout;
    std::optional<std::size_t> m_hot;
    std::optional<std::size_t> m_pressed;
    // The pressed button is drawn pressed only while the pointer is over it.
    bool m_pressedInside = false;
    bool m_overflow = false;
    // Items of m_items that fit (all when the toolbar has its full width).
    std::size_t m_fitting = 0;
};

// The text before the first line break of string `id`; empty for 0 or a
// string the table does not have.
std::wstring GetButtonLabel(UINT id);

// The width of one line of text in the interface font.
int MeasureBarText(const std::wstring& text);
