/*
 * Turns what the settings pages show into filter values and back, in integer arithmetic whose
 * results are held to int. The resize functions build on one another: figures become pels per
 * metre in the filter's current unit, and a change of unit then derives new figures and a new size
 * from them. The filter's Type therefore has to stay the old unit until the last step.
 */
#include "imaging/filters/filter_page_values.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwctype>

#include "imaging/filters/filter_resize.h"
#include "platform/win_types.h"

namespace QV {
namespace {

int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

int EffectivePelsPerMeter(int value) { return value > 0 ? value : CFilterResize::kDefaultPelsPerMeter; }

// Pels per metre in one inch or one centimetre, in hundredths.
int HundredthsPerUnit(int unit) { return unit == CFilterResize::kInches ? 3937 : 10000; }

} // namespace

int LeadingInteger(std::wstring_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Capped one above INT_MAX, the magnitude of INT_MIN, so that "-2147483648" reads exactly
        // and no run of digits overflows 64 bits.
        if (value > int64_t{INT_MAX} + 1)
            value = int64_t{INT_MAX} + 1;
    }
    return ClampToInt(negative ? -value : value);
}

int ReduceDegrees(int degrees) { return degrees % 360; }

int ResolutionFigure(int pelsPerMeter, int unit)
{
    // MulDiv rounds, which makes up for the truncation on the way back: 72 per inch is stored as
    // 2834, and 283400 / 3937 shows 72 again.
    return MulDiv(EffectivePelsPerMeter(pelsPerMeter), 100, HundredthsPerUnit(unit));
}

int PelsPerMeterFromFigure(int figure, int unit)
{
    const int64_t f = std::max(figure, 0);
    return ClampToInt(unit == CFilterResize::kInches ? f * 3937 / 100 : f * 100);
}

void SetResolutionFromFields(CFilterResize& filter, int x, int y)
{
    filter.XPelsPerMeter = PelsPerMeterFromFigure(x, filter.Type);
    filter.YPelsPerMeter = PelsPerMeterFromFigure(y, filter.Type);
}

ResizeFields ConvertResizeUnit(CFilterResize& filter, int newUnit, const ResizeFields& shown)
{
    int64_t width = shown.width;
    int64_t height = shown.height;
    // The shown size in pixels, both sides through the horizontal figure.
    if (filter.Type != CFilterResize::kPixels) {
        // 10 inches shown at 72 per inch are 720 pixels; going to centimetres, the stored 2834
        // shows as 28 and the size becomes 720 / 28 = 25.
        width *= shown.x;
        height *= shown.x;
    }
    // The figures shown for pixels are per centimetre.
    SetResolutionFromFields(filter, shown.x, shown.y);
    ResizeFields result{};
    result.x = ResolutionFigure(filter.XPelsPerMeter, newUnit);
    result.y = ResolutionFigure(filter.YPelsPerMeter, newUnit);
    if (newUnit != CFilterResize::kPixels) {
        const int per = std::max(result.x, 1);
        width /= per;
        height /= per;
    }
    result.width = ClampToInt(width);
    result.height = ClampToInt(height);
    filter.Width = result.width;
    filter.Height = result.height;
    filter.Type = newUnit;
    return result;
}

} // namespace QV
