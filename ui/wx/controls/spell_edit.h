// Spell checking for an existing multi-line text control of a dialog: every
// four seconds the misspelt words in view get a wavy red underline, and the
// context menu offers the editing commands and "Corrections" for the word
// under the mouse. The rules live in ui/spell_edit_model.h; this class binds
// the control's events and answers the rules' questions from the control.
// Used by the description page and the photo-service upload dialog.
#pragma once

#include <memory>

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "ui/spell_edit_model.h"

namespace QV {

class CSpellEdit : public wxEvtHandler, private ISpellEditHost {
public:
    // How often the visible words are checked again.
    static constexpr int kRecheckMilliseconds = 4000;

    CSpellEdit();
    ~CSpellEdit() override;
    CSpellEdit(const CSpellEdit&) = delete;
    CSpellEdit& operator=(const CSpellEdit&) = delete;

    // Takes over the control: finds the dictionary of the user's language
    // (the program's "dic" folder, the program's folder, then the system's)
    // and starts the recheck timer. Without a usable dictionary the control
    // stays a plain edit. Always true.
    bool SubclassWindow(wxTextCtrl* edit);
    // The same with the given checker (none: a plain edit).
    bool SubclassWindow(wxTextCtrl* edit, std::unique_ptr<ISpellChecker> checker);

    ISpellChecker* GetChecker() const { return m_checker.get(); }
    int GetTimerId() const { return m_timerId; }
    bool IsTimerRunning() const { return m_timer.IsRunning(); }
    // The colour of the marks, red 200.
    COLORREF GetUnderlineColor() const { return m_underlineColor; }

    // The timer's work: set the timer again, then mark the visible words.
    void Recheck();

protected:
    // Shows the menu at the point (client coordinates of the control) and
    // answers the chosen id, 0 for none.
    virtual int ChooseFromMenu(wxMenu& menu, const wxPoint& position);

private:
    // ISpellEditHost
    int GetFirstVisibleLine() const override;
    int GetLineCount() const override;
    long LineIndex(int line) const override;
    std::wstring GetLine(int line) const override;
    SIZE GetTextExtent(const std::wstring& text) const override;
    POINT PosFromChar(long position) const override;
    RECT GetClientRect() const override;
    void MarkWord(long start, long length, bool misspelt) override;

    void OnTimer(wxTimerEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnEditDestroy(wxWindowDestroyEvent& event);
    void Unhook();
    void RunCommand(int id, const SpellCorrections& corrections);

    wxWeakRef<wxTextCtrl> m_edit;
    std::unique_ptr<ISpellChecker> m_checker;
    COLORREF m_underlineColor = 200;
    int m_timerId = 0;
    wxTimer m_timer;
};

} // namespace QV
