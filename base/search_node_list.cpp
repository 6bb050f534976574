/*
 * Reads a search text into a flat list of terms, tests a text against that list, and converts the
 * list to and from three plain word lists. Parse holds the operator words it meets in a pending
 * string and passes them with the next term to BuildNode, which turns them into flags. Match folds
 * the nodes in list order, so the order of adding them is part of the meaning. Parse and ToText
 * use the same string table entries for the operators.
 */
#include "base/search_node_list.h"

#include <algorithm>
#include <new>

#include "base/wildcard.h"
#include "platform/string_table.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr unsigned kAndStringId = 288;
constexpr unsigned kOrStringId = 289;
constexpr unsigned kNotStringId = 290;

// What separates the words of a text that a term is compared with.
constexpr std::wstring_view kWordDelimiters = L" ,\t\r\n[]{}().";

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsQuote(wchar_t c) { return c == L'\'' || c == L'"'; }

// The operator words of the string table, without case; the table never changes.
const std::wstring& FoldedString(unsigned id)
{
    // The first call loads all three words, whichever id it asks for; C++ makes this
    // initialization thread-safe, so several threads may parse at once.
    static const std::wstring kAnd = Platform::FoldCase(Platform::LoadString(kAndStringId));
    static const std::wstring kOr = Platform::FoldCase(Platform::LoadString(kOrStringId));
    static const std::wstring kNot = Platform::FoldCase(Platform::LoadString(kNotStringId));
    return id == kAndStringId ? kAnd : (id == kOrStringId ? kOr : kNot);
}

bool IsWord(std::wstring_view word, wchar_t sign, unsigned id)
{
    return (word.size() == 1 && word[0] == sign) || Platform::FoldCase(word) == FoldedString(id);
}

bool IsAndWord(std::wstring_view word) { return IsWord(word, L'+', kAndStringId); }
bool IsOrWord(std::wstring_view word) { return IsWord(word, L';', kOrStringId); }
bool IsNotWord(std::wstring_view word) { return IsWord(word, L'-', kNotStringId); }

bool IsOperatorWord(std::wstring_view word)
{
    return word == L"!" || IsAndWord(word) || IsOrWord(word) || IsNotWord(word);
}

void AppendWord(std::wstring& list, const std::wstring& word)
{
    if (!list.empty())
        list += L' ';
    list += word;
}

} // namespace

CSearchNodeList::~CSearchNodeList() { RemoveAll(); }

// A refusal leaves the list as it was. Parse and AddWords ignore the result, so a refused term is
// simply dropped.
bool CSearchNodeList::AddNode(const SearchNode& node)
{
    if (m_nodes.size() >= kMaxNodes)
        return false;
    try {
        // Grows by doubling from one element, as the list always has.
        if (m_nodes.size() == m_nodes.capacity())
            m_nodes.reserve(m_nodes.empty() ? 1 : m_nodes.size() * 2);
        m_nodes.push_back(node);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CSearchNodeList::RemoveAll()
{
    m_nodes.clear();
    m_nodes.shrink_to_fit();
}

// The last AND or OR word decides the join, while NOT only sets its flag, so two NOTs still negate
// once. From "; - " come Or (1) and Not (2), flags 3.
SearchNode CSearchNodeList::BuildNode(std::wstring_view operators, std::wstring_view token)
{
    SearchNode node;
    std::size_t at = 0;
    while (at < operators.size()) {
        const std::size_t end = std::min(operators.find(L' ', at), operators.size());
        const std::wstring_view word = operators.substr(at, end - at);
        if (!word.empty()) {
            if (IsAndWord(word))
                node.flags &= ~SearchNode::Or;
            else if (IsOrWord(word))
                node.flags |= SearchNode::Or;
            else if (IsNotWord(word))
                node.flags |= SearchNode::Not;
        }
        at = end + 1;
    }
    node.text = token;
    return node;
}

void CSearchNodeList::Parse(std::wstring_view text)
{
    RemoveAll();
    std::wstring operators;
    std::wstring token;
    bool quoted = false;
    auto emit = [&] {
        AddNode(BuildNode(operators, token));
        operators.clear();
        token.clear();
    };
    for (const wchar_t c : text) {
        if (quoted) {
            // Either quote character closes the run, whichever opened it; a run left open takes in
            // the rest of the text.
            token += c;
            if (IsQuote(c))
                quoted = false;
        } else if (IsBlank(c)) {
            if (token.empty())
                continue;
            // The quotes are still part of the token, so a quoted operator word fails this test
            // and becomes a term.
            if (IsOperatorWord(token)) {
                operators += token;
                operators += L' ';
                token.clear();
            } else {
                emit();
            }
        } else if (IsQuote(c)) {
            quoted = true;
            token += c;
        } else if (c == L'+' || c == L'-' || c == L';') {
            // These signs need no blanks: "a-b" emits a and leaves "- " pending, which negates b.
            // In "a;b" a gets Or as well; Match ignores it on a first node, but SplitWordLists
            // then puts both words in `any`.
            if (!token.empty()) {
                // "a;b": the term before the semicolon joins by OR as well.
                if (c == L';' && operators.empty())
                    operators = Platform::LoadString(kOrStringId);
                emit();
            }
            operators += c;
            operators += L' ';
        } else {
            token += c;
        }
    }
    // Operators left without a term are dropped; an operator word that ends
    // the text is a term.
    if (!token.empty())
        emit();
}

bool CSearchNodeList::MatchTerm(std::wstring_view term, std::wstring_view text)
{
    const std::wstring pattern = Platform::FoldCase(term);
    const std::wstring folded = Platform::FoldCase(text);
    const std::wstring_view words(folded);
    std::size_t at = 0;
    while (at < words.size()) {
        const std::size_t end = std::min(words.find_first_of(kWordDelimiters, at), words.size());
        // Empty stretches between delimiters are skipped: in "cat, dog" the comma ends a word at
        // 3, the blank at 4 gives end == at, and the next word spans 5 to 8.
        if (end > at && WildcardMatch(pattern, words.substr(at, end - at)))
            return true;
        at = end + 1;
    }
    return false;
}

bool CSearchNodeList::Match(std::wstring_view text) const
{
    bool result = false;
    bool first = true;
    // Every node is evaluated, left to right, without short cuts.
    for (const SearchNode& node : m_nodes) {
        bool value = MatchTerm(node.text, text);
        if ((node.flags & SearchNode::Not) != 0)
            value = !value;
        // The first node has nothing to join, so only its Not counts. For "a OR b AND c" on a text
        // holding just a, the result goes true, true, false: the AND applies to everything before
        // it.
        if (first)
            result = value;
        else if ((node.flags & SearchNode::Or) != 0)
            result = result || value;
        else
            result = result && value;
        first = false;
    }
    return result;
}

// The signs "+", "-" and ";" are ordinary characters here: "foo-bar" stays one term, where Parse
// makes two.
void CSearchNodeList::AddWords(uint32_t flags, std::wstring_view text)
{
    std::wstring token;
    bool quoted = false;
    auto emit = [&] {
        const std::wstring_view trimmed = Platform::TrimWhiteSpace(token);
        if (!trimmed.empty())
            AddNode(SearchNode{flags, std::wstring(trimmed)});
        token.clear();
    };
    for (const wchar_t c : text) {
        if (quoted) {
            token += c;
            if (IsQuote(c))
                quoted = false;
        } else if (IsBlank(c)) {
            if (!token.empty())
                emit();
        } else {
            if (IsQuote(c))
                quoted = true;
            token += c;
        }
    }
    if (!token.empty())
        emit();
}

void CSearchNodeList::SetFromWordLists(std::wstring_view allWords, std::wstring_view anyWords,
                                       std::wstring_view noneWords)
{
    // Match depends on this order: "a", "b c" and "d" give ((a OR b) OR c) AND NOT d, so an
    // excluded word rules out a text the others accepted.
    RemoveAll();
    AddWords(0, allWords);
    AddWords(SearchNode::Or, anyWords);
    AddWords(SearchNode::Not, noneWords);
}

std::wstring CSearchNodeList::ToText() const
{
    std::wstring text;
    for (const SearchNode& node : m_nodes) {
        if (!text.empty())
            text += L' ';
        // The first node gets its joining word too, which carries its Or flag through Parse for
        // SplitWordLists.
        text += Platform::LoadString((node.flags & SearchNode::Or) != 0 ? kOrStringId : kAndStringId);
        if ((node.flags & SearchNode::Not) != 0) {
            text += L' ';
            text += Platform::LoadString(kNotStringId);
        }
        text += L' ';
        text += node.text;
    }
    return text;
}

void CSearchNodeList::SplitWordLists(std::wstring& none, std::wstring& all, std::wstring& any) const
{
    none.clear();
    all.clear();
    any.clear();
    for (const SearchNode& node : m_nodes) {
        // Not is tested first, so a node with both flags goes to `none` and its Or is lost.
        if ((node.flags & SearchNode::Not) != 0)
            AppendWord(none, node.text);
        else if ((node.flags & SearchNode::Or) != 0)
            AppendWord(any, node.text);
        else
            AppendWord(all, node.text);
    }
}

} // namespace QV
