// Reduces each page of an image to an 8-bit paletted page of at most 254
// colours with Xiaolin Wu's variance-minimising quantizer (greedy orthogonal
// cuts of the RGB cube over 33 × 33 × 33 cumulative moment tables). The body of
// the "Quantize" filter. One quantizer lives per page; its tables are counted in
// QV::TempBufferBytes while they exist.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/page.h"

namespace QV {

class Image;
class IStatus;

class WuQuantizer {
public:
    static constexpr int kMaxColours = 254;

    // Appends one format-3 page per input page, in order, each with the source
    // page's rectangle and its own palette, then moves the output's origin to
    // (0, 0). When the status (may be null) reports cancelled after a page, the
    // pages appended so far are removed and the result is false; otherwise true.
    // Throws std::bad_alloc when a table cannot be made.
    static bool QuantizeImage(const Image& input, Image& output, IStatus* status);

    // Allocates and zeroes the moment tables and the cell index of every pixel.
    explicit WuQuantizer(const Page& page);
    WuQuantizer(const WuQuantizer&) = delete;
    WuQuantizer& operator=(const WuQuantizer&) = delete;
    ~WuQuantizer();

    // Histogram, moments, cuts, palette and mapping: appends the quantized page
    // to the output image. Always true; throws std::bad_alloc.
    bool Quantize(Image& output);

    // The number of boxes the last Quantize ended with (1 .. 254).
    int GetColourCount() const { return m_colourCount; }

private:
    // A box of cells: lower bounds exclusive, upper bounds inclusive, 0-32.
    struct Box {
        int r0, r1, g0, g1, b0, b1;
        int volume;
    };
    enum Axis { Red, Green, Blue };

    void FreeTables();
    void Histogram();
    void Moments();
    int Cut();
    bool CutBox(Box& set1, Box& set2) const;
    double Maximize(const Box& cube, Axis dir, int first, int last, int& cut, int64_t wholeR, int64_t wholeG,
                    int64_t wholeB, int64_t wholeW) const;
    double Variance(const Box& cube) const;
    void Map(Image& output, int colourCount);

    Page m_page;
    uint32_t m_width;
    uint32_t m_height;
    int64_t m_stride;
    // Moments indexed r × 1089 + g × 33 + b. The sums are 64-bit: over a large
    // photo a channel's sum passes 2^31 long before the pixel count does.
    int64_t* m_weights = nullptr;
    int64_t* m_red = nullptr;
    int64_t* m_green = nullptr;
    int64_t* m_blue = nullptr;
    float* m_squares = nullptr;
    uint16_t* m_cells = nullptr;  // the cell of every pixel, rows from the top
    Box m_boxes[kMaxColours] = {};
    int m_colourCount = 0;
};

} // namespace QV
