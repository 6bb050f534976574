// The resampler's row loops with AVX2: the same 32-bit products and sums as
// the plain loops, eight or sixteen at a time, so both give identical bytes.
// Weights that fit in 16 bits are applied two entries at a time (pmaddwd);
// larger ones (enlargements) one at a time with 32-bit products. Only called
// when the processor has AVX2 (Platform::ProcessorHasAvx2).
#include "imaging/resample.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_AVX2 __attribute__((target("avx2")))
#endif

namespace QV::ResampleRows {

#if defined(QV_AVX2)

namespace {

// The 4 × 4 values of four rows at four columns, rearranged so that each
// column's four rows lie together.
QV_AVX2 void Interleave(const uint32_t* const source[4], int width, uint32_t* interleaved)
{
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source[0] + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source[1] + x));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source[2] + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source[3] + x));
        const __m128i ab0 = _mm_unpacklo_epi32(a, b);  // a0 b0 a1 b1
        const __m128i ab1 = _mm_unpackhi_epi32(a, b);  // a2 b2 a3 b3
        const __m128i cd0 = _mm_unpacklo_epi32(c, d);
        const __m128i cd1 = _mm_unpackhi_epi32(c, d);
        auto* out = reinterpret_cast<__m128i*>(interleaved + 4 * x);
        _mm_storeu_si128(out + 0, _mm_unpacklo_epi64(ab0, cd0));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi64(ab0, cd0));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi64(ab1, cd1));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi64(ab1, cd1));
    }
    for (; x < width; ++x)
        for (int r = 0; r < 4; ++r)
            interleaved[4 * x + r] = source[r][x];
}

// Two 16-bit weights in one 32-bit lane, the first in the low half.
QV_AVX2 inline __m256i WeightPair(const int32_t* weights)
{
    return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(weights[0]) & 0xFFFFu) |
                                                  static_cast<uint32_t>(weights[1]) << 16));
}

// The bytes of a and b interleaved (a0 b0 a1 b1 ...) and widened to 16 bits:
// pairs for pmaddwd.
QV_AVX2 inline __m256i PairsLow(__m128i a, __m128i b) { return _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b)); }
QV_AVX2 inline __m256i PairsHigh(__m128i a, __m128i b) { return _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b)); }

// Shifts, then saturates twice (to 16 bits signed, then to bytes): the same
// as clamping each sum to 0..255.
QV_AVX2 inline __m256i Resolve(__m256i a, __m256i b, __m256i c, __m256i d)
{
    const __m256i ab = _mm256_packs_epi32(_mm256_srai_epi32(a, 16), _mm256_srai_epi32(b, 16));
    const __m256i cd = _mm256_packs_epi32(_mm256_srai_epi32(c, 16), _mm256_srai_epi32(d, 16));
    return _mm256_packus_epi16(ab, cd);
}

} // namespace

QV_AVX2 void HorizontalAvx2(const uint32_t* const source[4], int sourceWidth, const ContributorTable& table,
                            uint32_t* interleaved, uint32_t* const output[4])
{
    Interleave(source, sourceWidth, interleaved);
    auto column = [interleaved](int32_t index) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(interleaved + 4 * index));
    };
    const int lists = table.Lists();
    for (int k = 0; k < lists; ++k) {
        const int32_t* indices = table.IndicesOf(k);
        const int32_t* weights = table.WeightsOf(k);
        const int count = table.Count[static_cast<std::size_t>(k)];
        __m256i rows01 = _mm256_setzero_si256();  // rows 0 and 1, four channels each
        __m256i rows23 = _mm256_setzero_si256();
        if (table.Int16Weights) {
            for (int e = 0; e < count; e += 2) {
                const __m128i first = column(indices[e]);
                const __m128i second = column(indices[e + 1]);
                const __m256i weight = WeightPair(weights + e);
                rows01 = _mm256_add_epi32(rows01, _mm256_madd_epi16(PairsLow(first, second), weight));
                rows23 = _mm256_add_epi32(rows23, _mm256_madd_epi16(PairsHigh(first, second), weight));
            }
        } else {
            for (int e = 0; e < count; ++e) {
                const __m128i values = column(indices[e]);
                const __m256i weight = _mm256_set1_epi32(weights[e]);
                rows01 = _mm256_add_epi32(rows01, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(values), weight));
                rows23 = _mm256_add_epi32(
                    rows23, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(values, values)), weight));
            }
        }
        // Lane 0 holds rows 0 and 2, lane 1 rows 1 and 3.
        const __m256i bytes = Resolve(rows01, rows23, rows01, rows23);
        output[0][k] = static_cast<uint32_t>(_mm256_extract_epi32(bytes, 0));
        output[2][k] = static_cast<uint32_t>(_mm256_extract_epi32(bytes, 1));
        output[1][k] = static_cast<uint32_t>(_mm256_extract_epi32(bytes, 4));
        output[3][k] = static_cast<uint32_t>(_mm256_extract_epi32(bytes, 5));
    }
}

QV_AVX2 void VerticalAvx2(const uint32_t* intermediate, const int32_t* offsets, const int32_t* weights, int count,
                          bool int16Weights, uint32_t* output, int width)
{
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // Two pixels (eight channel sums) each.
        __m256i p01 = _mm256_setzero_si256();
        __m256i p23 = _mm256_setzero_si256();
        __m256i p45 = _mm256_setzero_si256();
        __m256i p67 = _mm256_setzero_si256();
        if (int16Weights) {
            for (int e = 0; e < count; e += 2) {
                const uint32_t* first = intermediate + offsets[e] + x;
                const uint32_t* second = intermediate + offsets[e + 1] + x;
                const __m256i weight = WeightPair(weights + e);
                const __m128i a = load(first), b = load(second);
                const __m128i c = load(first + 4), d = load(second + 4);
                p01 = _mm256_add_epi32(p01, _mm256_madd_epi16(PairsLow(a, b), weight));
                p23 = _mm256_add_epi32(p23, _mm256_madd_epi16(PairsHigh(a, b), weight));
                p45 = _mm256_add_epi32(p45, _mm256_madd_epi16(PairsLow(c, d), weight));
                p67 = _mm256_add_epi32(p67, _mm256_madd_epi16(PairsHigh(c, d), weight));
            }
        } else {
            for (int e = 0; e < count; ++e) {
                const uint32_t* row = intermediate + offsets[e] + x;
                const __m256i weight = _mm256_set1_epi32(weights[e]);
                const __m128i low = load(row);
                const __m128i high = load(row + 4);
                p01 = _mm256_add_epi32(p01, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(low), weight));
                p23 = _mm256_add_epi32(p23,
                                       _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(low, low)), weight));
                p45 = _mm256_add_epi32(p45, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(high), weight));
                p67 = _mm256_add_epi32(
                    p67, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(high, high)), weight));
            }
        }
        // Lane 0 ends as pixels 0, 2, 4, 6 and lane 1 as 1, 3, 5, 7.
        const __m256i bytes = Resolve(p01, p23, p45, p67);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + x), _mm256_permutevar8x32_epi32(bytes, order));
    }
    if (x < width)
        VerticalScalar(intermediate + x, offsets, weights, count, output + x, width - x);
}

#else

// Never called without AVX2; the plain loops serve.
void HorizontalAvx2(const uint32_t* const source[4], int, const ContributorTable& table, uint32_t*,
                    uint32_t* const output[4])
{
    for (int r = 0; r < 4; ++r)
        HorizontalScalar(source[r], table, output[r]);
}

void VerticalAvx2(const uint32_t* intermediate, const int32_t* offsets, const int32_t* weights, int count, bool,
                  uint32_t* output, int width)
{
    VerticalScalar(intermediate, offsets, weights, count, output, width);
}

#endif

} // namespace QV::ResampleRows
