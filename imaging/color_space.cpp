/*
 * Converts colours between RGB and Lab, HLS and CMYK. The Lab pair shares LabF, LabInverseF and
 * their constants, so each direction undoes the other up to rounding and clamping; LabRowToRgb
 * applies the inverse to a row. RgbToHls works in integers, while HlsToRgb asks HlsValue for each
 * channel at a shifted hue. The functions keep no state, and their rounding is part of the result.
 */
#include "imaging/color_space.h"

#include <algorithm>
#include <cmath>

namespace QV {
namespace {

// Above kEpsilon the cube root applies, below it a straight line. Both give about 0.206893 at
// 0.008856, so that value is where the inverse switches.
constexpr double kEpsilon = 0.008856;
constexpr double kKappa = 903.3;
constexpr double kLinearSlope = 7.787;
constexpr double kLinearOffset = 16.0 / 116.0;
constexpr double kCubeRootOfEpsilon = 0.206893;

double LabF(double t) { return t > kEpsilon ? std::cbrt(t) : kLinearSlope * t + kLinearOffset; }

double LabInverseF(double f) { return f > kCubeRootOfEpsilon ? f * f * f : (f - kLinearOffset) / kLinearSlope; }

// Adding 0.5 and truncating toward zero: -3.7 becomes -3, not -4.
int RoundHalfUp(double value) { return static_cast<int>(value + 0.5); }

int ClampChannel(int value) { return std::clamp(value, 0, 255); }

// The single-precision factors of the hue-lightness-saturation conversion.
constexpr float kByteToUnit = 0.003921569f;
// 360 / 255: the hue byte 170 becomes 240 degrees.
constexpr float kStepToDegrees = 1.4117647f;
constexpr double kOneSixtieth = double{0.016666668f};

} // namespace

void RgbToLab(int r, int g, int b, int& lOut, int& aOut, int& bOut)
{
    // Divided by 255 and by the white point's X and Z.
    const double x = (0.412453 * r + 0.35758 * g + 0.180423 * b) * 0.004125986502742873;
    // The weights add up to 1, so white gives y = 1 and L = 116 - 16 = 100.
    const double y = (0.212671 * r + 0.71516 * g + 0.072169 * b) * 0.00392156862745098;
    const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) * 0.0036018867691425065;
    const double fx = LabF(x);
    const double fy = LabF(y);
    const double fz = LabF(z);
    // The dark branch: RGB (1, 1, 1) has y = 0.0039, and 903.3 * y = 3.54 rounds to L = 4.
    lOut = y > kEpsilon ? RoundHalfUp(116.0 * fy - 16.0) : RoundHalfUp(kKappa * y);
    aOut = RoundHalfUp(500.0 * (fx - fy));
    bOut = RoundHalfUp(200.0 * (fy - fz));
}

void LabToRgb(int l, int a, int b, int& rOut, int& gOut, int& bOut)
{
    const double cube = (l + 16.0) / 116.0;
    double y = cube * cube * cube;
    // The cube holds only above kEpsilon. L = 4 gives 0.0051, so y is taken from the line instead:
    // 4 / 903.3 = 0.0044.
    if (y < kEpsilon)
        y = l / kKappa;
    const double fy = LabF(y);
    // The factors 0.002 and 0.005 undo the 500 and 200 of RgbToLab; 242.36628 and 277.63227 are
    // the white point's X and Z times 255.
    const double x = LabInverseF(fy + 0.002 * a) * 242.36628;
    const double z = LabInverseF(fy - 0.005 * b) * 277.63227;
    // Scaled only now, because fy needed y in the range 0 to 1.
    y *= 255.0;
    rOut = ClampChannel(RoundHalfUp(3.240479 * x - 1.53715 * y - 0.498535 * z));
    gOut = ClampChannel(RoundHalfUp(-0.969256 * x + 1.875992 * y + 0.041556 * z));
    bOut = ClampChannel(RoundHalfUp(0.055648 * x - 0.204043 * y + 1.057311 * z));
}

void LabRowToRgb(const uint8_t* src, int count, uint8_t* dst)
{
    for (int i = 0; i < count; ++i, src += 3, dst += 3) {
        // All three bytes are read before any is written, which lets dst be src.
        const int l = src[2];
        const int a = src[1];
        const int b = src[0];
        int r = 0, g = 0, bl = 0;
        LabToRgb(l, a, b, r, g, bl);
        dst[0] = static_cast<uint8_t>(r);
        dst[1] = static_cast<uint8_t>(g);
        dst[2] = static_cast<uint8_t>(bl);
    }
}

void RgbToHls(int r, int g, int b, int& h, int& s, int& l)
{
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    // Half of max + min, rounded up: a sum of 255 gives 128.
    l = ((max + min) * 255 + 255) / 510;
    if (max == min) {
        s = 0;
        h = 170;  // undefined hue
        return;
    }
    const int d = max - min;
    // The largest spread possible at this lightness. It cannot be 0, as max and min differ here.
    const int sum = l <= 127 ? max + min : 510 - max - min;
    s = (d * 255 + sum / 2) / sum;
    // Each distance from the maximum is scaled to 0..42, about a sixth of the 255-step circle, on
    // which red sits at 0, green at 85 and blue at 170.
    const int rd = ((max - r) * 42 + d / 2) / d;
    const int gd = ((max - g) * 42 + d / 2) / d;
    const int bd = ((max - b) * 42 + d / 2) / d;
    if (r == max)
        h = bd - gd;
    else if (g == max)
        h = 85 + rd - bd;
    else
        h = 170 + gd - rd;
    // Reds leaning to blue fall below 0: (255, 0, 128) gives 21 - 42 = -21, which becomes 234.
    if (h < 0)
        h += 255;
    if (h > 255)
        h -= 255;
}

double HlsValue(double m1, double m2, double hue)
{
    if (hue > 360.0)
        hue -= 360.0;
    if (hue < 0.0)
        hue += 360.0;
    // The channel climbs from m1 to m2 over 60 degrees, stays there until 180, falls back by 240
    // and rests at m1.
    if (hue < 60.0)
        return m1 + (m2 - m1) * hue * kOneSixtieth;
    if (hue < 180.0)
        return m2;
    if (hue < 240.0)
        return m1 + (m2 - m1) * (240.0 - hue) * kOneSixtieth;
    return m1;
}

void HlsToRgb(int h, int s, int l, int& r, int& g, int& b)
{
    // The factors are single-precision values, the arithmetic is not: full
    // red comes out as (255, 1, 1) because 1/255 rounded to a float is a hair
    // above 1/255, and a float product would give 254 for the 255.
    const double lightness = l * double{kByteToUnit};
    const double saturation = s * double{kByteToUnit};
    const double hue = h * double{kStepToDegrees};
    const double m2 = lightness <= 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - lightness * saturation;
    const double m1 = 2.0 * lightness - m2;
    if (s == 0) {
        r = g = b = static_cast<int>(lightness * 255.0);
        return;
    }
    // For hue 0, red is read at 120 degrees and gets m2; green at 0 and blue at 240 get m1.
    r = static_cast<int>(255.0 * HlsValue(m1, m2, hue + 120.0));
    g = static_cast<int>(255.0 * HlsValue(m1, m2, hue));
    b = static_cast<int>(255.0 * HlsValue(m1, m2, hue - 120.0));
}

void CmykRowToBgr(uint8_t* dst, const uint8_t* src, int count)
{
    for (int i = 0; i < count; ++i, src += 4, dst += 3) {
        // Ink multiplies: each channel is what the colour's ink and the black
        // ink let through, (255 - C)(255 - K) / 255, rounded. Subtracting the
        // two would clip every shadow to black.
        const int through = 255 - src[3];
        // Adding 127 before dividing by 255 rounds to nearest. The ink order C, M, Y is reversed
        // to give B, G, R.
        dst[0] = static_cast<uint8_t>(((255 - src[2]) * through + 127) / 255);
        dst[1] = static_cast<uint8_t>(((255 - src[1]) * through + 127) / 255);
        dst[2] = static_cast<uint8_t>(((255 - src[0]) * through + 127) / 255);
    }
}

} // namespace QV
