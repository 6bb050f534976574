/*
 * Captures a key combination and draws it as text. OnKeyDown hands each press to TakeKey, which
 * translates the key with VirtualKeyFromWx, applies the rules from SetRules and stores the result
 * through SetHotKey, which asks for a repaint. OnPaint then shows what GetHotKeyText makes of the
 * stored value. The field sends no event of its own when the value changes; its owner reads
 * GetHotKey().
 */
#include "ui/wx/controls/hot_key_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "ui/accelerator_table.h"
#include "ui/dialogs/accelerator_list.h"
#include "ui/virtual_keys.h"

namespace QV {
namespace {

struct KeyCode {
    int wx;
    WORD vk;
};

// Searched from the top, and the first match wins. Several wx codes can give one virtual key, so
// the table can't be used to go back from a virtual key to a wx code.
constexpr KeyCode kKeyCodes[] = {
    {WXK_BACK, VK_BACK},
    {WXK_TAB, VK_TAB},
    {WXK_RETURN, VK_RETURN},
    {WXK_ESCAPE, VK_ESCAPE},
    {WXK_SPACE, VK_SPACE},
    {WXK_DELETE, VK_DELETE},
    {WXK_INSERT, VK_INSERT},
    {WXK_PAUSE, VK_PAUSE},
    {WXK_CAPITAL, VK_CAPITAL},
    {WXK_PAGEUP, VK_PRIOR},
    {WXK_PAGEDOWN, VK_NEXT},
    {WXK_END, VK_END},
    {WXK_HOME, VK_HOME},
    {WXK_LEFT, VK_LEFT},
    {WXK_UP, VK_UP},
    {WXK_RIGHT, VK_RIGHT},
    {WXK_DOWN, VK_DOWN},
    {WXK_PRINT, VK_SNAPSHOT},
    {WXK_SNAPSHOT, VK_SNAPSHOT},
    {WXK_MENU, VK_APPS},
    {WXK_WINDOWS_MENU, VK_APPS},
    {WXK_NUMLOCK, VK_NUMLOCK},
    {WXK_SCROLL, VK_SCROLL},
    {WXK_CLEAR, VK_CLEAR},
    {WXK_MULTIPLY, VK_MULTIPLY},
    {WXK_ADD, VK_ADD},
    {WXK_SUBTRACT, VK_SUBTRACT},
    {WXK_DECIMAL, VK_DECIMAL},
    {WXK_DIVIDE, VK_DIVIDE},
    {WXK_NUMPAD_MULTIPLY, VK_MULTIPLY},
    {WXK_NUMPAD_ADD, VK_ADD},
    {WXK_NUMPAD_SUBTRACT, VK_SUBTRACT},
    {WXK_NUMPAD_DECIMAL, VK_DECIMAL},
    {WXK_NUMPAD_DIVIDE, VK_DIVIDE},
    {WXK_NUMPAD_ENTER, VK_RETURN},
    {WXK_NUMPAD_SPACE, VK_SPACE},
    {WXK_NUMPAD_TAB, VK_TAB},
    // The keypad's keys with Num Lock off are the editing keys.
    {WXK_NUMPAD_HOME, VK_HOME},
    {WXK_NUMPAD_LEFT, VK_LEFT},
    {WXK_NUMPAD_UP, VK_UP},
    {WXK_NUMPAD_RIGHT, VK_RIGHT},
    {WXK_NUMPAD_DOWN, VK_DOWN},
    {WXK_NUMPAD_PAGEUP, VK_PRIOR},
    {WXK_NUMPAD_PAGEDOWN, VK_NEXT},
    {WXK_NUMPAD_END, VK_END},
    {WXK_NUMPAD_BEGIN, VK_CLEAR},
    {WXK_NUMPAD_INSERT, VK_INSERT},
    {WXK_NUMPAD_DELETE, VK_DELETE},
    {';', VK_OEM_1},
    {'=', VK_OEM_PLUS},
    {',', VK_OEM_COMMA},
    {'-', VK_OEM_MINUS},
    {'.', VK_OEM_PERIOD},
    {'/', VK_OEM_2},
    {'`', VK_OEM_3},
    {'[', VK_OEM_4},
    {'\\', VK_OEM_5},
    {']', VK_OEM_6},
    {'\'', VK_OEM_7},
    // The shifted characters of the same keys: the toolkit names some keys by
    // the character they type, which can be the shifted one ('+' has a key of
    // its own on many layouts); the stored code names the key.
    {'+', VK_OEM_PLUS},
    {'_', VK_OEM_MINUS},
    {':', VK_OEM_1},
    {'<', VK_OEM_COMMA},
    {'>', VK_OEM_PERIOD},
    {'?', VK_OEM_2},
    {'~', VK_OEM_3},
    {'{', VK_OEM_4},
    {'|', VK_OEM_5},
    {'}', VK_OEM_6},
    {'"', VK_OEM_7},
};

constexpr int kPadding = 4;

// The HKCOMB_* bit of a set of HOTKEYF_* modifiers (Shift, Ctrl, Alt only).
WORD CombinationBit(BYTE modifiers)
{
    const bool shift = modifiers & HOTKEYF_SHIFT, control = modifiers & HOTKEYF_CONTROL, alt = modifiers & HOTKEYF_ALT;
    // Tested from the largest set down, as each test asks only for at least its own modifiers:
    // with the Alt test first, Ctrl+Alt would come out as HKCOMB_A.
    if (shift && control && alt)
        return CHotKeyCtrl::HKCOMB_SCA;
    if (control && alt)
        return CHotKeyCtrl::HKCOMB_CA;
    if (shift && alt)
        return CHotKeyCtrl::HKCOMB_SA;
    if (shift && control)
        return CHotKeyCtrl::HKCOMB_SC;
    if (alt)
        return CHotKeyCtrl::HKCOMB_A;
    if (control)
        return CHotKeyCtrl::HKCOMB_C;
    if (shift)
        return CHotKeyCtrl::HKCOMB_S;
    return CHotKeyCtrl::HKCOMB_NONE;
}

} // namespace

WORD VirtualKeyFromWx(int keyCode)
{
    if ((keyCode >= '0' && keyCode <= '9') || (keyCode >= 'A' && keyCode <= 'Z'))
        return static_cast<WORD>(keyCode);
    // Folded to upper case, since the raw codes mean other keys: 'a' is 0x61, which is VK_NUMPAD1.
    if (keyCode >= 'a' && keyCode <= 'z')
        return static_cast<WORD>(keyCode - 'a' + 'A');
    // Both ranges run in step, so F3 gives VK_F1 + 2.
    if (keyCode >= WXK_F1 && keyCode <= WXK_F24)
        return static_cast<WORD>(VK_F1 + (keyCode - WXK_F1));
    if (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9)
        return static_cast<WORD>(VK_NUMPAD0 + (keyCode - WXK_NUMPAD0));
    if (keyCode >= WXK_NUMPAD_F1 && keyCode <= WXK_NUMPAD_F4)
        return static_cast<WORD>(VK_F1 + (keyCode - WXK_NUMPAD_F1));
    for (const KeyCode& code : kKeyCodes)
        if (code.wx == keyCode)
            return code.vk;
    return 0;
}

// wxWANTS_CHARS brings Tab and Enter to OnKeyDown, where dialog navigation could otherwise take
// them; so OnKeyDown has to move the focus on Tab itself.
CHotKeyCtrl::CHotKeyCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE | wxWANTS_CHARS)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_KEY_DOWN, &CHotKeyCtrl::OnKeyDown, this);
    Bind(wxEVT_PAINT, &CHotKeyCtrl::OnPaint, this);
    Bind(wxEVT_SET_FOCUS, &CHotKeyCtrl::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CHotKeyCtrl::OnFocus, this);
    // A click gives the field the keyboard, as it does a text field.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        SetFocus();
        event.Skip();
    });
}

void CHotKeyCtrl::SetRules(WORD invalidCombinations, WORD replacementModifiers)
{
    // Applies to keys pressed from now on; the present value and later SetHotKey calls are not
    // checked against it.
    m_invalidCombinations = invalidCombinations;
    m_replacementModifiers = static_cast<BYTE>(replacementModifiers);
}

void CHotKeyCtrl::SetHotKey(WORD hotKey)
{
    m_hotKey = hotKey;
    Refresh();
}

wxString CHotKeyCtrl::GetHotKeyText() const
{
    // Only the low byte counts: modifiers with no key, such as 0x0200, also read as None.
    if ((m_hotKey & 0xFF) == 0)
        return "None";
    BYTE flags = 0;
    WORD key = 0;
    AccelFromHotKey(m_hotKey, flags, key);
    return FormatAcceleratorKey(flags, key);
}

bool CHotKeyCtrl::TakeKey(int keyCode, int modifiers)
{
    const bool plain = (modifiers & (wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT)) == 0;
    // Only the bare keys are left to the dialog; Ctrl+Tab, say, goes on to be stored.
    if (plain && (keyCode == WXK_TAB || keyCode == WXK_ESCAPE))
        return false;
    // Taken without touching the value, so holding Ctrl on the way to Ctrl+S doesn't wipe what is
    // shown.
    if (keyCode == WXK_SHIFT || keyCode == WXK_CONTROL || keyCode == WXK_ALT || keyCode == WXK_RAW_CONTROL)
        return true;
    if (plain && keyCode == WXK_BACK) {
        SetHotKey(0);
        return true;
    }
    const WORD key = VirtualKeyFromWx(keyCode);
    // The code has to fit the low byte of the hot key, and 0 means there is no code.
    if (key == 0 || key > 0xFF)
        return false;
    BYTE hotKeyModifiers = 0;
    if (modifiers & wxMOD_ALT)
        hotKeyModifiers |= HOTKEYF_ALT;
    if (modifiers & wxMOD_CONTROL)
        hotKeyModifiers |= HOTKEYF_CONTROL;
    if (modifiers & wxMOD_SHIFT)
        hotKeyModifiers |= HOTKEYF_SHIFT;
    // A refused combination is replaced whole, not trimmed. With rules (0xF7, 0), Ctrl+S has bit
    // 0x04, which is in 0xF7, so it becomes plain S; Alt+S has 0x08, which is not, and stays.
    if (m_invalidCombinations & CombinationBit(hotKeyModifiers))
        hotKeyModifiers = m_replacementModifiers;
    // Ctrl+Shift+S gives modifiers 3 and key 0x53, stored as 0x0353.
    SetHotKey(static_cast<WORD>(hotKeyModifiers << 8 | key));
    return true;
}

void CHotKeyCtrl::OnKeyDown(wxKeyEvent& event)
{
    // A key the field took is not skipped, so its handling ends here.
    if (TakeKey(event.GetKeyCode(), event.GetModifiers()))
        return;
    if (event.GetKeyCode() == WXK_TAB && !event.HasAnyModifiers()) {
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    event.Skip();
}

void CHotKeyCtrl::OnFocus(wxFocusEvent& event)
{
    // The border colour and the caret both depend on the focus.
    Refresh();
    event.Skip();
}

void CHotKeyCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRect rect(GetClientSize());
    dc.SetBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    dc.SetPen(wxSystemSettings::GetColour(HasFocus() ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNSHADOW));
    dc.DrawRectangle(rect);
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const wxString text = GetHotKeyText();
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, kPadding, (rect.GetHeight() - extent.GetHeight()) / 2);
    if (HasFocus()) {
        // The caret is a plain line just past the text, drawn with the same pen as the focused
        // border.
        const int caret = kPadding + extent.GetWidth() + 1;
        dc.DrawLine(caret, kPadding, caret, rect.GetHeight() - kPadding);
    }
}

wxSize CHotKeyCtrl::DoGetBestSize() const
{
    // Measured on a long combination, so that shorter ones fit without the field changing size.
    const wxSize text = GetTextExtent("Alt+Ctrl+Shift+Page Down");
    return {text.GetWidth() + 2 * kPadding, text.GetHeight() + 2 * kPadding};
}

} // namespace QV
