// The sixteen resampling kernels and the contributor lists of the two-pass
// resampler (QV::Image::Resample, in resample.cpp): for each output column or
// row, the source pixels it draws on and their 16.16 fixed-point weights. The
// resize filter's methods after "Optimised" are these kernels in table order.
#pragma once

#include <cstdint>
#include <vector>

namespace QV {

// f(x, support): x is the distance from the output sample's centre in source
// pixels (scaled to output pixels when shrinking). Kernels that are zero
// outside a range say so; the bare windows are only asked within the support.
using ResampleKernelFunction = double (*)(double x, double support);

struct ResampleKernel {
    ResampleKernelFunction Function;
    double Support;
};

constexpr int kResampleKernelCount = 16;

// Row `index` of the table: 0 "Box Point", 1 "Box Large", 2 "Box Small",
// 3 "Triangle", 4 "Hermite", 5 "Hanning", 6 "Hamming", 7 "Blackman",
// 8 "Gaussian", 9 "Quadratic", 10 "Cubic", 11 "Catrom", 12 "Mitchell",
// 13 "Lanczos", 14 "Blackman Bessel", 15 "Blackman Sinc". Any other index
// gives row 0.
const ResampleKernel& GetResampleKernel(int index);

// The contributor lists of one axis. Every list is padded to Width entries
// with weight-0 entries on a valid index, so the row loops may take the
// entries in pairs.
struct ContributorTable {
    int Width = 0;                // entries per list: even, at least 2
    bool Int16Weights = false;    // every weight lies within -32768..32767
    std::vector<int32_t> Count;   // the real entries of each list
    std::vector<int32_t> Index;   // Width per list: source index times the stride
    std::vector<int32_t> Weight;  // Width per list: 16.16, summing to about 65536

    int Lists() const { return static_cast<int>(Count.size()); }
    const int32_t* IndicesOf(int list) const { return Index.data() + static_cast<std::size_t>(list) * Width; }
    const int32_t* WeightsOf(int list) const { return Weight.data() + static_cast<std::size_t>(list) * Width; }
};

// The lists for outputSize samples drawn from sourceSize (both at least 1) at
// `scale` (output / source size of the whole image): every source index is
// clamped to the edge and multiplied by indexStride. A list whose weights sum
// to 0 (every sample of "Box Point" that falls between source pixels, or an
// extreme reduction) takes the source pixel nearest its centre in full.
ContributorTable BuildContributors(int sourceSize, int outputSize, double scale, const ResampleKernel& kernel,
                                   int32_t indexStride);

// The row loops of both passes. Each output byte is the weighted sum of its
// source bytes shifted down 16 bits and clamped to 0..255.
namespace ResampleRows {

// One source row of sourceWidth values to table.Lists() values.
void HorizontalScalar(const uint32_t* source, const ContributorTable& table, uint32_t* output);
// Four source rows at once (pointers may repeat), each to its output row;
// `interleaved` is room for 4 × sourceWidth values.
void HorizontalAvx2(const uint32_t* const source[4], int sourceWidth, const ContributorTable& table,
                    uint32_t* interleaved, uint32_t* const output[4]);
// One output row of `width` values from the rows of the intermediate image at
// the list's offsets.
void VerticalScalar(const uint32_t* intermediate, const int32_t* offsets, const int32_t* weights, int count,
                    uint32_t* output, int width);
// With int16Weights (the table's Int16Weights), the entries are taken in
// pairs: an odd count needs one more (weight-0) entry after the list.
void VerticalAvx2(const uint32_t* intermediate, const int32_t* offsets, const int32_t* weights, int count,
                  bool int16Weights, uint32_t* output, int width);

} // namespace ResampleRows

} // namespace QV
