/*
 * Checks the loops that turn stored pixel rows into 32-bit colours or indices, swap and invert
 * channels, and shrink rows by averaging. The averaging has two steps: AccumulateRow adds source
 * pixels into cells, which the tests hand over zeroed, and ResolveCells32 or ResolveCells555
 * divides the sums into pixels. Inputs are short enough for the expected values to be worked out
 * by hand.
 */
#include "imaging/row_converters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace QV;
using Values = std::vector<uint32_t>;

using Unpack = void (*)(uint32_t*, const uint8_t*, int, int);

// One converter run. The length of expected is also the number of pixels asked for, and start
// counts pixels, not bytes.
struct UnpackCase {
    const char* name;
    Unpack unpack;
    std::vector<uint8_t> row;
    int start;
    Values expected;
};

TEST(RowConverters, UnpackFromAStartColumn)
{
    // From column 6, the 1-bit row takes the last two bits of 0x01 and the first two of 0x80: 0,
    // 1, 1, 0. A full 555 channel becomes 31 << 3 = 0xF8, not 0xFF, and the top bit of 0x8000 is
    // ignored; green in 565 has six bits, so 63 << 2 = 0xFC.
    const UnpackCase cases[] = {
        {"1-bit first pixel in bit 7", UnpackRow1, {0x80, 0, 0, 0}, 0, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"1-bit pixel 31 in bit 0 of byte 3", UnpackRow1, {0, 0, 0, 0x01}, 29, {0, 0, 1}},
        {"1-bit across a byte", UnpackRow1, {0x01, 0x80, 0, 0}, 6, {0, 1, 1, 0}},
        {"2-bit", UnpackRow2, {0b11100100, 0, 0, 0}, 0, {3, 2, 1, 0}},
        {"2-bit from column 3", UnpackRow2, {0b11100100, 0b10000000, 0, 0}, 3, {0, 2, 0}},
        {"4-bit", UnpackRow4, {0xA5, 0x3C, 0, 0}, 0, {0x0A, 0x05, 0x03, 0x0C}},
        {"4-bit from an odd column", UnpackRow4, {0xA5, 0x3C, 0, 0}, 1, {0x05, 0x03}},
        {"grey", GreyRow8, {0x80, 0x00, 0xFF, 0}, 0, {0x00808080, 0, 0x00FFFFFF}},
        {"grey from column 2", GreyRow8, {0x80, 0x00, 0x7F, 0}, 2, {0x007F7F7F}},
        {"555", Row555ToArgb, {0xFF, 0x7F, 0x00, 0x80, 0x1F, 0x00}, 0, {0xFFF8F8F8, 0xFF000000, 0xFF0000F8}},
        {"555 from column 1", Row555ToArgb, {0, 0, 0x00, 0x7C, 0xE0, 0x03}, 1, {0xFFF80000, 0xFF00F800}},
        {"565", Row565ToArgb, {0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07}, 0, {0xFFF8FCF8, 0xFFF80000, 0xFF00FC00}},
        {"565 from column 2", Row565ToArgb, {0, 0, 0, 0, 0x1F, 0x00}, 2, {0xFF0000F8}},
        {"24-bit", Row24ToArgb, {0x01, 0x02, 0x03, 0xFF, 0xFE, 0xFD}, 0, {0xFF030201, 0xFFFDFEFF}},
        {"24-bit from column 1", Row24ToArgb, {0x01, 0x02, 0x03, 0x10, 0x20, 0x30}, 1, {0xFF302010}},
        {"24-bit, four at a time and the rest", Row24ToArgb,
         {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 1,
         {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A, 0xFF0F0E0D, 0xFF121110}},
    };
    for (const auto& c : cases) {
        // Filled with a marker, so a pixel the converter skips shows as a difference instead of
        // passing as 0.
        Values out(c.expected.size(), 0xDEADBEEF);
        c.unpack(out.data(), c.row.data(), static_cast<int>(out.size()), c.start);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(RowConverters, PaletteRowsLookUpEveryIndex)
{
    Values palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = (i << 24) | (i * 0x000301);  // a distinct colour and alpha per entry
    // The first byte reads as 1, 0, 1, 1 in single bits, 2, 3, 0, 2 in pairs and 0xB, 0x2 in
    // nibbles. The counts of 5 and 3 below reach into the second byte.
    const std::vector<uint8_t> row = {0b10110010, 0x5A, 0x00, 0xFF};
    auto run = [&](auto convert, int count) {
        Values out(count);
        convert(out.data(), row.data(), count, palette.data());
        return out;
    };
    // These converters force alpha to 0xFF whatever the entry holds; PaletteRow8Alpha passes the
    // entry's own alpha on.
    auto opaque = [&](uint32_t i) { return palette[i] | 0xFF000000; };
    EXPECT_EQ(run(PaletteRow1, 4), (Values{opaque(1), opaque(0), opaque(1), opaque(1)}));
    EXPECT_EQ(run(PaletteRow2, 5), (Values{opaque(2), opaque(3), opaque(0), opaque(2), opaque(1)}));
    EXPECT_EQ(run(PaletteRow4, 3), (Values{opaque(0xB), opaque(0x2), opaque(0x5)}));
    EXPECT_EQ(run(PaletteRow8, 4), (Values{opaque(0xB2), opaque(0x5A), opaque(0), opaque(0xFF)}));
    EXPECT_EQ(run(PaletteRow8Alpha, 4), (Values{palette[0xB2], palette[0x5A], palette[0], palette[0xFF]}));
}

TEST(RowConverters, ChannelSwapsAndInversion)
{
    const std::vector<uint8_t> bgr = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> rgb(6);
    CopySwapRedBlue24(rgb.data(), bgr.data(), 2);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));

    Values row = {0x80FF0000, 0x00123456, 0xFF000000};
    Values swapped(3);
    SwapRedBlue32(swapped.data(), row.data(), 3);
    EXPECT_EQ(swapped, (Values{0x800000FF, 0x00563412, 0xFF000000}));
    InvertRow32(row.data(), row.data(), 3);  // in place, as the negate filter uses it
    EXPECT_EQ(row, (Values{0x8000FFFF, 0x00EDCBA9, 0xFFFFFFFF}));
}

struct AccumulateMode {
    const char* name;
    bool alphaAware;
    bool exactRow;
};
// The resolving test picks modes by position, so its expected values depend on this order.
constexpr AccumulateMode kModes[] = {
    {"alpha-aware", true, false}, {"exact row", false, true}, {"sampled", false, false}};

TEST(AveragingCell, EqualWidthsVisitOneCellPerPixelInEveryMode)
{
    const Values src = {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F};
    for (const auto& mode : kModes) {
        std::vector<AveragingCell> cells(src.size(), AveragingCell{});
        AccumulateRow(src.data(), cells.data(), 5, 5, mode.alphaAware, mode.exactRow);
        Values resolved(src.size());
        ResolveCells32(cells.data(), resolved.data(), 5);
        for (std::size_t i = 0; i < src.size(); ++i) {
            EXPECT_EQ(cells[i].ColourCount, 1u) << mode.name << " cell " << i;
            // The top byte is left out because only the alpha-aware mode gathers alpha.
            EXPECT_EQ(resolved[i] & 0xFFFFFF, src[i] & 0xFFFFFF) << mode.name << " cell " << i;
        }
    }
}

TEST(AveragingCell, WalkSpreadsEveryPixelEvenlyOverTheCells)
{
    for (int w = 1; w <= 40; ++w) {
        // Each pixel has a blue of 1, so a cell's BlueSum must equal its pixel count.
        const Values src(w, 0xFF000001);
        for (int target = 1; target <= w; ++target) {
            for (const bool alphaAware : {true, false}) {
                std::vector<AveragingCell> cells(target, AveragingCell{});  // exact size: ASan sees overruns
                AccumulateRow(src.data(), cells.data(), target, w, alphaAware, true);
                uint32_t total = 0;
                // For 7 pixels into 3 cells the limits are 7 / 3 = 2 and (7 + 2) / 3 = 3.
                const auto fewest = static_cast<uint32_t>(w / target);
                const auto most = static_cast<uint32_t>((w + target - 1) / target);
                for (const AveragingCell& cell : cells) {
                    EXPECT_GE(cell.ColourCount, fewest) << w << " -> " << target;
                    EXPECT_LE(cell.ColourCount, most) << w << " -> " << target;
                    EXPECT_EQ(cell.BlueSum, cell.ColourCount);
                    EXPECT_EQ(cell.SeenCount, alphaAware ? cell.ColourCount : 0u);
                    total += cell.ColourCount;
                }
                // The limits alone would accept 2 + 2 + 2 = 6 for those 7 pixels; the total shows
                // that none is lost or counted twice.
                EXPECT_EQ(total, static_cast<uint32_t>(w)) << w << " -> " << target;
            }
        }
    }
}

TEST(AveragingCell, AccumulatesByModeAndResolvesRoundedAverages)
{
    // Four pixels into two cells: an opaque pair, then a transparent and a half-transparent pixel.
    const Values src = {0xFF0A1401, 0xFF0B1502, 0x00FFFFFF, 0x80204060};
    struct Case {
        AccumulateMode mode;
        Values resolved;
    };
    // Alpha-aware mode leaves the transparent pixel's white out, so 0x204060 stays unchanged.
    // Exact-row mode includes it: red is (0xFF + 0x20 + 1) / 2 = 0x90.
    const Case cases[] = {
        // colours averaged over coloured pixels; alpha over all pixels seen: (0 + 0x80) / 2
        {kModes[0], {0xFF0B1502, 0x40204060}},
        // every pixel counts; no alpha is gathered, so the top byte is count / 2
        {kModes[1], {0x010B1502, 0x0190A0B0}},
        // one pixel per cell: src[0] and src[2]
        {kModes[2], {0x000A1401, 0x00FFFFFF}},
    };
    for (const auto& c : cases) {
        std::vector<AveragingCell> cells(2, AveragingCell{});
        AccumulateRow(src.data(), cells.data(), 2, 4, c.mode.alphaAware, c.mode.exactRow);
        Values resolved(2);
        ResolveCells32(cells.data(), resolved.data(), 2);
        EXPECT_EQ(resolved, c.resolved) << c.mode.name;
    }
}

TEST(AveragingCell, ResolveEdgeCells)
{
    // The fields are the blue, green and red sums, the coloured pixels, the alpha sum and the
    // pixels seen. Half the divisor is added before dividing: the fourth cell has blue (254 + 1) /
    // 3 = 85 = 0x55 and alpha (600 + 2) / 5 = 120 = 0x78. A count of 0 must give 0 without
    // dividing by it.
    const AveragingCell cells[] = {
        {0, 0, 0, 0, 0, 0},               // nothing seen: black, transparent
        {0x12, 0x34, 0x56, 1, 0x78, 1},   // one pixel: its bytes unchanged
        {3, 5, 7, 2, 0, 2},               // (sum + 1) / 2 rounds halves up
        {254, 255, 1, 3, 600, 5},         // alpha over the pixels seen, colour over the coloured
        {0, 0, 0, 0, 0, 4},               // only transparent pixels seen
    };
    Values out(std::size(cells));
    ResolveCells32(cells, out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(out, (Values{0x00000000, 0x78563412, 0x00040302, 0x78005555, 0x00000000}));

    std::vector<uint16_t> words(std::size(cells) + 1, 0xBEEF);  // odd count, one guard word
    // A 555 word keeps the upper five bits of each average, so the third cell, with averages below
    // 8, becomes 0, and 765 / 3 = 255 in each channel gives 0x7FFF.
    const AveragingCell grey[] = {{0, 0, 0, 0, 0, 0}, {0x12, 0x34, 0x56, 1, 0, 0}, {3, 5, 7, 2, 0, 2},
                                  {765, 765, 765, 3, 0, 0}, {16, 32, 64, 2, 0, 0}};
    ResolveCells555(grey, words.data(), 5);
    EXPECT_EQ(words, (std::vector<uint16_t>{0x0000, (0x50 << 7) | (0x30 << 2) | (0x12 >> 3), 0x0000, 0x7FFF,
                                            (0x20 << 7) | (0x10 << 2) | (8 >> 3), 0xBEEF}));
}

} // namespace
