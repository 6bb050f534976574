/*
 * Parses a field's text by trimming blanks, taking one optional sign and adding up decimal digits
 * in 64 bits.
 */
#include "ui/dialogs/dialog_item_int.h"

#include <climits>
#include <cstdint>

namespace QV {

int DialogItemInt(std::wstring_view text)
{
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    // Empty text, blanks alone and a lone sign end here.
    if (text.empty())
        return 0;
    int64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return 0;
        value = value * 10 + (c - L'0');
        // Lets 2147483648 through because "-2147483648" is valid; without the minus the last test
        // refuses it. Stopping here also keeps a long row of digits from overflowing the 64-bit
        // value.
        if (value > int64_t{INT_MAX} + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return 0;
    return static_cast<int>(value);
}

} // namespace QV
