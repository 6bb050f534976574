/*
 * Compares two sets of camera values and turns single values into short display texts. Each
 * formatter reads just the stored numbers, calls no other formatter and returns an empty string
 * when its value counts as absent, so a caller can test the text instead of the raw field.
 */
#include "imaging/image_properties.h"

#include <cmath>

#include "platform/format.h"

namespace QV {

using Platform::FormatString;

bool ImageProperties::operator==(const ImageProperties& other) const
{
    // Rationals match by their parts, not by their value: 1/2 and 2/4 differ. A field added to the
    // struct has to be added here too, or a change in it goes unnoticed.
    return XPelsPerMeter == other.XPelsPerMeter && YPelsPerMeter == other.YPelsPerMeter &&
           OriginalImageSize.cx == other.OriginalImageSize.cx && OriginalImageSize.cy == other.OriginalImageSize.cy &&
           OriginalBpp == other.OriginalBpp && Reserved == other.Reserved && Aperture == other.Aperture &&
           IsoSpeed == other.IsoSpeed && WhiteBalance == other.WhiteBalance && ExposureTime == other.ExposureTime &&
           FocalLength == other.FocalLength && FocalLength35mm == other.FocalLength35mm &&
           Orientation == other.Orientation && DateTaken.dwLowDateTime == other.DateTaken.dwLowDateTime &&
           DateTaken.dwHighDateTime == other.DateTaken.dwHighDateTime;
}

std::wstring ImageProperties::FormatAperture() const
{
    if (Aperture.Denominator == 0)
        return {};
    // The f-number is 2 to the power of half the APEX value: 3/1 gives 2^1.5 = 2.83 and the text
    // f/2.8.
    const double apex = static_cast<double>(Aperture.Numerator) / Aperture.Denominator;
    return FormatString(L"f/%.01f", std::pow(2.0, apex * 0.5));
}

std::wstring ImageProperties::FormatIso() const { return IsoSpeed == 0 ? std::wstring() : std::to_wstring(IsoSpeed); }

// The code is shown as a bare number; 0 is the default and counts as absent.
std::wstring ImageProperties::FormatWhiteBalance() const
{
    return WhiteBalance == 0 ? std::wstring() : std::to_wstring(WhiteBalance);
}

std::wstring ImageProperties::FormatExposure() const
{
    // A zero numerator is no exposure at all; its reciprocal would divide by zero.
    if (ExposureTime.Denominator == 0 || ExposureTime.Numerator == 0)
        return {};
    // Widened to 64 bits because the sum used for rounding up can pass 32 bits.
    const uint64_t numerator = ExposureTime.Numerator;
    const uint64_t denominator = ExposureTime.Denominator;
    // Under one second: 3/10 gives (10 + 3 - 1) / 3 = 4, so the text is 1/4 s.
    if (numerator < denominator) {
        // The reciprocal rounded up, in integers: 1/250 must give 250, never 251.
        const int64_t reciprocal = static_cast<int64_t>((denominator + numerator - 1) / numerator);
        return FormatString(L"1/%d s", reciprocal);
    }
    // The division drops the fraction: 5/2 gives 2 s.
    return FormatString(L"%d s", static_cast<int64_t>(numerator / denominator));
}

std::wstring ImageProperties::FormatFocalLength() const
{
    if (FocalLength.Denominator == 0)
        return {};
    std::wstring text =
        FormatString(L"%.1f mm", static_cast<double>(FocalLength.Numerator) / FocalLength.Denominator);
    // The film equivalent is only an addition: without a focal length the method has already
    // returned.
    if (FocalLength35mm != 0)
        text += FormatString(L" (%dmm film eq)", FocalLength35mm);
    return text;
}

} // namespace QV
