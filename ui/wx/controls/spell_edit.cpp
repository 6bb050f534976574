/*
 * Adds spell checking to an existing wxTextCtrl by binding handlers to it. A one-shot timer leads
 * to Recheck, which starts it again and hands this object to RecheckSpelling as the host that
 * reports lines, positions and sizes and sets the marks. A context menu event goes through
 * OnContextMenu, which builds and shows the menu and passes the chosen id to RunCommand.
 * SubclassWindow has to come first. m_edit is a weak reference that becomes null with the
 * control's end, and Recheck and OnContextMenu test it before use.
 */
#include "ui/wx/controls/spell_edit.h"

#include <wx/clipbrd.h>
#include <wx/log.h>

#include "base/application.h"
#include "base/wx/window_helpers.h"
#include "platform/text.h"
#include "platform/user_language.h"
#include "ui/wx/track_popup_menu.h"

namespace QV {

namespace {

// The first id the recheck timer tries.
constexpr int kFirstTimerId = 10;

wxString ToWx(const std::wstring& text) { return wxString(text); }

// The trailing slash is kept: "/opt/app/viewer" gives "/opt/app/". A path without a slash gives an
// empty string.
std::wstring ProgramFolder()
{
    const std::wstring path = GetModuleFileName();
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Null means no checking, either because no dictionary was found or because loading it threw a
// std::runtime_error. Other exceptions pass to the caller.
std::unique_ptr<ISpellChecker> LoadUserDictionary()
{
    const auto files = FindSpellDictionary(ProgramFolder(), kSystemDictionaryFolder, Platform::GetUserLanguageNames());
    if (!files)
        return nullptr;
    try {
        return std::make_unique<HunspellChecker>(files->Affix, files->Dictionary);
    } catch (const std::runtime_error& error) {
        wxLogDebug("Spell checking is off: %s", error.what());
        return nullptr;
    }
}

bool ClipboardHasText()
{
    // Opens the clipboard and closes it at the end of the scope. If it cannot be opened, the
    // answer is that there is no text.
    wxClipboardLocker locker;
    return !!locker && (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT));
}

} // namespace

CSpellEdit::CSpellEdit() = default;

// The control can outlive this object, so its handlers are removed here.
CSpellEdit::~CSpellEdit()
{
    m_timer.Stop();
    Unhook();
}

bool CSpellEdit::SubclassWindow(wxTextCtrl* edit) { return SubclassWindow(edit, LoadUserDictionary()); }

// `edit` must not be null. A second call moves the checking to the new control: Unhook first frees
// the old one, and the old checker is replaced.
bool CSpellEdit::SubclassWindow(wxTextCtrl* edit, std::unique_ptr<ISpellChecker> checker)
{
    Unhook();
    m_edit = edit;
    m_checker = std::move(checker);
    edit->Bind(wxEVT_CONTEXT_MENU, &CSpellEdit::OnContextMenu, this);
    edit->Bind(wxEVT_DESTROY, &CSpellEdit::OnEditDestroy, this);
    // The timer's events come to this object, so the control's own timers
    // never meet this one.
    Unbind(wxEVT_TIMER, &CSpellEdit::OnTimer, this, m_timerId);
    // The Unbind above keeps a repeated call from binding OnTimer twice and so checking twice per
    // tick. On the first call it finds nothing to remove.
    m_timerId = kFirstTimerId;
    m_timer.SetOwner(this, m_timerId);
    Bind(wxEVT_TIMER, &CSpellEdit::OnTimer, this, m_timerId);
    // Nothing is checked right away; the first marks come after one interval.
    m_timer.StartOnce(kRecheckMilliseconds);
    return true;
}

void CSpellEdit::Unhook()
{
    // Null once the control has been destroyed, and then there is nothing left to unbind.
    if (m_edit) {
        m_edit->Unbind(wxEVT_CONTEXT_MENU, &CSpellEdit::OnContextMenu, this);
        m_edit->Unbind(wxEVT_DESTROY, &CSpellEdit::OnEditDestroy, this);
    }
    m_edit = nullptr;
}

void CSpellEdit::OnEditDestroy(wxWindowDestroyEvent& event)
{
    // Destroy events travel up from child windows, so one that reaches this handler need not be
    // about the control itself.
    if (event.GetEventObject() == m_edit.get()) {
        m_timer.Stop();
        Unhook();
    }
    event.Skip();
}

void CSpellEdit::OnTimer(wxTimerEvent& event)
{
    if (&event.GetTimer() != &m_timer) {
        event.Skip();
        return;
    }
    Recheck();
}

void CSpellEdit::Recheck()
{
    if (!m_edit)
        return;
    // Set before the checker is tested, so the timer keeps going without one. Being one-shot, it
    // has to be started anew on each pass.
    m_timer.StartOnce(kRecheckMilliseconds);
    if (!m_checker)
        return;
    RecheckSpelling(*this, *m_checker);
}

int CSpellEdit::GetFirstVisibleLine() const
{
    long position = 0;
    if (m_edit->HitTest(wxPoint(0, 0), &position) == wxTE_HT_UNKNOWN)
        return 0;
    long column = 0;
    long line = 0;
    return m_edit->PositionToXY(position, &column, &line) ? static_cast<int>(line) : 0;
}

int CSpellEdit::GetLineCount() const { return m_edit->GetNumberOfLines(); }

long CSpellEdit::LineIndex(int line) const { return m_edit->XYToPosition(0, line); }

std::wstring CSpellEdit::GetLine(int line) const { return m_edit->GetLineText(line).ToStdWstring(); }

SIZE CSpellEdit::GetTextExtent(const std::wstring& text) const
{
    const wxSize size = m_edit->GetTextExtent(ToWx(text));
    return SIZE{size.x, size.y};
}

POINT CSpellEdit::PosFromChar(long position) const
{
    const wxPoint point = m_edit->PositionToCoords(position);
    return POINT{point.x, point.y};
}

RECT CSpellEdit::GetClientRect() const
{
    const wxSize size = m_edit->GetClientSize();
    return RECT{0, 0, size.x, size.y};
}

void CSpellEdit::MarkWord(long start, long length, bool misspelt)
{
    wxTextAttr attr;
    if (misspelt) {
        // COLORREF holds red in its lowest byte, then green, then blue: 200 gives (200, 0, 0).
        const wxColour colour(m_underlineColor & 0xFF, (m_underlineColor >> 8) & 0xFF, (m_underlineColor >> 16) & 0xFF);
        attr.SetFontUnderlined(wxTEXT_ATTR_UNDERLINE_SPECIAL, colour);
    } else {
        // The absence of an underline is set explicitly, since SetStyle changes only the
        // attributes present in `attr`; an empty one would leave an old mark standing. For the
        // same reason the word's font and colours stay as they are.
        attr.SetFontUnderlined(wxTEXT_ATTR_UNDERLINE_NONE);
    }
    m_edit->SetStyle(start, start + length, attr);
}

int CSpellEdit::ChooseFromMenu(wxMenu& menu, const wxPoint& position)
{
    const wxPoint screen = m_edit->ClientToScreen(position);
    return TrackPopupMenuAt(menu, POINT{screen.x, screen.y}, *m_edit);
}

void CSpellEdit::OnContextMenu(wxContextMenuEvent& event)
{
    // Handled in every case: without a dictionary no menu shows.
    if (!m_checker || !m_edit)
        return;
    wxTextCtrl& edit = *m_edit;
    const wxPoint screen = event.GetPosition();
    // wx reports a menu opened from the keyboard with the position (-1, -1).
    const bool fromKeyboard = screen.x == -1 || screen.y == -1;

    edit.SetFocus();
    long caret = 0;
    edit.HitTest(edit.ScreenToClient(screen), &caret);
    edit.SetSelection(caret, caret);
    edit.ShowPosition(caret);

    SpellEditState state;
    state.CanUndo = edit.CanUndo();
    state.ReadOnly = !edit.IsEditable();
    edit.GetSelection(&state.SelectionStart, &state.SelectionEnd);
    state.TextLength = edit.GetLastPosition();
    state.ClipboardHasText = ClipboardHasText();

    wxMenu menu;
    for (const SpellMenuItem& item : SpellEditingMenu(state)) {
        // Id 0 marks a separator. ChooseFromMenu also answers 0 for no choice, so 0 cannot serve
        // as a command.
        if (item.Id == 0) {
            menu.AppendSeparator();
            continue;
        }
        menu.Append(item.Id, ToWx(item.Text));
        menu.Enable(item.Id, item.Enabled);
    }

    const SpellCorrections corrections = SpellCorrectionsAt(edit.GetValue().ToStdWstring(), caret, fromKeyboard, *m_checker);
    if (corrections.Show) {
        auto* submenu = new wxMenu;
        // The ids run on in the order of the suggestions, and RunCommand subtracts the first id to
        // get the index back: the third suggestion has the first id plus 2.
        int id = kSpellCmdFirstCorrection;
        for (const std::wstring& suggestion : corrections.Suggestions)
            submenu->Append(id++, ToWx(suggestion));
        menu.AppendSeparator();
        // From here on the menu owns the submenu and deletes it.
        menu.AppendSubMenu(submenu, "Corrections");
    }

    wxPoint at = screen;
    // There is no mouse position to use, so the menu opens at the middle of the control: (200, 50)
    // for a client area of 400 by 100.
    if (fromKeyboard) {
        const wxSize size = edit.GetClientSize();
        at = edit.ClientToScreen(wxPoint(size.x / 2, size.y / 2));
    }
    at.x = ClampXToWorkArea(POINT{at.x, at.y});
    // The same corrections that filled the submenu go along, so that the chosen id still matches
    // its suggestion.
    RunCommand(ChooseFromMenu(menu, edit.ScreenToClient(at)), corrections);
}

void CSpellEdit::RunCommand(int id, const SpellCorrections& corrections)
{
    wxTextCtrl& edit = *m_edit;
    const int count = static_cast<int>(corrections.Suggestions.size());
    if (id == 0)
        return;
    if (id == kSpellCmdUndo || id == kSpellCmdUndo2) {
        edit.Undo();
    } else if (id == kSpellCmdCut) {
        edit.Cut();
    } else if (id == kSpellCmdCopy) {
        edit.Copy();
    } else if (id == kSpellCmdPaste) {
        edit.Paste();
    } else if (id == kSpellCmdDelete) {
        long from = 0;
        long to = 0;
        edit.GetSelection(&from, &to);
        edit.Remove(from, to);
    } else if (id == kSpellCmdSelectAll) {
        edit.SelectAll();
    } else if (corrections.Show && id >= kSpellCmdFirstCorrection && id < kSpellCmdFirstCorrection + count) {
        // The id was checked against the number of suggestions, so the index below stays within
        // the vector. Word holds the range found when the menu was built.
        edit.SetSelection(corrections.Word.Start, corrections.Word.End);
        edit.ShowPosition(corrections.Word.Start);
        edit.Replace(corrections.Word.Start, corrections.Word.End,
                     ToWx(corrections.Suggestions[static_cast<std::size_t>(id - kSpellCmdFirstCorrection)]));
    } else {
        // Ids not known here are sent on as a menu command from the control. As a command event it
        // also reaches the parent windows if the control does not handle it.
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(&edit);
        edit.GetEventHandler()->ProcessEvent(command);
    }
}

} // namespace QV
