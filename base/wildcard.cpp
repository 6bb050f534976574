#include "base/wildcard.h"

#include <algorithm>

namespace QV {
namespace {

// Whether `segment` (no '*') matches the text at `at`. '?' matches any one
// character, or nothing once the text has ended.
bool SegmentMatchesAt(std::wstring_view segment, std::wstring_view text, std::size_t at)
{
    for (std::size_t i = 0; i < segment.size(); ++i) {
        const wchar_t c = segment[i];
        if (c == L'?')
            continue;
        if (at + i >= text.size() || text[at + i] != c)
            return false;
    }
    return true;
}

} // namespace

// The pattern is segments between runs of stars. The first segment must match
// at the start; every later one anywhere after the previous one. Because a
// match needs only a prefix of the text, the leftmost place of each segment is
// always the best, so no choice is ever taken back: each segment costs one
// scan of the text, never a search over every way the stars could split it.
bool WildcardMatch(std::wstring_view pattern, std::wstring_view text)
{
    std::size_t position = 0;  // in the text, where the next segment may start
    bool anchored = true;      // no star before the segment: it must start right here
    while (!pattern.empty()) {
        if (pattern.front() == L'*') {
            anchored = false;
            pattern.remove_prefix(1);
            continue;
        }
        const std::size_t length = std::min(pattern.find(L'*'), pattern.size());
        const std::wstring_view segment = pattern.substr(0, length);
        pattern.remove_prefix(length);
        std::size_t at = position;
        if (anchored) {
            if (!SegmentMatchesAt(segment, text, at))
                return false;
        } else {
            while (at <= text.size() && !SegmentMatchesAt(segment, text, at))
                ++at;
            if (at > text.size())
                return false;
        }
        position = std::min(at + segment.size(), text.size());
        anchored = true;
    }
    return true;
}

} // namespace QV
