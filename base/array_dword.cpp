/*
 * Finds values in a list of 32-bit numbers and turns the list into text and back, so that
 * FromString restores what ToString wrote.
 */
#include "base/array_dword.h"

#include <algorithm>
#include <cstdint>

namespace QV {
namespace {

// The dash is a separator and not a sign, so "-5" reads as 5.
bool IsSeparator(wchar_t c) { return c == L' ' || c == L'-'; }

// The leading decimal digits of a piece (after an optional '+'), clamped to the
// 32-bit range so that every value ToString writes reads back unchanged.
DWORD PieceValue(std::wstring_view piece)
{
    if (!piece.empty() && piece.front() == L'+')
        piece.remove_prefix(1);
    uint64_t value = 0;
    for (wchar_t c : piece) {
        if (c < L'0' || c > L'9')
            break;
        // Clamping at each digit keeps value * 10 + 9 far below the 64-bit limit, however long the
        // piece is: "4294967296" ends as 4294967295.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - L'0'), UINT32_MAX);
    }
    return static_cast<DWORD>(value);
}

} // namespace

int CArrayDWORD::Find(DWORD value) const
{
    auto it = std::find(m_values.begin(), m_values.end(), value);
    return it == m_values.end() ? -1 : static_cast<int>(it - m_values.begin());
}

std::wstring CArrayDWORD::ToString() const
{
    std::wstring text;
    for (DWORD value : m_values)
        text += std::to_wstring(value) + L"-";
    return text;
}

bool CArrayDWORD::FromString(std::wstring_view text)
{
    if (text.empty()) {
        m_values.clear();
        return true;
    }
    bool first = true;
    std::size_t start = 0;
    while (start < text.size()) {
        if (IsSeparator(text[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        // The old list is dropped only at the first piece, so a text of separators alone, such as
        // "--", leaves it unchanged.
        if (first) {
            m_values.clear();
            first = false;
        }
        m_values.push_back(PieceValue(text.substr(start, end - start)));
        start = end;
    }
    return true;
}

} // namespace QV
