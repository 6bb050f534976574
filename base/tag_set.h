// The keywords of an image as an ordered set of texts without duplicates, read
// from and written to the "a; b; c" form that metadata and the tag dialog use.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace QV {

// Ordinal order of the UTF-16 code units, the order the stored keywords have
// always had: characters beyond U+FFFF (surrogate pairs) sort before U+E000-U+FFFF.
struct Utf16Less {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

class TagSet : public std::set<std::wstring, Utf16Less> {
public:
    TagSet() = default;
    // Split at ';' (empty pieces skipped), each piece trimmed of white space; a
    // piece of only white space is the empty tag.
    explicit TagSet(std::wstring_view text);

    // The tags in set order joined by "; ".
    std::wstring ToString() const;
};

} // namespace QV
