// Whole-image pixel operations (declared with QV::Image and QV::Page): quarter
// turns, free rotation by three shears, coalescing animation frames, format
// conversion, rectangle outlines and colour histograms. This header holds the
// histogram record and the line shear they share. Used by the filters, the
// image sinks' automatic rotation and the image-viewing state.
#pragma once

#include <cstdint>

namespace QV {

// Counts of the displayed blue, green and red levels of an image, and the
// largest count in any of the three tables.
struct ImageHistograms {
    uint32_t Blue[256] = {};
    uint32_t Green[256] = {};
    uint32_t Red[256] = {};
    uint32_t Max = 0;

    void Clear() { *this = ImageHistograms(); }
};

// Moves n source values by offset places and a weight/256 (0-255) of a place
// into m destination values: each value leaves weight/256 of every channel to
// the next place, so the line moves by fractions without resampling.
// Destination places that no source value reaches become 0.
void SkewLine(uint32_t* destination, int m, const uint32_t* source, int n, int offset, int weight);

} // namespace QV
