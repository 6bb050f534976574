/*
 * Tests the spell-check logic behind an edit control without a window: cutting text into words,
 * finding the word at the caret, building the context menu and marking visible words. FakeChecker
 * stands in for the dictionary and FakeEditHost for the control. In a recheck, lines go from the
 * host to the checker and the verdicts come back as marks, so both the words asked and the marks
 * set are compared. Positions count characters from the start of the whole text, with one for each
 * line break.
 */
#include "ui/spell_edit_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace QV {
namespace {

// Knows a fixed set of words and records what it was asked.
class FakeChecker : public ISpellChecker {
public:
    bool Spell(const std::wstring& word) override
    {
        asked.push_back(word);
        return known.count(word) > 0;
    }
    std::vector<std::wstring> Suggest(const std::wstring& word) override
    {
        suggested.push_back(word);
        return word == L"teh" ? std::vector<std::wstring>{L"the", L"ten"} : std::vector<std::wstring>{};
    }

    // The empty string is a known word, so asking about an empty piece does not report a
    // misspelling.
    std::set<std::wstring> known{L"the", L"cat", L"sat", L"", L"on", L"mat"};
    std::vector<std::wstring> asked;
    std::vector<std::wstring> suggested;
};

TEST(SpellWordsTest, TrimmingTakesSeparatorsOnlyFromTheEnds)
{
    struct Case {
        const wchar_t* Word;
        const wchar_t* Trimmed;
    };
    // An apostrophe inside a word stays while one at an end goes. The question mark and @ are no
    // separators, the control characters here are, and a word made of separators alone trims to
    // nothing.
    for (const Case& c : {Case{L"(word),", L"word"}, Case{L"don't", L"don't"}, Case{L"self-made", L"self-made"},
                          Case{L"'quoted'", L"quoted"}, Case{L"what?", L"what?"}, Case{L".,;()", L""},
                          Case{L"\"x\"", L"x"}, Case{L"\x01word\t", L"word"}, Case{L"@home", L"@home"},
                          Case{L"café.", L"café"}}) {
        SCOPED_TRACE(testing::Message() << "word " << testing::PrintToString(std::wstring(c.Word)));
        EXPECT_EQ(TrimSpellWord(c.Word), c.Trimmed);
    }
    EXPECT_EQ(kSpellSeparators.size(), 36u);
}

TEST(SpellWordsTest, PiecesAreCutAtSingleSpaces)
{
    // Two spaces leave an empty piece between them: a is at 0, the empty piece at 2, bc at 3 and d
    // at 6. Start counts in the uncut text.
    const auto pieces = SplitSpellPieces(L"a  bc d");
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].Text, L"a");
    EXPECT_EQ(pieces[1].Text, L"");
    EXPECT_EQ(pieces[1].Start, 2u);
    EXPECT_EQ(pieces[2].Text, L"bc");
    EXPECT_EQ(pieces[2].Start, 3u);
    EXPECT_EQ(pieces[3].Start, 6u);
}

TEST(SpellWordsTest, WordUnderTheCaret)
{
    struct Case {
        const char* Name;
        const wchar_t* Text;
        long Caret;
        const wchar_t* Word;
        long Start;
    };
    // In the first text teh takes up 6 to 8 and the comma is at 9, so a caret at 9 still belongs
    // to teh. A caret on a space goes to the word after it. With separators alone the empty word
    // sits behind them: in the text with two brackets these are at 2 and 3, giving start 4.
    const std::vector<Case> cases{
        {"inside, comma kept out", L"I saw teh, cat", 7, L"teh", 6},
        {"at the word's start", L"I saw teh, cat", 6, L"teh", 6},
        {"before the comma", L"I saw teh, cat", 9, L"teh", 6},
        {"in parentheses", L"see (teh) now", 6, L"teh", 5},
        {"after a line feed", L"one\ntwo", 5, L"two", 4},
        {"on a space", L"one two", 3, L"two", 4},
        {"at the end", L"one two", 7, L"two", 4},
        {"only separators", L"a (( b", 3, L"", 4},
        {"empty text", L"", 0, L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const SpellWord word = WordUnderCaret(c.Text, c.Caret);
        EXPECT_EQ(word.Text, c.Word);
        EXPECT_EQ(word.Start, c.Start);
        EXPECT_EQ(word.End, c.Start + static_cast<long>(std::wcslen(c.Word)));
    }
}

TEST(SpellWordsTest, CorrectionsShowForAMouseRequestOnAWordWithSuggestions)
{
    FakeChecker checker;
    struct Case {
        const char* Name;
        const wchar_t* Text;
        long Caret;
        bool FromKeyboard;
        bool Show;
    };
    for (const Case& c : {Case{"mouse", L"teh, cat", 1, false, true}, Case{"keyboard", L"teh, cat", 1, true, false},
                          Case{"no suggestions", L"qqq cat", 1, false, false}}) {
        SCOPED_TRACE(c.Name);
        const SpellCorrections corrections = SpellCorrectionsAt(c.Text, c.Caret, c.FromKeyboard, checker);
        EXPECT_EQ(corrections.Show, c.Show);
    }
    // The cases above filled this list, so it is emptied before checking that ;; trims to nothing
    // and never reaches Suggest.
    checker.suggested.clear();
    const SpellCorrections none = SpellCorrectionsAt(L"a ;; b", 3, false, checker);
    EXPECT_TRUE(checker.suggested.empty()) << "an empty word is not asked about";
    EXPECT_FALSE(none.Show);
}

TEST(SpellWordsTest, EditingMenuGreysWhatCannotBeDone)
{
    struct Case {
        const char* Name;
        SpellEditState State;
        std::vector<bool> Enabled;  // undo, cut, copy, paste, delete, select all
    };
    const std::vector<Case> cases{
        {"empty", {false, false, 0, 0, 0, false}, {false, false, false, false, false, false}},
        {"selection", {true, false, 1, 3, 5, true}, {true, true, true, true, true, true}},
        {"read-only", {true, true, 1, 3, 5, true}, {false, false, true, false, false, true}},
        {"all selected", {false, false, 0, 5, 5, false}, {false, true, true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<bool> enabled;
        // Entries with Id 0 are skipped, so the remaining flags line up with the six named in
        // Case.
        for (const SpellMenuItem& item : SpellEditingMenu(c.State))
            if (item.Id != 0)
                enabled.push_back(item.Enabled);
        EXPECT_EQ(enabled, c.Enabled);
    }
}

// A monospaced edit: characters 10 pixels wide, lines 20 high, lines of the
// text given, scrolled to a first visible line.
class FakeEditHost : public ISpellEditHost {
public:
    FakeEditHost(std::vector<std::wstring> lines, int firstVisible, RECT client)
        : m_lines(std::move(lines)), m_first(firstVisible), m_client(client)
    {
    }
    int GetFirstVisibleLine() const override { return m_first; }
    int GetLineCount() const override { return static_cast<int>(m_lines.size()); }
    // Each earlier line adds its length and one for its break: after lines of 14 and 0 characters
    // the third starts at 16.
    long LineIndex(int line) const override
    {
        long index = 0;
        for (int i = 0; i < line; ++i)
            index += static_cast<long>(m_lines[static_cast<std::size_t>(i)].size()) + 1;
        return index;
    }
    std::wstring GetLine(int line) const override { return m_lines[static_cast<std::size_t>(line)]; }
    SIZE GetTextExtent(const std::wstring& text) const override { return SIZE{static_cast<LONG>(text.size()) * 10, 20}; }
    POINT PosFromChar(long position) const override
    {
        int line = 0;
        // A position equal to the line's length stays on that line as its end; a larger one drops
        // the line and its break. Position 19 over lines of 14, 0 and 10 characters becomes 4,
        // then 3 on the third line, so x is 30. The position must lie within the text.
        while (position > static_cast<long>(m_lines[static_cast<std::size_t>(line)].size())) {
            position -= static_cast<long>(m_lines[static_cast<std::size_t>(line)].size()) + 1;
            ++line;
        }
        return POINT{static_cast<LONG>(position * 10 + xOffset), (line - m_first) * 20};
    }
    RECT GetClientRect() const override { return m_client; }
    void MarkWord(long start, long length, bool misspelt) override { marks.push_back({start, length, misspelt}); }

    struct Mark {
        long Start;
        long Length;
        bool Misspelt;
        bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> marks;
    int xOffset = 0;

private:
    std::vector<std::wstring> m_lines;
    int m_first;
    RECT m_client;
};

TEST(SpellRecheckTest, MarksTheVisibleWordsByTheirTrimmedSpelling)
{
    // The last piece of the first line is asked about as sat, yet its mark covers the punctuation
    // too, 6 characters from 8. The empty second line causes no question.
    FakeEditHost host({L"the cat (sat),", L"", L"on teh mat"}, 0, RECT{0, 0, 300, 100});
    FakeChecker checker;
    RecheckSpelling(host, checker);
    EXPECT_EQ(checker.asked, (std::vector<std::wstring>{L"the", L"cat", L"sat", L"on", L"teh", L"mat"}));
    const std::vector<FakeEditHost::Mark> expected{{0, 3, false}, {4, 3, false}, {8, 6, false},
                                                   {16, 2, false}, {19, 3, true}, {23, 3, false}};
    EXPECT_EQ(host.marks, expected);
}

TEST(SpellRecheckTest, TwoSpacesAskAboutAnEmptyPieceAndMarkNothingForIt)
{
    FakeEditHost host({L"the  cat"}, 0, RECT{0, 0, 300, 100});
    FakeChecker checker;
    RecheckSpelling(host, checker);
    EXPECT_EQ(checker.asked, (std::vector<std::wstring>{L"the", L"", L"cat"}));
    EXPECT_EQ(host.marks.size(), 2u);
}

TEST(SpellRecheckTest, WordsOutOfViewGetNoMark)
{
    // Two lines show (40 pixels); the third and the scrolled-away first do not.
    FakeEditHost below({L"the", L"cat", L"teh"}, 0, RECT{0, 0, 300, 40});
    FakeChecker checker;
    RecheckSpelling(below, checker);
    EXPECT_EQ(below.marks, (std::vector<FakeEditHost::Mark>{{0, 3, false}, {4, 3, false}}));

    FakeEditHost scrolled({L"teh", L"cat", L"teh"}, 1, RECT{0, 0, 300, 40});
    RecheckSpelling(scrolled, checker);
    EXPECT_EQ(scrolled.marks, (std::vector<FakeEditHost::Mark>{{4, 3, false}, {8, 3, true}}));

    // The line stops with the first word at the right edge, which is past
    // the edge and gets no mark; a word cut by the edge does.
    FakeEditHost narrow({L"the cat teh sat"}, 0, RECT{0, 0, 45, 40});
    checker.asked.clear();
    RecheckSpelling(narrow, checker);
    EXPECT_EQ(checker.asked, (std::vector<std::wstring>{L"the", L"cat", L"teh"}));
    EXPECT_EQ(narrow.marks, (std::vector<FakeEditHost::Mark>{{0, 3, false}, {4, 3, false}}));
}

} // namespace
} // namespace QV
