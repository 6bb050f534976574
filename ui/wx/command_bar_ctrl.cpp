/*
 * Draws a row of menu titles and opens a title's menu below it on a click, on Alt with the marked
 * letter, or from a keyboard mode that Alt alone switches. These ways meet in OpenMenu, which
 * tracks one menu at a time and goes round again while Left or Right has asked for a neighbour.
 * The hot, pressed and switch-to indexes tie the event handlers, that loop and the painter
 * together. A tracked menu gets a style that is on the screen just for that time, and its command
 * is queued to the parent, so it is handled after the tracking.
 */
#include "ui/wx/command_bar_ctrl.h"

#include <gtk/gtk.h>

#include <cwctype>

#include <wx/imaglist.h>

#include <fmt/format.h>

#include "base/color_helpers.h"
#include "base/wx/command_image_list.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "imaging/wx/menu_draw.h"
#include "imaging/wx/window_paint.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/track_popup_menu.h"

namespace {

// Space beside a button's title.
constexpr int kButtonPadding = 8;

// A COLORREF keeps red in its lowest byte while CSS writes red first, so 0x00102030 becomes
// "#302010".
std::string CssColour(COLORREF colour)
{
    return fmt::format("#{:02x}{:02x}{:02x}", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The flat style on the screen for as long as it lives.
class FlatMenuStyleScope {
public:
    FlatMenuStyleScope()
    {
        GdkScreen* screen = gdk_screen_get_default();
        if (screen == nullptr)
            return;
        m_provider = gtk_css_provider_new();
        const std::string css = QuorvandaleCommandBarCtrl::FlatMenuStyle();
        gtk_css_provider_load_from_data(m_provider, css.c_str(), -1, nullptr);
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(m_provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        // Set last, so that the destructor takes the provider off a screen just when it was added
        // to one.
        m_screen = screen;
    }
    ~FlatMenuStyleScope()
    {
        if (m_screen != nullptr)
            gtk_style_context_remove_provider_for_screen(m_screen, GTK_STYLE_PROVIDER(m_provider));
        // Gives up the reference that gtk_css_provider_new returned; the screen's own reference
        // went with the removal above.
        if (m_provider != nullptr)
            g_object_unref(m_provider);
    }
    // A copy would remove and release the same provider a second time.
    FlatMenuStyleScope(const FlatMenuStyleScope&) = delete;
    FlatMenuStyleScope& operator=(const FlatMenuStyleScope&) = delete;

private:
    GdkScreen* m_screen = nullptr;
    GtkCssProvider* m_provider = nullptr;
};

} // namespace

QuorvandaleCommandBarCtrl::QuorvandaleCommandBarCtrl(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE)
{
    // The toolkit leaves the background alone; Paint fills the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(-1, kButtonHeight));
    Bind(wxEVT_PAINT, &QuorvandaleCommandBarCtrl::OnPaint, this);
    Bind(wxEVT_MOTION, &QuorvandaleCommandBarCtrl::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &QuorvandaleCommandBarCtrl::OnMouseLeave, this);
    Bind(wxEVT_LEFT_DOWN, &QuorvandaleCommandBarCtrl::OnLeftDown, this);
    // Alt+letter reaches the window before any child that has the focus.
    m_keyWindow = wxGetTopLevelParent(this);
    if (m_keyWindow != nullptr) {
        m_keyWindow->Bind(wxEVT_CHAR_HOOK, &QuorvandaleCommandBarCtrl::OnCharHook, this);
        // Alt alone is seen only as a press and a release of the key, which
        // the toolkit's events do not carry to the window. The top-level
        // window's "event" signal sees every key before its focused child
        // (the toolkit's own key-press handler there ends the emission).
        if (GtkWidget* window = m_keyWindow->GetHandle())
            g_signal_connect(window, "event", G_CALLBACK(OnWindowKeyEvent), this);
    }
    Bind(wxEVT_KILL_FOCUS, &QuorvandaleCommandBarCtrl::OnKillFocus, this);
}

QuorvandaleCommandBarCtrl::~QuorvandaleCommandBarCtrl()
{
    // These handlers sit on another window and carry this object's address. Left connected, they
    // would call into a destroyed bar at the next key.
    if (m_keyWindow != nullptr) {
        m_keyWindow->Unbind(wxEVT_CHAR_HOOK, &QuorvandaleCommandBarCtrl::OnCharHook, this);
        if (GtkWidget* window = m_keyWindow->GetHandle())
            g_signal_handlers_disconnect_by_data(window, this);
    }
}

int QuorvandaleCommandBarCtrl::OnWindowKeyEvent(void*, void* event, void* bar)
{
    // The "event" signal brings events of many kinds. Each GDK event structure begins with its
    // type, so the type can be read here before the event is known to be a key.
    const auto* key = static_cast<const GdkEventKey*>(event);
    if (key->type == GDK_KEY_PRESS || key->type == GDK_KEY_RELEASE)
        static_cast<QuorvandaleCommandBarCtrl*>(bar)->OnWindowKey(key->keyval, key->type == GDK_KEY_PRESS);
    // FALSE lets the event go on to the window's other handlers; the bar just watches.
    return FALSE;
}

void QuorvandaleCommandBarCtrl::OnWindowKey(unsigned keyval, bool pressed)
{
    const bool alt = keyval == GDK_KEY_Alt_L || keyval == GDK_KEY_Alt_R;
    if (pressed) {
        // Held down, Alt repeats; any other key makes it a modifier.
        m_altAlone = alt;
        return;
    }
    // With Alt down, F down, F up, Alt up, the press of F has cleared the flag, so the last
    // release does nothing.
    if (!alt || !m_altAlone)
        return;
    m_altAlone = false;
    if (!IsShownOnScreen() || m_menuActive)
        return;
    // After the release has reached the window, which must not see it as
    // the bar's.
    CallAfter([this] {
        // The mode is tested when the deferred call runs, since it may have changed after the
        // release.
        if (m_keyboardMode)
            LeaveKeyboardMode();
        else
            EnterKeyboardMode();
    });
}

void QuorvandaleCommandBarCtrl::EnterKeyboardMode()
{
    if (GetButtonCount() == 0 || m_keyboardMode)
        return;
    m_keyboardMode = true;
    // Must be read before SetFocus below, which makes the bar itself the focused window.
    m_focusBefore = wxWindow::FindFocus();
    m_hot = 0;
    SetFocus();
    Refresh();
}

void QuorvandaleCommandBarCtrl::LeaveKeyboardMode()
{
    if (!m_keyboardMode)
        return;
    // Cleared before the focus moves: giving the focus back makes the bar lose it, and OnKillFocus
    // would otherwise take that for a click elsewhere and call this again.
    m_keyboardMode = false;
    m_hot = -1;
    Refresh();
    // The weak reference is null if that window has been destroyed in the meantime, and the focus
    // then stays where it is.
    if (wxWindow* before = m_focusBefore.get(); before != nullptr && before != this)
        before->SetFocus();
    m_focusBefore = nullptr;
}

void QuorvandaleCommandBarCtrl::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    // A click elsewhere ends keyboard mode; the open menu's grab does not.
    if (m_keyboardMode && !m_menuActive) {
        // Forgotten first, so that LeaveKeyboardMode does not pull the focus back from the window
        // that has just received it.
        m_focusBefore = nullptr;
        LeaveKeyboardMode();
    }
}

bool QuorvandaleCommandBarCtrl::OnKeyboardModeKey(int keyCode)
{
    switch (keyCode) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        m_hot = NeighbourButton(m_hot, keyCode == WXK_LEFT || keyCode == WXK_NUMPAD_LEFT ? -1 : 1);
        Refresh();
        return true;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
    case WXK_UP:
    case WXK_NUMPAD_UP:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
        // Returns once the menu has closed, and by then OpenMenu has ended keyboard mode.
        OpenMenu(m_hot);
        return true;
    case WXK_ESCAPE: LeaveKeyboardMode(); return true;
    case WXK_ALT: return false;  // its release decides
    default: break;
    }
    // A letter or digit that no title marks falls through and ends the mode like other keys.
    const bool letter = (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9');
    if (letter && OpenMenuByMnemonic(static_cast<wchar_t>(keyCode)))
        return true;
    // Any other key ends keyboard mode and goes where it would have gone.
    LeaveKeyboardMode();
    return false;
}

void QuorvandaleCommandBarCtrl::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Alt is masked out, so in keyboard mode both F and Alt+F open the menu marked F; with Ctrl or
    // Shift held the key passes the bar by.
    if (m_keyboardMode && (event.GetModifiers() & ~wxMOD_ALT) == 0 && OnKeyboardModeKey(key))
        return;
    const bool letter = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    if (event.GetModifiers() == wxMOD_ALT && letter && IsShownOnScreen() && !m_menuActive &&
        OpenMenuByMnemonic(static_cast<wchar_t>(key)))
        return;
    // Without Skip the key would stop here and not reach the focused child.
    event.Skip();
}

bool QuorvandaleCommandBarCtrl::OpenMenuByMnemonic(wchar_t letter)
{
    const wchar_t wanted = static_cast<wchar_t>(std::towupper(letter));
    for (int i = 0; i < GetButtonCount(); ++i) {
        const std::wstring& title = m_buttons[static_cast<std::size_t>(i)].title;
        const std::size_t mark = title.find(L'&');
        // A "&" at the very end of a title has no letter after it and marks nothing. Where two
        // titles mark the same letter, the one further left wins.
        if (mark != std::wstring::npos && mark + 1 < title.size() &&
            static_cast<wchar_t>(std::towupper(title[mark + 1])) == wanted) {
            OpenMenu(i);
            return true;
        }
    }
    return false;
}

int QuorvandaleCommandBarCtrl::NeighbourButton(int index, int step) const
{
    const int count = GetButtonCount();
    if (count == 0)
        return -1;
    // In C++ the remainder of a negative number is negative, hence the added count. Of four
    // buttons, Left from 0 gives -1, then 3; Right from 3 gives 0.
    return ((index + step) % count + count) % count;
}

void QuorvandaleCommandBarCtrl::SwitchToMenu(int index)
{
    // Stored before the cancel, because closing the menu ends the tracking and OpenMenu then reads
    // this index to choose its next round.
    m_switchTo = index;
    if (index >= 0 && static_cast<std::size_t>(index) < m_buttons.size() && m_pressed >= 0)
        gtk_menu_shell_cancel(GTK_MENU_SHELL(m_buttons[static_cast<std::size_t>(m_pressed)].menu->m_menu));
}

// Runs for keys pressed in the open menu. FALSE leaves the key to GTK; TRUE stops GTK from also
// acting on a Left or Right that has moved to another title.
int QuorvandaleCommandBarCtrl::OnMenuKey(void* menu, void* event, void* bar)
{
    auto* self = static_cast<QuorvandaleCommandBarCtrl*>(bar);
    const guint key = static_cast<GdkEventKey*>(event)->keyval;
    const bool left = key == GDK_KEY_Left || key == GDK_KEY_KP_Left;
    const bool right = key == GDK_KEY_Right || key == GDK_KEY_KP_Right;
    if (!left && !right)
        return FALSE;
    // Right on an item with a submenu opens the submenu, as GTK does.
    GtkWidget* selected = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu));
    if (right && selected != nullptr && gtk_menu_item_get_submenu(GTK_MENU_ITEM(selected)) != nullptr)
        return FALSE;
    self->SwitchToMenu(self->NeighbourButton(self->m_pressed, left ? -1 : 1));
    return TRUE;
}

void QuorvandaleCommandBarCtrl::AddMenu(const std::wstring& title, wxMenu* menu)
{
    Button button;
    button.title = title;
    button.menu.reset(menu);
    // Measured once here; rectangles, hit tests and the best size are all summed from these
    // widths. A title 40 pixels wide makes a button of 56.
    button.width = GetTextExtent(wxString(title)).x + 2 * kButtonPadding;
    m_buttons.push_back(std::move(button));
    // The toolkit caches the best size, so without this the layout would go on using the width
    // from before this button.
    InvalidateBestSize();
    Refresh();
}

RECT QuorvandaleCommandBarCtrl::GetButtonRect(int index) const
{
    // Buttons lie side by side from 0: with widths 56 and 70 the second one spans 56 to 126.
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_buttons[static_cast<std::size_t>(i)].width;
    return RECT{left, 0, left + m_buttons.at(static_cast<std::size_t>(index)).width, kButtonHeight};
}

wxSize QuorvandaleCommandBarCtrl::DoGetBestSize() const
{
    int width = 0;
    for (const Button& button : m_buttons)
        width += button.width;
    return wxSize(width, kButtonHeight);
}

void QuorvandaleCommandBarCtrl::UpdateCommandImages()
{
    m_imageCommands.clear();
    // The map runs in ascending order of command, so a later, larger id overwrites a smaller one
    // with the same picture.
    for (const auto& [command, image] : commandImages) {
        if (image < 0)
            continue;
        // Grows just far enough for this index and fills the gap with zeros: picture 5 in an empty
        // vector makes six entries.
        if (m_imageCommands.size() <= static_cast<std::size_t>(image))
            m_imageCommands.resize(static_cast<std::size_t>(image) + 1, 0);
        m_imageCommands[static_cast<std::size_t>(image)] = static_cast<WORD>(command);
    }
    for (Button& button : m_buttons)
        ApplyImages(*button.menu);
}

wxBitmap QuorvandaleCommandBarCtrl::CommandPicture(UINT command) const
{
    const auto image = commandImages.find(command);
    if (image == commandImages.end() || image->second < 0)
        return wxBitmap();
    wxImageList* pictures = QV::GetCommandImageList();
    // An index beyond the loaded pictures gives the null bitmap, just as a command without an
    // entry does.
    if (pictures == nullptr || image->second >= pictures->GetImageCount())
        return wxBitmap();
    return pictures->GetBitmap(image->second);
}

void QuorvandaleCommandBarCtrl::ApplyImages(wxMenu& menu)
{
    // GTK makes an item with a picture only when the item is added: items are
    // taken out and put back with their pictures. A check item of GTK 3 has
    // no place for a picture: it shows its check alone.
    for (std::size_t position = 0; position < menu.GetMenuItemCount(); ++position) {
        wxMenuItem* item = menu.FindItemByPosition(position);
        if (wxMenu* sub = item->GetSubMenu()) {
            ApplyImages(*sub);
            continue;
        }
        if (item->IsSeparator() || item->IsCheckable())
            continue;
        // Item ids are not the keys of commandImages; they are turned back into commands first.
        const wxBitmap picture = CommandPicture(QV::CommandOfMenuId(item->GetId()));
        if (!picture.IsOk())
            continue;
        // Remove detaches the item without deleting it, and Insert hands it back to the menu. As
        // it returns to the same position, the count and the loop's position stay valid.
        menu.Remove(item);
        item->SetBitmap(picture);
        menu.Insert(position, item);
    }
}

std::string QuorvandaleCommandBarCtrl::FlatMenuStyle()
{
    using QV::RenderColors;
    // Colours are read at each call, so the next menu tracked follows a change of the program's
    // colours.
    const COLORREF fill = RenderColors.WindowShade;
    const COLORREF border = QV::ContrastColor(fill, 32);
    // The items in the colours of the program's own menu painter.
    return fmt::format("menu, .menu {{ border: {}px solid {}; border-radius: 0; box-shadow: none; "
                       "background-color: {}; }}\n"
                       "window.popup {{ border-radius: 0; box-shadow: none; background-color: {}; }}\n"
                       "menu menuitem, menu menuitem label, menu menuitem arrow {{ color: {}; }}\n"
                       "menu menuitem:hover {{ background-color: {}; box-shadow: inset 0 0 0 1px {}; }}\n"
                       "menu menuitem:hover label, menu menuitem:hover arrow {{ color: {}; }}\n"
                       "menu menuitem:disabled label {{ color: {}; }}\n"
                       "menu separator {{ background-color: {}; min-height: 2px; }}\n",
                       kFlatFrameWidth, CssColour(border), CssColour(fill), CssColour(border),
                       CssColour(RenderColors.WindowText), CssColour(RenderColors.Highlight),
                       CssColour(RenderColors.HighlightFrameBrush.Color), CssColour(RenderColors.HighlightText),
                       CssColour(QV::ContrastColor(fill, 100)), CssColour(QV::ContrastColor(fill, 64)));
}

int QuorvandaleCommandBarCtrl::DoTrackPopupMenu(wxMenu& menu, UINT flags, int x, int y)
{
    if (onMenuOpening)
        onMenuOpening(menu);
    int id = 0;
    {
        FlatMenuStyleScope flat;
        // While this is set, the loss of focus does not end keyboard mode, and neither Alt alone
        // nor Alt+letter starts anything on the bar.
        m_menuActive = true;
        id = popupLoop ? popupLoop(menu, POINT{x, y}) : QV::TrackPopupMenuAt(menu, POINT{x, y}, *this);
        m_menuActive = false;
    }
    // Draws what is due for repainting at once, without waiting for the event loop.
    Update();
    if (wxWindow* top = wxGetTopLevelParent(this))
        top->Update();
    // The caller acts on the id itself here, so nothing is queued and the command does not run
    // twice.
    if ((flags & TPM_RETURNCMD) != 0)
        return id;
    if (id != 0 && GetParent() != nullptr) {
        auto* command = new wxCommandEvent(wxEVT_MENU, id);
        command->SetEventObject(this);
        // QueueEvent takes ownership of the event. The parent handles it from its event loop,
        // after OpenMenu has reset the bar's state.
        GetParent()->GetEventHandler()->QueueEvent(command);
    }
    return id != 0 ? 1 : 0;
}

int QuorvandaleCommandBarCtrl::HitTest(const wxPoint& point) const
{
    if (point.y < 0 || point.y >= kButtonHeight)
        return -1;
    for (int i = 0; i < GetButtonCount(); ++i) {
        const RECT rect = GetButtonRect(i);
        // The right edge belongs to the next button, so a point on a shared edge hits one button,
        // not two.
        if (point.x >= rect.left && point.x < rect.right)
            return i;
    }
    return -1;
}

void QuorvandaleCommandBarCtrl::OpenMenu(int index)
{
    // One round per menu. If Right is pressed in menu 0, SwitchToMenu stores 1 and cancels the
    // menu, tracking returns, and the loop opens menu 1. A menu closed in another way leaves -1
    // and ends the loop.
    for (int next = index; next != -1;) {
        const RECT rect = GetButtonRect(next);
        m_pressed = next;
        m_hot = next;
        // Cleared before tracking, so that the value read afterwards is a request made during this
        // round.
        m_switchTo = -1;
        Refresh();
        // Paints the pressed title now, before the menu's own loop takes over.
        Update();
        wxMenu& menu = *m_buttons[static_cast<std::size_t>(next)].menu;
        const wxPoint corner = ClientToScreen(wxPoint(rect.left, rect.bottom));
        const gulong handler = g_signal_connect(menu.m_menu, "key-press-event", G_CALLBACK(OnMenuKey), this);
        DoTrackPopupMenu(menu, 0, corner.x, corner.y);
        // Connected for this round alone; otherwise a menu opened again would run OnMenuKey more
        // than once for a key, and each run would ask for a switch.
        g_signal_handler_disconnect(menu.m_menu, handler);
        next = m_switchTo;
        m_switchTo = -1;
    }
    // The order below matters: leaving keyboard mode sets the hot index to -1, so the title under
    // the pointer is looked up after it.
    m_pressed = -1;
    // A menu opened from keyboard mode ends it, whether a command was chosen or not.
    LeaveKeyboardMode();
    // The pointer's moves and leaving went to the menu while it was open:
    // the title under the pointer now, if any, is the hot one.
    m_hot = HitTest(ScreenToClient(wxGetMousePosition()));
    Refresh();
}

void QuorvandaleCommandBarCtrl::Paint(QV::CRender& render)
{
    using QV::RenderColors;
    // Covers the client area first, including the part to the right of the last title.
    render.Fill(nullptr, RenderColors.Background);
    for (int i = 0; i < GetButtonCount(); ++i) {
        QV::ToolbarCustomDraw draw;
        draw.rc = GetButtonRect(i);
        // Hot and pressed are judged separately, so the title of an open menu carries both states.
        draw.itemState = i == m_hot ? CDIS_HOT : 0;
        draw.text = m_buttons[static_cast<std::size_t>(i)].title;
        draw.state = TBSTATE_ENABLED | (i == m_pressed ? TBSTATE_PRESSED : 0);
        QV::DrawToolbarButton(draw, render, nullptr, SIZE{16, 16}, false);
    }
}

void QuorvandaleCommandBarCtrl::OnPaint(wxPaintEvent&)
{
    QV::PaintClient(*this, [this](QV::CRender& render) { Paint(render); });
}

void QuorvandaleCommandBarCtrl::OnMouseMove(wxMouseEvent& event)
{
    const int hot = HitTest(event.GetPosition());
    // Repaints just when the pointer has crossed to another title, not at every move.
    if (hot != m_hot) {
        m_hot = hot;
        Refresh();
    }
}

void QuorvandaleCommandBarCtrl::OnMouseLeave(wxMouseEvent&)
{
    // In keyboard mode the hot title is the keyboard's place in the bar, so the pointer's leaving
    // must not clear it.
    if (m_hot != -1 && !m_keyboardMode) {
        m_hot = -1;
        Refresh();
    }
}

void QuorvandaleCommandBarCtrl::OnLeftDown(wxMouseEvent& event)
{
    // A click beside the titles gives -1 and opens nothing.
    const int index = HitTest(event.GetPosition());
    if (index != -1)
        OpenMenu(index);
}
