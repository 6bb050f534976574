// The decisions of the spell-checking edit, apart from its window: how the
// text is cut into words and trimmed, which visible words get a mark, the
// word under the caret and its corrections, and what a chosen menu command
// does. The window (ui/wx/controls/spell_edit.h) answers the host's questions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"
#include "ui/spell_checker.h"

namespace QV {

// The 36 characters that end and trim words.
inline constexpr std::wstring_view kSpellSeparators = L".!_#$%&()* +,-/:;<=>[]\\^`{|}~\t \n\r\x01'\"";

// The word without separators at either end; separators inside stay.
std::wstring TrimSpellWord(std::wstring_view word);

// A piece of a line between single spaces: its start in the line and its text.
struct SpellPiece {
    std::size_t Start;
    std::wstring Text;
};
// Two spaces in a row give an empty piece.
std::vector<SpellPiece> SplitSpellPieces(std::wstring_view line);

// The word under the caret: from after the last space or line feed at or
// before the caret, up to the next separator. Separators at its start are
// skipped, so a word in parentheses is the word alone.
struct SpellWord {
    long Start = 0;
    long End = 0;
    std::wstring Text;
};
SpellWord WordUnderCaret(std::wstring_view text, long caret);

// What the recheck needs of the edit control, in the control's character
// positions and client coordinates.
class ISpellEditHost {
public:
    virtual ~ISpellEditHost() = default;
    virtual int GetFirstVisibleLine() const = 0;
    virtual int GetLineCount() const = 0;
    // Position of the line's first character.
    virtual long LineIndex(int line) const = 0;
    virtual std::wstring GetLine(int line) const = 0;
    virtual SIZE GetTextExtent(const std::wstring& text) const = 0;
    // Top-left corner of the character at the position.
    virtual POINT PosFromChar(long position) const = 0;
    virtual RECT GetClientRect() const = 0;
    // Underlines the characters as misspelt, or takes the mark away.
    virtual void MarkWord(long start, long length, bool misspelt) = 0;
};

// One pass over the visible lines: every piece that shows in the client area
// is marked by the checker's verdict on its trimmed word.
void RecheckSpelling(ISpellEditHost& host, ISpellChecker& checker);

// Command ids of the context menu.
constexpr int kSpellCmdUndo = 199;         // EM_UNDO
constexpr int kSpellCmdCut = 768;          // WM_CUT
constexpr int kSpellCmdCopy = 769;         // WM_COPY
constexpr int kSpellCmdPaste = 770;        // WM_PASTE
constexpr int kSpellCmdDelete = 771;       // WM_CLEAR
constexpr int kSpellCmdUndo2 = 772;        // WM_UNDO
constexpr int kSpellCmdSelectAll = 0x7400;
// Corrections are 1, 2, 3 ...
constexpr int kSpellCmdFirstCorrection = 1;

// The state the editing commands are greyed by.
struct SpellEditState {
    bool CanUndo = false;
    bool ReadOnly = false;
    long SelectionStart = 0;
    long SelectionEnd = 0;
    long TextLength = 0;
    bool ClipboardHasText = false;
};

struct SpellMenuItem {
    int Id = 0;  // 0 for a separator
    std::wstring Text;
    bool Enabled = true;
};

// The editing menu: Undo, Cut, Copy, Paste, Delete, Select All.
std::vector<SpellMenuItem> SpellEditingMenu(const SpellEditState& state);

// The corrections of the word under the caret and whether they show: only
// for a non-empty word with suggestions, and not when the menu was asked for
// from the keyboard.
struct SpellCorrections {
    SpellWord Word;
    std::vector<std::wstring> Suggestions;
    bool Show = false;
};
SpellCorrections SpellCorrectionsAt(std::wstring_view text, long caret, bool fromKeyboard, ISpellChecker& checker);

} // namespace QV
