// Matching of the search's name patterns and terms: '*' any run of characters,
// '?' any one character (also the end of the text), everything else exactly.
// Callers upper-case both sides when case should not matter.
#pragma once

#include <string_view>

namespace QV {

// An empty pattern matches every text. The match succeeds once the pattern is used
// up, so a pattern without a closing '*' also matches longer texts that begin with
// a match ("hol" matches "holiday"). Linear in the text for a given pattern: at
// most (text length + 1) × (longest run between stars) + pattern length
// comparisons, however many stars the pattern has.
bool WildcardMatch(std::wstring_view pattern, std::wstring_view text);

} // namespace QV
