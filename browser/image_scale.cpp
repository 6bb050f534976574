/*
 * Turns a zoom setting into a fixed-point factor and a displayed size, and converts the setting to
 * and from text. GetScaledSize builds on GetFitFactor, which chooses between the fixed percent and
 * the ratio that fits the image into a box. ToString and Parse look up the same mode texts, so the
 * words shown are also the words recognised.
 */
#include "browser/image_scale.h"

#include <algorithm>
#include <cwctype>
#include <limits>

#include "base/text_format.h"
#include "platform/string_table.h"

namespace {

// The string-table ids of the four mode texts, by mode.
constexpr unsigned kModeTextIds[] = {317, 614, 316, 315};

// Takes the wide type so that a parsed number is bounded before it is narrowed: 0 gives 1, 5000
// gives 1000.
int32_t ClampPercent(long long percent)
{
    return static_cast<int32_t>(std::clamp<long long>(percent, ImageScale::kMinPercent, ImageScale::kMaxPercent));
}

std::wstring Lower(std::wstring_view text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return lower;
}

// The number at the start of the text as the C library's wide-string-to-integer
// conversion reads it: blanks, an optional sign, the leading digits; 0 without
// digits. Saturates instead of overflowing.
long long LeadingNumber(std::wstring_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    // Within int, so that MulDiv takes it as it is.
    constexpr long long kLimit = std::numeric_limits<int32_t>::max();
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min(kLimit, value * 10 + (text[i] - L'0'));
    return negative ? -value : value;
}

} // namespace

int ImageScale::GetFitFactor(SIZE area, const ImageScale& scale, SIZE image, SIZE fill)
{
    const int pct = MulDiv(scale.m_percent, kUnity, 100);
    // The smaller ratio wins, so neither side outgrows the box: 4000 x 3000 in 800 x 800 gives the
    // lesser of 17476 and 13107, which scales to 800 x 600.
    const auto fitInto = [&image](SIZE box) {
        return std::min(MulDiv(box.cy, kUnity, image.cy), MulDiv(box.cx, kUnity, image.cx));
    };
    switch (scale.m_mode) {
    case Fit:
        return fitInto(area);
    case Fill:
        return fitInto(fill);
    case Up:
        // Both sides must be strictly smaller: an image exactly as wide as the area keeps the
        // percent.
        return image.cx < area.cx && image.cy < area.cy ? fitInto(area) : pct;
    case Down:
        return area.cx >= image.cx && area.cy >= image.cy ? pct : fitInto(area);
    default:
        return pct;
    }
}

SIZE ImageScale::GetScaledSize(SIZE image, const ImageScale& scale, SIZE fill, SIZE area)
{
    const int factor = GetFitFactor(area, scale, image, fill);
    return SIZE{std::max(1, MulDiv(image.cx, factor, kUnity)), std::max(1, MulDiv(image.cy, factor, kUnity))};
}

std::wstring ImageScale::ToString() const
{
    if (m_mode >= Fit && m_mode <= Down)
        return QV::Platform::LoadString(kModeTextIds[m_mode]);
    return QV::Format(L"%d%%", m_percent);
}

bool ImageScale::Parse(std::wstring_view text)
{
    const ImageScale before = *this;
    const std::wstring lower = Lower(text);
    const auto contains = [&lower](Mode mode) {
        return lower.find(Lower(QV::Platform::LoadString(kModeTextIds[mode]))) != std::wstring::npos;
    };
    if (contains(Fill)) {
        m_mode = Fill;
    } else if (contains(Fit)) {
        m_mode = Fit;
    } else if (contains(Up)) {
        m_mode = Up;
        // GetFitFactor falls back to this percent for an image that Up does not enlarge; Fit and
        // Fill leave the old percent alone.
        m_percent = 100;
    } else if (contains(Down)) {
        m_mode = Down;
        m_percent = 100;
    } else if (const std::size_t colon = lower.find(L':'); colon != std::wstring::npos) {
        const long long numerator = LeadingNumber(lower);
        // At least 1, as it becomes a divisor: "1:2" gives 50, while "1:" and "1:0" count as 1:1
        // and give 100.
        const long long denominator = std::max(1LL, LeadingNumber(std::wstring_view(lower).substr(colon + 1)));
        m_mode = Percent;
        m_percent = ClampPercent(MulDiv(static_cast<int>(numerator), 100, static_cast<int>(denominator)));
    } else {
        m_mode = Percent;
        // Reading stops at the first character after the digits, so "75%" gives 75; a text without
        // a leading number gives 0, which is raised to 1.
        m_percent = ClampPercent(LeadingNumber(lower));
    }
    return !(before == *this);
}
