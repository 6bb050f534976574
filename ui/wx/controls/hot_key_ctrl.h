// A field that captures one key combination (modifiers and key) as the user
// presses it, and shows it as "Ctrl+Shift+S". Its value is a hot key: the
// virtual-key code in the low byte, HOTKEYF_* modifiers in the high byte.
// Used by the shortcut edit dialog and the screen-capture dialog.
#pragma once

#include <wx/control.h>

#include "platform/win_types.h"

class wxKeyEvent;
class wxPaintEvent;
class wxFocusEvent;

namespace QV {

// The virtual-key code of a wx key code (as key-down events give it, letters
// upper-case); 0 for a key that has none (a modifier alone, say).
WORD VirtualKeyFromWx(int keyCode);

class CHotKeyCtrl : public wxControl {
public:
    CHotKeyCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // Combinations of modifiers the field refuses (HKCOMB_* bits) and the
    // modifiers (HOTKEYF_*) it puts in their place: with (0xF7, 0) only a
    // plain key or Alt+key can be entered.
    static constexpr WORD HKCOMB_NONE = 0x01, HKCOMB_S = 0x02, HKCOMB_C = 0x04, HKCOMB_A = 0x08, HKCOMB_SC = 0x10,
                          HKCOMB_SA = 0x20, HKCOMB_CA = 0x40, HKCOMB_SCA = 0x80;
    void SetRules(WORD invalidCombinations, WORD replacementModifiers);

    void SetHotKey(WORD hotKey);
    WORD GetHotKey() const { return m_hotKey; }
    // The text shown: the combination, or "None".
    wxString GetHotKeyText() const;

    // What a key press does to the field: a key with its modifiers (wxMOD_*)
    // becomes the value; Backspace alone clears it; a modifier alone changes
    // nothing. False for the keys the field leaves to the dialog (Tab to move
    // on, Escape to cancel) and for keys without a code.
    bool TakeKey(int keyCode, int modifiers);

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnFocus(wxFocusEvent& event);
    wxSize DoGetBestSize() const override;
    bool AcceptsFocus() const override { return true; }

    WORD m_hotKey = 0;
    WORD m_invalidCombinations = 0;
    BYTE m_replacementModifiers = 0;
};

} // namespace QV
