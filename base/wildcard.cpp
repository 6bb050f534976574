#include "base/wildcard.h"

namespace QV {
namespace {

bool MatchFrom(std::wstring_view pattern, std::wstring_view text)
{
    while (!pattern.empty()) {
        const wchar_t c = pattern.front();
        if (c == L'*') {
            // A run of stars is one star; after it, the rest of the pattern is tried
            // wherever it can start: where its first character occurs, or anywhere
            // when that character is '?'.
            while (!pattern.empty() && pattern.front() == L'*')
                pattern.remove_prefix(1);
            if (pattern.empty())
                return true;
            const wchar_t next = pattern.front();
            for (std::size_t at = 0; at <= text.size(); ++at) {
                if (next != L'?' && (at == text.size() || text[at] != next))
                    continue;
                if (MatchFrom(pattern, text.substr(at)))
                    return true;
            }
            return false;
        }
        if (c != L'?' && (text.empty() || text.front() != c))
            return false;
        pattern.remove_prefix(1);
        if (!text.empty())
            text.remove_prefix(1);
    }
    return true;
}

} // namespace

bool WildcardMatch(std::wstring_view pattern, std::wstring_view text) { return MatchFrom(pattern, text); }

} // namespace QV
