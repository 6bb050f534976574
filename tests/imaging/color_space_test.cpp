/*
 * Checks the colour conversions against tables of worked values: RGB to Lab and back, RGB to hue,
 * saturation and lightness and back, and CMYK rows to BGR. The integer tables compare exactly, so
 * a change of rounding shows. Each direction has its own table because the two do not undo each
 * other exactly: red becomes Lab 53, 80, 67, which comes back as 253, 0, 0.
 */
#include "imaging/color_space.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace QV;
using Triple = std::array<int, 3>;

TEST(ColorSpace, RgbToLab)
{
    struct Case {
        Triple rgb;
        Triple lab;
    };
    // Channels enter as linear light, with no gamma step: grey 128 has Y = 128 / 255 = 0.502, and
    // 116 * cbrt(0.502) - 16 = 76.2 gives L 76.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{255, 255, 255}, {100, 0, 0}},
        {{255, 0, 0}, {53, 80, 67}},
        {{0, 255, 0}, {88, -85, 83}},
        {{0, 0, 255}, {32, 79, -107}},
        {{1, 1, 1}, {4, 0, 0}},  // below the linear threshold
        {{128, 128, 128}, {76, 0, 0}},
    };
    for (const auto& c : cases) {
        Triple lab{};
        RgbToLab(c.rgb[0], c.rgb[1], c.rgb[2], lab[0], lab[1], lab[2]);
        EXPECT_EQ(lab, c.lab) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];
    }
}

TEST(ColorSpace, LabToRgb)
{
    struct Case {
        Triple lab;
        Triple rgb;
    };
    const Case cases[] = {
        {{100, 0, 0}, {255, 255, 255}},
        {{53, 80, 67}, {253, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{5, 0, 0}, {1, 1, 1}},             // below the linear threshold
        {{100, 127, 127}, {255, 16, 0}},    // clamped at both ends
        {{50, -128, 0}, {0, 83, 45}},
        {{30, -40, 90}, {4, 22, 0}},
    };
    for (const auto& c : cases) {
        Triple rgb{};
        LabToRgb(c.lab[0], c.lab[1], c.lab[2], rgb[0], rgb[1], rgb[2]);
        EXPECT_EQ(rgb, c.rgb) << c.lab[0] << "," << c.lab[1] << "," << c.lab[2];
    }
}

TEST(ColorSpace, LabRowTakesBALAsUnsignedBytesAndWorksInPlace)
{
    // A source pixel holds b, a, L in that order, while the result starts with red. Source and
    // target are one buffer, so a pixel's three bytes must be read before the first is written.
    std::vector<uint8_t> row = {0, 0, 100, 67, 80, 53};
    LabRowToRgb(row.data(), 2, row.data());
    EXPECT_EQ(row, (std::vector<uint8_t>{255, 255, 255, 253, 0, 0}));
    // 200 as a or b is 200, not -56.
    const uint8_t src[3] = {0, 200, 50};
    uint8_t dst[3];
    LabRowToRgb(src, 1, dst);
    Triple expected{};
    LabToRgb(50, 200, 0, expected[0], expected[1], expected[2]);
    EXPECT_EQ((Triple{dst[0], dst[1], dst[2]}), expected);
}

TEST(ColorSpace, RgbToHls)
{
    struct Case {
        Triple rgb;
        Triple hsl;
    };
    // The triples run hue, saturation, lightness. A full turn of hue is 255 steps, so green is 85
    // and blue 170; greys get 170. A negative hue gains one turn: -2 + 255 = 253.
    const Case cases[] = {
        {{0, 0, 0}, {170, 0, 0}},
        {{77, 77, 77}, {170, 0, 77}},
        {{255, 255, 255}, {170, 0, 255}},
        {{255, 0, 0}, {0, 255, 128}},
        {{0, 255, 0}, {85, 255, 128}},
        {{0, 0, 255}, {170, 255, 128}},
        {{255, 0, 10}, {253, 255, 128}},  // Gd 42, Bd 40: a raw hue of -2
        {{200, 150, 100}, {21, 121, 150}},
        {{10, 20, 30}, {149, 128, 20}},
        {{30, 200, 60}, {92, 188, 115}},
    };
    for (const auto& c : cases) {
        Triple hsl{};
        RgbToHls(c.rgb[0], c.rgb[1], c.rgb[2], hsl[0], hsl[1], hsl[2]);
        EXPECT_EQ(hsl, c.hsl) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];
    }
}

TEST(ColorSpace, HlsToRgb)
{
    struct Case {
        Triple hsl;
        Triple rgb;
    };
    // Results are cut off, not rounded: for 21, 121, 150 the larger bound is 150 + 121 - 150 * 121
    // / 255 = 199.8, which gives 199.
    const Case cases[] = {
        {{0, 0, 200}, {200, 200, 200}},
        {{0, 255, 128}, {255, 1, 1}},  // the single-precision 1/255 puts m1 just above 1/255
        {{85, 255, 128}, {1, 255, 1}},
        {{170, 255, 128}, {1, 1, 255}},
        {{21, 121, 150}, {199, 149, 100}},
        {{255, 255, 64}, {128, 0, 0}},
    };
    for (const auto& c : cases) {
        Triple rgb{};
        HlsToRgb(c.hsl[0], c.hsl[1], c.hsl[2], rgb[0], rgb[1], rgb[2]);
        EXPECT_EQ(rgb, c.rgb) << c.hsl[0] << "," << c.hsl[1] << "," << c.hsl[2];
    }
}

TEST(ColorSpace, HlsValueWrapsTheHueOnceAndFollowsTheFourSegments)
{
    struct Case {
        double hue;
        double value;
    };
    // The value rises up to 60 degrees and falls from 180 to 240: 30 gives 0.2 + 0.6 * 30 / 60 =
    // 0.5.
    const Case cases[] = {
        {0, 0.2}, {30, 0.5}, {60, 0.8}, {179, 0.8}, {210, 0.5}, {240, 0.2}, {390, 0.5}, {-330, 0.5}, {-90, 0.2},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(HlsValue(0.2, 0.8, c.hue), c.value, 1e-6) << c.hue;
}

TEST(ColorSpace, CmykRowToBgr)
{
    // The third pixel has C 200 and K 100, so its red, the last byte of the three, is 55 * 155 /
    // 255 = 33.
    const uint8_t src[] = {0, 0, 0, 0, 0, 0, 0, 255, 200, 0, 0, 100, 10, 20, 30, 40};
    uint8_t dst[12];
    CmykRowToBgr(dst, src, 4);
    // The inks multiply: a shadow keeps its colour instead of clipping.
    const uint8_t expected[] = {255, 255, 255, 0, 0, 0, 155, 155, 33, 190, 198, 207};
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 12), std::vector<uint8_t>(expected, expected + 12));
}

} // namespace
