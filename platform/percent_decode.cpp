/*
 * Gathers bytes first and converts them together at the end, since one character can span several
 * escapes: "%C3%A9" is two bytes but a single letter, é.
 */
#include "platform/percent_decode.h"

#include <glib.h>

#include "platform/text.h"

namespace QV::Platform {

std::wstring PercentDecode(std::string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2])) {
            bytes.push_back(
                static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return Utf8ToWide(bytes);
}

} // namespace QV::Platform
