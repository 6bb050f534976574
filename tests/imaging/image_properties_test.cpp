/*
 * Checks the default values of the image properties and the texts made from the camera values. A
 * table pairs a setter with the formatter to call and the text it must return, so one loop covers
 * all the formatters. The fractions are numerator and denominator pairs, and the table includes
 * zero denominators and the largest 32-bit values.
 */
#include "imaging/image_properties.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace QV;

TEST(ImageProperties, DefaultsAre72DpiTwentyFourBitUnrotated)
{
    const ImageProperties p;
    // 72 dots per inch divided by 0.0254 metres is 2834.6 dots per metre, cut to a whole number.
    EXPECT_EQ(p.XPelsPerMeter, 2834);
    EXPECT_EQ(p.YPelsPerMeter, 2834);
    EXPECT_EQ(p.OriginalBpp, 8);
    EXPECT_EQ(p.Orientation, 1);
    EXPECT_EQ(p.OriginalImageSize.cx, 0);
    EXPECT_EQ(p.DateTaken.dwHighDateTime, 0u);
    EXPECT_TRUE(p == ImageProperties());
}

struct FormatterCase {
    const char* name;
    // Changes just the fields a case is about; the others keep their defaults.
    std::function<void(ImageProperties&)> set;
    std::wstring (ImageProperties::*format)() const;
    std::wstring expected;
};

TEST(ImageProperties, TextsOfTheCameraValues)
{
    using P = ImageProperties;
    // The stored aperture is a base-2 logarithm: 4/1 gives 2^(4/2) = 4.0, 3/1 gives 2^1.5 = 2.8.
    // An exposure under a second is shown as one over its reciprocal, so 10/1250 becomes 1/125 and
    // 2/3, with reciprocal 1.5, becomes 1/2; 5/2 is shown as 2 s. A zero denominator gives an
    // empty text. The 35 mm value adds a fixed suffix without showing its number, and adds nothing
    // when there is no focal length.
    const FormatterCase cases[] = {
        {"aperture 4/1", [](P& p) { p.Aperture = {4, 1}; }, &P::FormatAperture, L"f/4.0"},
        {"aperture 3/1", [](P& p) { p.Aperture = {3, 1}; }, &P::FormatAperture, L"f/2.8"},
        {"aperture 0/0", [](P& p) { p.Aperture = {0, 0}; }, &P::FormatAperture, L""},
        {"aperture 5/0", [](P& p) { p.Aperture = {5, 0}; }, &P::FormatAperture, L""},
        {"aperture 0/1", [](P& p) { p.Aperture = {0, 1}; }, &P::FormatAperture, L"f/1.0"},
        {"exposure 1/250", [](P& p) { p.ExposureTime = {1, 250}; }, &P::FormatExposure, L"1/250 s"},
        {"exposure 10/1250", [](P& p) { p.ExposureTime = {10, 1250}; }, &P::FormatExposure, L"1/125 s"},
        {"exposure 2/3", [](P& p) { p.ExposureTime = {2, 3}; }, &P::FormatExposure, L"1/2 s"},
        {"exposure 2/1", [](P& p) { p.ExposureTime = {2, 1}; }, &P::FormatExposure, L"2 s"},
        {"exposure 5/2", [](P& p) { p.ExposureTime = {5, 2}; }, &P::FormatExposure, L"2 s"},
        {"exposure 1/1", [](P& p) { p.ExposureTime = {1, 1}; }, &P::FormatExposure, L"1 s"},
        {"exposure 1/max", [](P& p) { p.ExposureTime = {1, 4294967295u}; }, &P::FormatExposure, L"1/4294967295 s"},
        {"exposure 0/0", [](P& p) { p.ExposureTime = {0, 0}; }, &P::FormatExposure, L""},
        {"exposure 0/1", [](P& p) { p.ExposureTime = {0, 1}; }, &P::FormatExposure, L""},
        {"focal 58/10", [](P& p) { p.FocalLength = {58, 10}; }, &P::FormatFocalLength, L"5.8 mm"},
        {"focal 58/10, 35 mm", [](P& p) { p.FocalLength = {58, 10}; p.FocalLength35mm = 35; }, &P::FormatFocalLength,
         L"5.8 mm (35mm film eq)"},
        {"focal 0/0, 35 mm", [](P& p) { p.FocalLength35mm = 35; }, &P::FormatFocalLength, L""},
        {"iso 0", [](P&) {}, &P::FormatIso, L""},
        {"iso 200", [](P& p) { p.IsoSpeed = 200; }, &P::FormatIso, L"200"},
        {"iso max", [](P& p) { p.IsoSpeed = 4294967295u; }, &P::FormatIso, L"4294967295"},
        {"white balance 0", [](P&) {}, &P::FormatWhiteBalance, L""},
        {"white balance 1", [](P& p) { p.WhiteBalance = 1; }, &P::FormatWhiteBalance, L"1"},
    };
    for (const auto& c : cases) {
        // A fresh object for each case keeps one setter's values out of the next.
        ImageProperties properties;
        c.set(properties);
        EXPECT_EQ((properties.*c.format)(), c.expected) << c.name;
    }
}

} // namespace
