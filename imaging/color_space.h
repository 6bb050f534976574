// Single colours between the program's 8-bit RGB and three other models: CIE
// L*a*b* (through XYZ with the D65 white and the sRGB primaries, RGB taken as
// linear light), an integer hue-lightness-saturation model (0..255 each, hue
// 170 for greys) and the CMYK rows some JPEG files store. The colour filters,
// the red-eye filter and the TIFF, PSD and JPEG readers use them. The results
// are fixed to the last unit: filters and stored pixels depend on them.
#pragma once

#include <cstdint>

namespace QV {

// L on the scale 0..100, a and b signed, each rounded.
void RgbToLab(int r, int g, int b, int& lOut, int& aOut, int& bOut);
// Each channel clamped to 0..255.
void LabToRgb(int l, int a, int b, int& rOut, int& gOut, int& bOut);
// count triplets of (b, a, L) bytes, each unsigned, to (R, G, B) bytes. dst may be src.
void LabRowToRgb(const uint8_t* src, int count, uint8_t* dst);

// Integer arithmetic; a grey gives S = 0 and H = 170.
void RgbToHls(int r, int g, int b, int& h, int& s, int& l);
// Double arithmetic with single-precision factors, truncated to integers.
void HlsToRgb(int h, int s, int l, int& r, int& g, int& b);
// One channel of HlsToRgb: hue in degrees, wrapped once into 0..360.
double HlsValue(double m1, double m2, double hue);

// count 4-byte (C, M, Y, K) values to (B, G, R) triplets: each channel is
// (255 - its ink)(255 - black) / 255, rounded.
void CmykRowToBgr(uint8_t* dst, const uint8_t* src, int count);

} // namespace QV
