/*
 * Cuts edit text into words, asks a spell checker about them and turns the answers into marks or
 * suggestions. The recheck walks the host's lines from the first visible one, splits them at
 * spaces, trims each piece for the checker and marks the piece as it stands in the text. The
 * correction path takes one caret position instead, finds the word there and asks for suggestions.
 * Nothing is remembered between calls: text, selection and geometry come in as arguments or
 * through the host.
 */
#include "ui/spell_edit_model.h"

#include <algorithm>

namespace QV {

std::wstring TrimSpellWord(std::wstring_view word)
{
    const std::size_t first = word.find_first_not_of(kSpellSeparators);
    if (first == std::wstring_view::npos)
        return {};
    // One character that is no separator was found above, so this search succeeds too. For
    // "(word)," first is 1 and last is 4, which gives four characters.
    const std::size_t last = word.find_last_not_of(kSpellSeparators);
    return std::wstring(word.substr(first, last - first + 1));
}

// Cutting at each space keeps every offset exact, so a piece can be mapped back to its place in
// the control: "a  b" gives pieces at 0, 2 and 3, the middle one empty.
std::vector<SpellPiece> SplitSpellPieces(std::wstring_view line)
{
    std::vector<SpellPiece> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = line.find(L' ', start);
        if (space == std::wstring_view::npos) {
            // After a trailing space start equals the line's length; substr allows that and gives
            // an empty last piece.
            pieces.push_back({start, std::wstring(line.substr(start))});
            return pieces;
        }
        pieces.push_back({start, std::wstring(line.substr(start, space - start))});
        start = space + 1;
    }
}

SpellWord WordUnderCaret(std::wstring_view text, long caret)
{
    SpellWord word;
    if (text.empty())
        return word;
    // A caret behind the last character counts as on it. With "ab cd" and caret 5, i begins at 4
    // and stops on the space at 2, so the word starts at 3.
    long i = std::min<long>(std::max<long>(caret, 0), static_cast<long>(text.size()) - 1);
    while (i >= 0 && text[static_cast<std::size_t>(i)] != L' ' && text[static_cast<std::size_t>(i)] != L'\n')
        --i;
    // Separators before the word (an opening parenthesis or quote) are not
    // part of it, so that a correction replaces the word and not the rest of
    // the text; they are skipped up to the next space or line feed.
    std::size_t start = static_cast<std::size_t>(i + 1);
    while (start < text.size() && text[start] != L' ' && text[start] != L'\n' &&
           kSpellSeparators.find(text[start]) != std::wstring_view::npos)
        ++start;
    // The search runs from the word's start and not from the caret, so in "well-known" the word is
    // "well" wherever the caret stands.
    std::size_t end = text.find_first_of(kSpellSeparators, start);
    if (end == std::wstring_view::npos)
        end = text.size();
    word.Start = static_cast<long>(start);
    word.End = static_cast<long>(end);
    word.Text = std::wstring(text.substr(start, end - start));
    return word;
}

void RecheckSpelling(ISpellEditHost& host, ISpellChecker& checker)
{
    const RECT client = host.GetClientRect();
    // Starting at the client top lets the first line in; afterwards it holds the top of the last
    // measured piece, which ends the outer loop once it reaches the bottom.
    int lastTop = client.top;
    for (int line = host.GetFirstVisibleLine(); line < host.GetLineCount() && lastTop < client.bottom; ++line) {
        const long lineStart = host.LineIndex(line);
        const std::wstring text = host.GetLine(line);
        if (text.empty())
            continue;
        for (const SpellPiece& piece : SplitSpellPieces(text)) {
            const SIZE extent = host.GetTextExtent(piece.Text);
            const POINT at = host.PosFromChar(lineStart + static_cast<long>(piece.Start));
            lastTop = at.y;
            // A long line wraps: what lies below the client area is not visible.
            if (at.y >= client.bottom)
                break;
            // The checker sees the trimmed word but the mark covers the whole piece, punctuation
            // included. A correct word is passed on too, which takes an earlier mark away.
            const bool correct = checker.Spell(TrimSpellWord(piece.Text));
            // Marks stay in the text, so only what shows is marked, as a
            // device context clipped to the client area would draw.
            if (at.y + extent.cy > client.top && at.x < client.right && !piece.Text.empty())
                host.MarkWord(lineStart + static_cast<long>(piece.Start), static_cast<long>(piece.Text.size()), !correct);
            if (at.x >= client.right)
                break;
        }
    }
}

std::vector<SpellMenuItem> SpellEditingMenu(const SpellEditState& state)
{
    // Equal ends mean a bare caret, which leaves nothing to cut, copy or delete.
    const bool noSelection = state.SelectionStart == state.SelectionEnd;
    const bool allSelected = state.SelectionStart == 0 && state.SelectionEnd >= state.TextLength;
    return {
        {kSpellCmdUndo, L"&Undo", state.CanUndo && !state.ReadOnly},
        {0, L"", true},
        {kSpellCmdCut, L"Cu&t", !noSelection && !state.ReadOnly},
        {kSpellCmdCopy, L"&Copy", !noSelection},
        {kSpellCmdPaste, L"&Paste", state.ClipboardHasText && !state.ReadOnly},
        {kSpellCmdDelete, L"&Delete", !noSelection && !state.ReadOnly},
        {0, L"", true},
        {kSpellCmdSelectAll, L"Select &All", state.TextLength > 0 && !allSelected},
    };
}

SpellCorrections SpellCorrectionsAt(std::wstring_view text, long caret, bool fromKeyboard, ISpellChecker& checker)
{
    SpellCorrections corrections;
    corrections.Word = WordUnderCaret(text, caret);
    if (!corrections.Word.Text.empty())
        corrections.Suggestions = checker.Suggest(corrections.Word.Text);
    // Suggestions are fetched for the keyboard as well; just the flag to show them differs.
    corrections.Show = !corrections.Suggestions.empty() && !fromKeyboard;
    return corrections;
}

} // namespace QV
