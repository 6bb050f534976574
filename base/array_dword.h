// A growable list of unsigned 32-bit values with a text form ("1-2-3-"): how lists
// of numbers (chosen sizes, column ids, annotation ids) are kept in settings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace QV {

class CArrayDWORD {
public:
    CArrayDWORD() = default;
    CArrayDWORD(std::initializer_list<DWORD> values) : m_values(values) {}
    virtual ~CArrayDWORD() = default;
    CArrayDWORD(const CArrayDWORD&) = default;
    CArrayDWORD& operator=(const CArrayDWORD&) = default;

    int GetSize() const { return static_cast<int>(m_values.size()); }
    void Add(DWORD value) { m_values.push_back(value); }
    void RemoveAll() { m_values.clear(); }
    // The index of the first equal value, or -1.
    int Find(DWORD value) const;
    DWORD& operator[](int index) { return m_values.at(static_cast<std::size_t>(index)); }
    DWORD operator[](int index) const { return m_values.at(static_cast<std::size_t>(index)); }
    auto begin() const { return m_values.begin(); }
    auto end() const { return m_values.end(); }
    bool operator==(const CArrayDWORD& other) const { return m_values == other.m_values; }

    // Every value in decimal followed by "-"; empty for an empty list.
    std::wstring ToString() const;
    // An empty text empties the list. Otherwise the text is split at blanks and
    // "-", and when it has any piece the list becomes the pieces' numbers (a piece
    // is read as far as it has leading digits: "7x" is 7, "x" is 0; numbers above
    // the 32-bit range are 4294967295). Always true.
    bool FromString(std::wstring_view text);
    void Copy(const CArrayDWORD& other) { m_values = other.m_values; }

private:
    std::vector<DWORD> m_values;
};

} // namespace QV
