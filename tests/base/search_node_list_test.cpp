/*
 * Checks the search query: its text is parsed into a list of terms with flags, and the list is
 * matched against a text, turned back into query text, or exchanged with the three word lists for
 * all, any and none of the words. Parsing and matching are tested apart, so a wrong match can be
 * traced to the nodes or to their evaluation.
 */
#include "base/search_node_list.h"

#include <gtest/gtest.h>

namespace {

using QV::CSearchNodeList;
using QV::SearchNode;

// And has no bit of its own: it is the absence of Or. Not is a separate bit and combines with
// either.
constexpr uint32_t kAnd = 0;
constexpr uint32_t kOr = SearchNode::Or;
constexpr uint32_t kNot = SearchNode::Not;

std::vector<SearchNode> Parsed(const std::wstring& text)
{
    CSearchNodeList list;
    list.Parse(text);
    return list.GetNodes();
}

TEST(CSearchNodeList, MatchesTheProgramsOwnQueryTable)
{
    struct Case {
        const wchar_t* query;
        const wchar_t* text;
        bool expected;
    };
    // Terms are evaluated in order against the result so far. For "a OR b AND c" and the text "a",
    // the first two terms give true, then AND c makes it false; with precedence for AND the answer
    // would be true.
    const Case cases[] = {
        {L"", L"abc", false},
        {L"abc", L"ABC", true},
        {L"abc", L"BEFORE ABC AFTER", true},
        {L"NOT abc", L"before abc after", false},
        {L"abc or efg", L"before abc after", true},
        {L"abc or efg", L"before efg after", true},
        {L"abc AND efg", L"before abc after", false},
        {L"abc AND efg", L"before abc middle efg after", true},
        {L"abc AND NOT efg", L"before abc middle efg after", false},
        {L"abc AND NOT efg", L"before abc middle xxx after", true},
        // Left to right, no precedence: (a OR b) AND c.
        {L"a OR b AND c", L"a", false},
        {L"a OR b AND c", L"b c", true},
        {L"a AND b OR c", L"c", true},
        // A term ending in "*" matches the words that begin with it, any case.
        {L"sun*", L"The SUNSET", true},
        {L"sun*", L"unsunny", false},
        // Words are cut at full stops, commas and brackets.
        {L"jpg", L"beach_01.JPG", true},
        {L"b", L"a,b", true},
        {L"c", L"(c)", true},
        {L"x", L"a.b,c", false},
        // A quoted term keeps its quotes: it finds only the quoted word.
        {L"\"sea\"", L"sea", false},
        {L"\"sea\"", L"the \"sea\"", true},
    };
    for (const Case& c : cases) {
        CSearchNodeList list;
        list.Parse(c.query);
        EXPECT_EQ(list.Match(c.text), c.expected) << "query \"" << c.query << "\" text \"" << c.text << '"';
    }
}

TEST(CSearchNodeList, ParsesOperatorsIntoFlags)
{
    struct Case {
        const wchar_t* text;
        std::vector<SearchNode> expected;
    };
    // An operator sets the flags of the term after it, and a term without one gets And. The
    // semicolon also marks the term before it: in "x a;b" both a and b become Or, while x stays
    // And.
    const Case cases[] = {
        {L"a b", {{kAnd, L"a"}, {kAnd, L"b"}}},
        {L"a OR b", {{kAnd, L"a"}, {kOr, L"b"}}},
        {L"a or b", {{kAnd, L"a"}, {kOr, L"b"}}},
        {L"a -b", {{kAnd, L"a"}, {kNot, L"b"}}},
        {L"a NOT b", {{kAnd, L"a"}, {kNot, L"b"}}},
        {L"-a", {{kNot, L"a"}}},
        {L"a;b", {{kOr, L"a"}, {kOr, L"b"}}},
        {L"x a;b", {{kAnd, L"x"}, {kOr, L"a"}, {kOr, L"b"}}},
        {L"a +b", {{kAnd, L"a"}, {kAnd, L"b"}}},
        {L"a ! b", {{kAnd, L"a"}, {kAnd, L"b"}}},
        {L"a OR NOT b", {{kAnd, L"a"}, {kOr | kNot, L"b"}}},
        // A hyphen ends a word: the second half is negated.
        {L"sea-side", {{kAnd, L"sea"}, {kNot, L"side"}}},
        {L"\"a b\" c", {{kAnd, L"\"a b\""}, {kAnd, L"c"}}},
        // Either quote character ends a quoted run, and a new one may follow.
        {L"'it\"s' x", {{kAnd, L"'it\"s' x"}}},
        // Operators without a term are dropped; one that ends the text is a term.
        {L"a AND", {{kAnd, L"a"}, {kAnd, L"AND"}}},
        {L"a - ", {{kAnd, L"a"}}},
        {L"  \t ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CSearchNodeList, ToTextIsReadBackIntoTheSameList)
{
    CSearchNodeList list;
    list.AddNode({kAnd, L"a"});
    list.AddNode({kOr, L"b"});
    list.AddNode({kNot, L"c"});
    list.AddNode({kOr | kNot, L"d*"});
    // The first term is written with its operator too, so a list that begins with Or or Not would
    // not lose that flag.
    EXPECT_EQ(list.ToText(), L"AND a OR b AND NOT c OR NOT d*");
    EXPECT_EQ(Parsed(list.ToText()), list.GetNodes());
    EXPECT_EQ(CSearchNodeList().ToText(), L"");
}

TEST(CSearchNodeList, WordListsGoBothWays)
{
    CSearchNodeList list;
    // Words are taken literally here, unlike in Parse: OR becomes a search word itself, and the
    // double space adds no empty one.
    list.AddWords(kOr, L"red OR  blue");
    EXPECT_EQ(list.GetNodes(), (std::vector<SearchNode>{{kOr, L"red"}, {kOr, L"OR"}, {kOr, L"blue"}}));

    // Replaces the three nodes from above. The arguments are the words for all, any and none, in
    // that order.
    list.SetFromWordLists(L"sea boat", L"\"old harbour\" dusk", L"\tcar ");
    EXPECT_EQ(list.GetNodes(), (std::vector<SearchNode>{{kAnd, L"sea"},
                                                        {kAnd, L"boat"},
                                                        {kOr, L"\"old harbour\""},
                                                        {kOr, L"dusk"},
                                                        {kNot, L"car"}}));
    // Mind the order: none comes first here but last in SetFromWordLists. The old content of none
    // is overwritten, not extended.
    std::wstring none = L"stale", all, any;
    list.SplitWordLists(none, all, any);
    EXPECT_EQ(none, L"car");
    EXPECT_EQ(all, L"sea boat");
    EXPECT_EQ(any, L"\"old harbour\" dusk");

    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    // An empty list matches nothing, as the empty query in the table above; a caller that wants no
    // filter must not ask the list.
    EXPECT_FALSE(list.Match(L"anything"));
}

} // namespace
