/*
 * Lays out, draws and tracks a one-line toolbar whose entries are buttons, separators and child
 * box windows. Adding or replacing entries ends in Relayout, which has Lay compute the rectangles,
 * moves the boxes and lets UpdateOverflow count how many entries fit; painting, hit-testing and
 * the chevron menu then work from that layout and count. Buttons, states, labels and button
 * rectangles are parallel vectors sharing one index, so they must grow and be cleared together.
 * Mouse handlers turn a press and release into command events that start at this window, pass
 * OnTool and climb to the parents. A handler may rebuild the buttons, so no reference to one may
 * be used after an event is sent.
 */
#include "mainframe/bars/command_toolbar.h"

#include <algorithm>

#include <wx/imaglist.h>

#include "base/color_helpers.h"
#include "base/process_globals.h"
#include "base/wx/command_image_list.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "imaging/wx/menu_draw.h"
#include "imaging/wx/window_paint.h"
#include "mainframe/bars/rebar_bands.h"
#include "mainframe/commands/menu_texts.h"
#include "platform/string_table.h"
#include "platform/text_canvas.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/track_popup_menu.h"

namespace {

// Room around a labelled button's picture and text.
constexpr int kLabelPadding = 6;
// The gap between the picture and the label (as the button drawing keeps it).
constexpr int kImageGap = 2;

// Whole counts as well as Arrow, so both kinds are widened by the arrow, although HitTest reports
// a separate arrow part for Arrow alone.
bool HasArrow(CommandTableRow::DropDown dropDown) { return dropDown != CommandTableRow::DropDown::None; }

} // namespace

std::wstring GetButtonLabel(UINT id)
{
    // Id 0 stands for no label and skips the lookup.
    const wchar_t* found = id != 0 ? QV::Platform::FindString(id) : nullptr;
    if (found == nullptr)
        return {};
    const std::wstring text = found;
    // Without a line break find gives npos and the whole string is kept; "Open\nOpen a picture"
    // gives "Open".
    return text.substr(0, text.find(L'\n'));
}

int MeasureBarText(const std::wstring& text)
{
    if (text.empty())
        return 0;
    QV::CRender render;
    // One pixel is enough because the text is measured, not drawn. If the renderer cannot be made
    // the width is 0, and Lay then treats the button as unlabelled.
    if (!render.Create(RECT{0, 0, 1, 1}, nullptr))
        return 0;
    QV::Platform::TextCanvas& canvas = render.GetSurface().GetTextCanvas();
    canvas.SelectFont(QV::CRender::GetFont(0));
    RECT measured{0, 0, 0, 0};
    // DT_CALCRECT widens the rectangle to the text instead of drawing it. DT_NOPREFIX makes an
    // ampersand count as an ordinary character.
    canvas.DrawText(text, measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return static_cast<int>(measured.right - measured.left);
}

CommandToolbar::CommandToolbar(wxWindow* parent, UINT toolbarId, std::span<const ToolbarButton> buttons)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      m_toolbarId(toolbarId)
{
    // Tells wxWidgets not to erase the background before a paint event; Paint covers the whole
    // area itself, so erasing would add flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetButtons(buttons);
    Bind(wxEVT_TOOL, &CommandToolbar::OnTool, this);
    Bind(wxEVT_PAINT, &CommandToolbar::OnPaint, this);
    Bind(wxEVT_MOTION, &CommandToolbar::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CommandToolbar::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &CommandToolbar::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click, not as a button down; without
    // this binding, fast repeated clicks would lose every second one.
    Bind(wxEVT_LEFT_DCLICK, &CommandToolbar::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CommandToolbar::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CommandToolbar::OnCaptureLost, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skipping lets the default size handling run as well. The number of items that fit
        // depends on the client width, so it is counted again before the repaint.
        event.Skip();
        UpdateOverflow();
        Refresh();
    });
}

CommandToolbar::~CommandToolbar()
{
    // wxWidgets requires a window to give up the mouse capture before it is destroyed.
    if (HasCapture())
        ReleaseMouse();
    // The members are still alive here, so the callback may read the toolbar, but it must not keep
    // the reference.
    if (onDestroy)
        onDestroy(*this);
}

std::vector<wxWindow*> CommandToolbar::GetBoxes() const
{
    std::vector<wxWindow*> boxes;
    for (const Item& item : m_items)
        if (item.box != nullptr)
            boxes.push_back(item.box);
    return boxes;
}

// Drops the press and its capture first, since the indexes they refer to are about to vanish.
// Boxes are child windows and are destroyed here, so pointers to them held elsewhere become
// invalid.
void CommandToolbar::SetButtons(std::span<const ToolbarButton> buttons)
{
    if (HasCapture())
        ReleaseMouse();
    for (wxWindow* box : GetBoxes())
        box->Destroy();
    m_items.clear();
    m_buttons.clear();
    m_states.clear();
    m_labels.clear();
    m_hot.reset();
    m_pressed.reset();
    // AppendButton does no layout, so the line is laid out once after the loop instead of once per
    // button.
    for (const ToolbarButton& button : buttons)
        AppendButton(button);
    Relayout();
}

void CommandToolbar::AddBox(wxWindow* box)
{
    // The button index 0 means nothing here: a non-null box is what marks an entry as a box, and
    // it must be tested before the index is used.
    m_items.push_back(Item{0, box});
    Relayout();
}

void CommandToolbar::AddButton(const ToolbarButton& button)
{
    AppendButton(button);
    Relayout();
}

void CommandToolbar::AppendButton(const ToolbarButton& button)
{
    // The size before the push is the index the new button is about to get, so this line must come
    // before the next one.
    m_items.push_back(Item{m_buttons.size(), nullptr});
    m_buttons.push_back(button);
    // Separators get a state and a label too, unused, so that one index fits all the vectors.
    m_states.emplace_back();
    m_labels.push_back(button.IsSeparator() ? std::wstring() : GetButtonLabel(button.label));
}

// Works in two passes: the tallest box sets the line height, then the items are placed from left
// to right and centred on it. A plain button, a separator and a 100 x 26 box give a height of 26,
// the button at x 0 to 22 with top (26 - 22) / 2 = 2, the separator at 22 to 30, the box at 30 to
// 130 with top 0, and a size of 130 x 26.
ToolbarLayout CommandToolbar::Lay(std::span<const ToolbarLayoutItem> items)
{
    ToolbarLayout layout;
    LONG height = kButtonSize;
    for (const ToolbarLayoutItem& item : items)
        if (item.kind == ToolbarLayoutItem::Kind::Box)
            height = std::max(height, item.boxSize.cy);
    LONG x = 0;
    for (const ToolbarLayoutItem& item : items) {
        LONG width = 0;
        LONG top = 0;
        LONG itemHeight = height;
        switch (item.kind) {
        case ToolbarLayoutItem::Kind::Separator:
            width = kSeparatorWidth;
            itemHeight = kButtonSize;
            break;
        case ToolbarLayoutItem::Kind::Box:
            width = item.boxSize.cx;
            itemHeight = item.boxSize.cy;
            break;
        case ToolbarLayoutItem::Kind::Button: {
            width = kButtonSize;
            const int text = MeasureBarText(item.label);
            // A label 40 wide gives 16 + 2 + 40 + 2 * 6 = 70, and 80 once an arrow is added.
            // Without a label the button stays square.
            if (text > 0)
                width = std::max<LONG>(width, kImageSize + kImageGap + text + 2 * kLabelPadding);
            if (HasArrow(item.dropDown))
                width += kArrowWidth;
            itemHeight = kButtonSize;
            break;
        }
        }
        top = (height - itemHeight) / 2;
        const RECT rect{x, top, x + width, top + itemHeight};
        // Separators go in with the buttons so that a rectangle's index is also its index in
        // m_buttons.
        if (item.kind == ToolbarLayoutItem::Kind::Box)
            layout.boxes.push_back(rect);
        else
            layout.buttons.push_back(rect);
        x += width;
    }
    layout.size = SIZE{x, height};
    return layout;
}

// Must run after any change to the items or to the overflow mode. It takes the boxes' current
// sizes, so a box needs its size before it is added.
void CommandToolbar::Relayout()
{
    std::vector<ToolbarLayoutItem> items;
    for (const Item& item : m_items) {
        ToolbarLayoutItem entry;
        if (item.box != nullptr) {
            const wxSize size = item.box->GetSize();
            entry.kind = ToolbarLayoutItem::Kind::Box;
            entry.boxSize = SIZE{size.x, size.y};
        } else if (m_buttons[item.button].IsSeparator()) {
            entry.kind = ToolbarLayoutItem::Kind::Separator;
        } else {
            entry.label = m_labels[item.button];
            entry.dropDown = m_buttons[item.button].dropDown;
        }
        items.push_back(std::move(entry));
    }
    m_layout = Lay(items);
    // The layout keeps box rectangles apart from button rectangles, so a running count pairs each
    // box with its own.
    std::size_t box = 0;
    for (const Item& item : m_items) {
        if (item.box == nullptr)
            continue;
        const RECT& rect = m_layout.boxes[box++];
        item.box->Move(rect.left, rect.top);
    }
    // wxWidgets caches the best size; without this the sizers would go on using the old width.
    InvalidateBestSize();
    // With overflow on, the toolbar may shrink to the chevron's 14 pixels, or to its own width if
    // that is less; otherwise the minimum is the full line, so the sizer keeps room for all items.
    SetMinSize(wxSize(m_overflow ? std::min<LONG>(m_layout.size.cx, kChevronWidth) : m_layout.size.cx, m_layout.size.cy));
    // Called directly because the parent's layout may leave the size as it is, and then no size
    // event would recount the items.
    UpdateOverflow();
    // The band that holds the toolbar takes its new width.
    if (GetParent() != nullptr)
        GetParent()->Layout();
    Refresh();
}

// Gives the full line even with overflow on; only the minimum size lets the toolbar become
// narrower.
wxSize CommandToolbar::DoGetBestSize() const { return wxSize(m_layout.size.cx, m_layout.size.cy); }

void CommandToolbar::SetOverflow(bool overflow)
{
    if (overflow == m_overflow)
        return;
    m_overflow = overflow;
    Relayout();
}

// Counts the leading items that end before the chevron. For items ending at 22, 30 and 130 in a
// width of 100, the room is 100 - 14 = 86 and m_fitting becomes 2. Below 14 pixels the room is
// negative and nothing fits.
void CommandToolbar::UpdateOverflow()
{
    const int width = GetClientSize().x;
    m_fitting = m_items.size();
    if (m_overflow && width < m_layout.size.cx) {
        const int room = width - kChevronWidth;
        std::size_t box = 0;
        m_fitting = 0;
        for (const Item& item : m_items) {
            const RECT& rect = item.box != nullptr ? m_layout.boxes[box++] : m_layout.buttons[item.button];
            // The first item that does not fit ends the line, so a narrow one after it is hidden
            // too and the visible items stay an unbroken run.
            if (rect.right > room)
                break;
            ++m_fitting;
        }
    }
    // Boxes are real windows and have to be hidden themselves, while buttons just stop being drawn
    // and hit. Show is called only where the visibility changes.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].box != nullptr && m_items[i].box->IsShown() != (i < m_fitting))
            m_items[i].box->Show(i < m_fitting);
    if (m_hot && !IsButtonShown(*m_hot))
        m_hot.reset();
}

// Searches the visible run because a button's index and its place in the line differ once boxes
// stand among the items.
bool CommandToolbar::IsButtonShown(std::size_t index) const
{
    for (std::size_t i = 0; i < m_fitting && i < m_items.size(); ++i)
        if (m_items[i].box == nullptr && m_items[i].button == index)
            return true;
    return false;
}

std::optional<wxRect> CommandToolbar::GetChevronRect() const
{
    // Also true for a toolbar without items, where both are 0.
    if (m_fitting == m_items.size())
        return std::nullopt;
    const wxSize size = GetClientSize();
    return wxRect(size.x - kChevronWidth, 0, kChevronWidth, size.y);
}

std::vector<UINT> CommandToolbar::GetHiddenCommands() const
{
    std::vector<UINT> commands;
    for (std::size_t i = m_fitting; i < m_items.size(); ++i)
        if (m_items[i].box == nullptr && !m_buttons[m_items[i].button].IsSeparator())
            commands.push_back(m_buttons[m_items[i].button].id);
    return commands;
}

// Walks the items past m_fitting, leaving out boxes and separators. Enabled states are copied now,
// so the menu shows the state at the moment it is made.
std::unique_ptr<wxMenu> CommandToolbar::MakeChevronMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    for (std::size_t i = m_fitting; i < m_items.size(); ++i) {
        if (m_items[i].box != nullptr)
            continue;
        const std::size_t index = m_items[i].button;
        const ToolbarButton& button = m_buttons[index];
        if (button.IsSeparator())
            continue;
        // The leading :: picks the free function; a plain call would find wxWindow's member of the
        // same name.
        std::wstring text = commandText ? commandText(button.id) : ::GetToolTipText(button.id);
        if (text.empty())
            text = m_labels[index];
        // The command number is the last resort, so that an item never has an empty text.
        if (text.empty())
            text = std::to_wstring(button.id);
        wxMenuItem* item = menu->Append(QV::MenuIdOfCommand(button.id), wxString(text));
        item->Enable(m_states[index].enabled);
    }
    return menu;
}

void CommandToolbar::ShowChevronMenu()
{
    const std::optional<wxRect> chevron = GetChevronRect();
    if (!chevron)
        return;
    std::unique_ptr<wxMenu> menu = MakeChevronMenu();
    // Only boxes or separators may be hidden, and then there is nothing to pop up.
    if (menu->GetMenuItemCount() == 0)
        return;
    const wxPoint below = ClientToScreen(chevron->GetBottomLeft());
    const int chosen = QV::TrackPopupMenuAt(*menu, POINT{below.x, below.y + 1}, *this);
    if (chosen == 0)
        return;
    // The choice is sent as if its button had been clicked. It passes OnTool first, which turns
    // the command of a whole drop-down button into the drop-down event.
    wxCommandEvent event(wxEVT_TOOL, QV::MenuIdOfCommand(static_cast<UINT>(chosen)));
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

// Answers from the first button that carries the command; SetCommandState gives the same state to
// any others.
bool CommandToolbar::IsButtonEnabled(UINT command) const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (!m_buttons[i].IsSeparator() && m_buttons[i].id == command)
            return m_states[i].enabled;
    return false;
}

bool CommandToolbar::IsButtonChecked(UINT command) const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (!m_buttons[i].IsSeparator() && m_buttons[i].id == command)
            return m_states[i].checked;
    return false;
}

std::optional<wxRect> CommandToolbar::GetButtonRect(std::size_t index) const
{
    if (index >= m_layout.buttons.size())
        return std::nullopt;
    const RECT& r = m_layout.buttons[index];
    return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

std::optional<wxRect> CommandToolbar::GetButtonScreenRect(UINT command) const
{
    // A rectangle on the screen has no use while the toolbar or a parent of it is hidden.
    if (!IsShownOnScreen())
        return std::nullopt;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].IsSeparator() || m_buttons[i].id != command)
            continue;
        const std::optional<wxRect> rect = GetButtonRect(i);
        if (!rect)
            return std::nullopt;
        return wxRect(ClientToScreen(rect->GetTopLeft()), rect->GetSize());
    }
    return std::nullopt;
}

// Right and bottom edges are exclusive, so neighbouring buttons never claim the same pixel.
// Separators and buttons that do not fit are passed over.
std::optional<CommandToolbar::Hit> CommandToolbar::HitTest(const wxPoint& point) const
{
    for (std::size_t i = 0; i < m_layout.buttons.size(); ++i) {
        const RECT& r = m_layout.buttons[i];
        if (m_buttons[i].IsSeparator() || !IsButtonShown(i) || point.x < r.left || point.x >= r.right ||
            point.y < r.top || point.y >= r.bottom)
            continue;
        // On an unlabelled split button at x 0 to 32 the arrow part is x 22 to 31. A whole
        // drop-down reports no arrow here; OnLeftDown checks its style instead.
        const bool arrow = m_buttons[i].dropDown == CommandTableRow::DropDown::Arrow && point.x >= r.right - kArrowWidth;
        return Hit{i, arrow};
    }
    return std::nullopt;
}

void CommandToolbar::Paint(QV::CRender& render) const
{
    using QV::RenderColors;
    // The toolbar is transparent: it shows its slice of the gradient its
    // parent draws over the parent's client area.
    const wxPoint at = GetPosition();
    const wxSize area = GetParent() != nullptr ? GetParent()->GetClientSize() : GetClientSize();
    // The parent's client area in this window's coordinates: at (100, 22) in a parent of 800 x 44
    // it is {-100, -22, 700, 22}, so the colours meet the parent's without a seam.
    const RECT bar{-at.x, -at.y, area.x - at.x, area.y - at.y};
    if (dynamic_cast<const RebarBands*>(GetParent()) != nullptr)
        RebarBands::PaintGradient(render, bar);
    else  // the status bar's window-colour gradient
        QV::DrawGradient(QV::ContrastColor(RenderColors.Window, 64), RenderColors.Window, bar, render);
    const wxImageList* images = QV::GetCommandImageList();
    const HPEN separator = QV::CRender::GetPen(QV::ContrastColor(RenderColors.Background, 48));
    for (std::size_t i = 0; i < m_buttons.size() && i < m_layout.buttons.size(); ++i) {
        if (!IsButtonShown(i))
            continue;
        const RECT& rect = m_layout.buttons[i];
        const ToolbarButton& button = m_buttons[i];
        if (button.IsSeparator()) {
            // The line stands in the middle of the gap, 3 pixels short of the top and bottom: a
            // separator at 22 to 30 draws it at x 26.
            const LONG x = (rect.left + rect.right) / 2;
            render.Line(x, rect.top + 3, x, rect.bottom - 3, separator);
            continue;
        }
        QV::ToolbarCustomDraw draw;
        draw.rc = rect;
        draw.image = button.image;
        draw.text = m_labels[i];
        // The state is tested here as well as in SetHot, so a disabled button is never drawn hot.
        draw.itemState = m_hot == i && m_states[i].enabled ? CDIS_HOT : 0;
        draw.state = 0;
        if (m_states[i].enabled)
            draw.state |= TBSTATE_ENABLED;
        if (m_states[i].checked)
            draw.state |= TBSTATE_CHECKED;
        if (m_pressed == i && m_pressedInside)
            draw.state |= TBSTATE_PRESSED;
        if (button.dropDown == CommandTableRow::DropDown::Arrow)
            draw.style = BTNS_DROPDOWN;
        else if (button.dropDown == CommandTableRow::DropDown::Whole)
            draw.style = BTNS_WHOLEDROPDOWN;
        draw.font = QV::CRender::GetFont(0);
        // An image index outside the list draws the button without a picture.
        const bool hasImage = images != nullptr && button.image >= 0 && button.image < images->GetImageCount();
        QV::DrawToolbarButton(draw, render, hasImage ? images : nullptr, SIZE{kImageSize, kImageSize}, true);
    }
    if (const std::optional<wxRect> chevron = GetChevronRect()) {
        QV::Platform::TextCanvas& canvas = render.GetSurface().GetTextCanvas();
        // The canvas belongs to the renderer, so its font is put back after the chevron is drawn.
        const HFONT previous = canvas.GetFont();
        canvas.SelectFont(QV::CRender::GetFont(0));
        canvas.SetTextColor(RenderColors.BackgroundText);
        // GetRight and GetBottom name the last pixel inside a wxRect, while a RECT ends one past
        // it, hence the + 1.
        RECT rect{chevron->x, chevron->y, chevron->GetRight() + 1, chevron->GetBottom() + 1};
        canvas.DrawText(L"\u00BB", rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        canvas.SelectFont(previous);
    }
}

void CommandToolbar::OnPaint(wxPaintEvent&)
{
    QV::PaintClient(*this, [this](QV::CRender& render) { Paint(render); });
}

void CommandToolbar::SetHot(std::optional<std::size_t> hot)
{
    // Motion events come in a stream; stopping here spares a repaint and a new tip while the
    // pointer stays on one button.
    if (hot == m_hot)
        return;
    m_hot = hot;
    // Tips show only with the "ToolTips" setting on, as the thumbnails' do.
    const bool tips = g_Application.Settings().ToolTips;
    const std::wstring tip = hot && tips ? ::GetToolTipText(m_buttons[*hot].id) : std::wstring();
    if (tip.empty())
        UnsetToolTip();
    else
        SetToolTip(wxString(tip));
    Refresh();
}

// The capture keeps motion coming while the pointer is outside, so a held button rises when the
// pointer leaves it and sinks again when it returns.
void CommandToolbar::OnMotion(wxMouseEvent& event)
{
    const std::optional<Hit> hit = HitTest(event.GetPosition());
    if (m_pressed) {
        const bool inside = hit && hit->index == *m_pressed;
        if (inside != m_pressedInside) {
            m_pressedInside = inside;
            Refresh();
        }
    }
    SetHot(hit && m_states[hit->index].enabled ? std::optional<std::size_t>(hit->index) : std::nullopt);
}

// The press itself is kept, because the pointer may come back before the button is released.
void CommandToolbar::OnLeave(wxMouseEvent&)
{
    SetHot(std::nullopt);
    if (m_pressed && m_pressedInside) {
        m_pressedInside = false;
        Refresh();
    }
}

void CommandToolbar::OnLeftDown(wxMouseEvent& event)
{
    // The chevron comes first: it is not an item, so HitTest knows nothing of it.
    if (const std::optional<wxRect> chevron = GetChevronRect(); chevron && chevron->Contains(event.GetPosition())) {
        ShowChevronMenu();
        return;
    }
    const std::optional<Hit> hit = HitTest(event.GetPosition());
    if (!hit || !m_states[hit->index].enabled)
        return;
    const ToolbarButton& button = m_buttons[hit->index];
    if (hit->arrow || button.dropDown == CommandTableRow::DropDown::Whole) {
        // The menu opens at once and runs its own loop: the button shows
        // pressed while it is up.
        m_pressed = hit->index;
        m_pressedInside = true;
        Refresh();
        // Refresh only queues a repaint; Update paints now, before the handler's menu takes over.
        Update();
        const std::size_t index = hit->index;
        SendCommand(index, wxEVT_TOOL_DROPDOWN);
        // The pointer has moved on while the menu was up: the next motion
        // finds the hot button again.
        m_pressed.reset();
        // Only the toolbar's own press state is touched after the event, because the handler may
        // have replaced the buttons and left the reference above dangling.
        m_pressedInside = false;
        SetHot(std::nullopt);
        Refresh();
        return;
    }
    m_pressed = hit->index;
    m_pressedInside = true;
    // The capture brings the release to this window even when it happens outside. The test keeps
    // captures and releases paired.
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

// A click counts only if the release lands on the button that was pressed and that button is still
// enabled, so moving off it cancels.
void CommandToolbar::OnLeftUp(wxMouseEvent& event)
{
    if (!m_pressed)
        return;
    const std::size_t pressed = *m_pressed;
    m_pressed.reset();
    m_pressedInside = false;
    // The press is cleared and the capture released before the command goes out, since its handler
    // may open a window that needs the mouse.
    if (HasCapture())
        ReleaseMouse();
    Refresh();
    const std::optional<Hit> hit = HitTest(event.GetPosition());
    if (hit && hit->index == pressed && m_states[pressed].enabled)
        SendCommand(pressed, wxEVT_TOOL);
}

// The capture is already gone, so there is nothing to release; the press is dropped without
// sending a command. wxWidgets expects a window that captures the mouse to handle this event.
void CommandToolbar::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_pressed.reset();
    m_pressedInside = false;
    Refresh();
}

void CommandToolbar::SendCommand(std::size_t index, wxEventType type)
{
    // The handler may change the buttons: nothing of them is used after it.
    wxCommandEvent event(type, QV::MenuIdOfCommand(m_buttons[index].id));
    // Marks the event as the toolbar's own, which is how OnTool tells it from one sent by a box.
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

// Sees tool events from this toolbar and those climbing up from its boxes. A direct click on a
// whole drop-down button never comes this way, as OnLeftDown sends the drop-down event at once;
// its command arrives from the chevron menu.
void CommandToolbar::OnTool(wxCommandEvent& event)
{
    const UINT id = QV::CommandOfMenuId(event.GetId()) & 0xFFFF;
    const auto whole = std::find_if(m_buttons.begin(), m_buttons.end(), [id](const ToolbarButton& button) {
        return button.id == id && button.dropDown == CommandTableRow::DropDown::Whole;
    });
    if (event.GetEventObject() != this || whole == m_buttons.end()) {
        // Without Skip the event would end here and ordinary clicks would never reach the parents.
        event.Skip();
        return;
    }
    // The whole button is the arrow: the same notification goes up.
    wxCommandEvent dropDown(wxEVT_TOOL_DROPDOWN, event.GetId());
    dropDown.SetEventObject(this);
    ProcessWindowEvent(dropDown);
}

// Updates all buttons with the command, since a toolbar may hold it more than once. A command it
// does not carry changes nothing.
void CommandToolbar::SetCommandState(UINT id, bool enabled, bool checked)
{
    // A command that cannot be checked is stored as unchecked whatever the caller passes.
    checked = checked && IsCheckableCommand(id);
    bool changed = false;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].IsSeparator() || m_buttons[i].id != id)
            continue;
        if (m_states[i].enabled != enabled || m_states[i].checked != checked)
            changed = true;
        m_states[i] = ButtonState{enabled, checked};
        if (!enabled && m_hot == i)
            m_hot.reset();
    }
    // Repeating the same states costs no repaint.
    if (changed)
        Refresh();
}
