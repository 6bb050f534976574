#include "formats/jpeg/jpeg_options.h"

#include <climits>

#include "formats/jpeg/load_jpg.h"

namespace QV {

std::wstring FormatJpegQuality(int quality) { return std::to_wstring(quality) + L"%"; }

int ParseJpegQuality(std::wstring_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Held at the limit so that a long run of digits cannot overflow.
        if (value > INT_MAX) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

JpegOptions JpegOptions::From(const CLoadJpg& loader)
{
    return {loader.Quality, loader.Progressive, loader.Optimize, loader.Arithmetic};
}

void JpegOptions::ApplyTo(CLoadJpg& loader) const
{
    loader.Quality = Quality;
    loader.Progressive = Progressive;
    loader.Optimize = Optimize;
    loader.Arithmetic = Arithmetic;
}

} // namespace QV
