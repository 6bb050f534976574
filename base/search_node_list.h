// Search expressions such as "abc AND NOT efg": a flat list of terms, each
// negated or not and joined to the result so far by AND or OR, evaluated
// strictly left to right (no precedence, no grouping). The search criteria
// match image titles, tags and descriptions with it; the advanced search dialog
// turns a list into three word lists and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QV {

struct SearchNode {
    enum Flag : uint32_t {
        Or = 1,   // joins the result so far with OR (clear: AND)
        Not = 2,  // the node's own match is negated
    };

    uint32_t flags = 0;
    // One word, or a quoted run with its quote characters.
    std::wstring text;

    bool operator==(const SearchNode& other) const = default;
};

class CSearchNodeList {
public:
    // More nodes than this are refused.
    static constexpr std::size_t kMaxNodes = 0x0FFFFFFF;

    CSearchNodeList() = default;
    virtual ~CSearchNodeList();

    // Appends a copy; false when the list cannot grow.
    bool AddNode(const SearchNode& node);
    void RemoveAll();
    std::size_t GetCount() const { return m_nodes.size(); }
    const SearchNode& operator[](std::size_t index) const { return m_nodes[index]; }
    const std::vector<SearchNode>& GetNodes() const { return m_nodes; }

    // Replaces the list by the parse of a search text. Operator words ("AND",
    // "OR", "NOT" in any case, "!") stand alone between blanks; "+", ";" and "-"
    // also end the word before them. A quoted run is one term, quotes included.
    void Parse(std::wstring_view text);
    // Whether the text, cut into words, satisfies the expression; an empty list
    // matches nothing.
    bool Match(std::wstring_view text) const;
    // Appends one node with `flags` for every word of a plain word list (blanks
    // and tabs separate, quotes group); no operator words here.
    void AddWords(uint32_t flags, std::wstring_view text);
    // The lists of the advanced search: all words (AND), any (OR), none (AND NOT).
    void SetFromWordLists(std::wstring_view allWords, std::wstring_view anyWords, std::wstring_view noneWords);
    // The list written as a search text that Parse reads back into the same list.
    std::wstring ToText() const;
    // Each node's text goes to `none` when negated, else to `any` when joined by
    // OR, else to `all`; blanks between.
    void SplitWordLists(std::wstring& none, std::wstring& all, std::wstring& any) const;

    // The node for `token` with the flags that the pending operator words give.
    static SearchNode BuildNode(std::wstring_view operators, std::wstring_view token);
    // A term matches when the wildcard pattern accepts one of the text's words
    // (cut at blanks, tabs, line ends, ",", ".", brackets and braces), in any case.
    static bool MatchTerm(std::wstring_view term, std::wstring_view text);

private:
    std::vector<SearchNode> m_nodes;
};

} // namespace QV
