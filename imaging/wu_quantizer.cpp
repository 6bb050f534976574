/*
 * Turns each page into paletted pixels in four stages that must run in order: a histogram over
 * colour cells, cumulative sums made from it in place, greedy splitting of the colour cube into
 * boxes, and the writing of palette and pixel indexes. After the second stage the sums over a box
 * take eight table reads, which is what makes trying every cut position affordable. The cell noted
 * for each pixel in the first stage lets the last one finish without rendering the page again.
 * Since counts are overwritten by sums, a quantizer serves a single run.
 */
#include "imaging/wu_quantizer.h"

#include <cstring>
#include <new>

#include "base/exceptions.h"
#include "base/referenced.h"
#include "base/status.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"

namespace QV {
namespace {

constexpr int kSide = 33;  // 32 levels per channel and the zero plane
constexpr int kPlane = kSide * kSide;
// That is 35937 cells, so the highest index, 35936, fits the uint16_t in which Histogram keeps a
// pixel's cell. A side above 40 would no longer fit.
constexpr std::size_t kCells = static_cast<std::size_t>(kSide) * kPlane;

// Blue varies fastest: Index(1, 1, 1) is 1089 + 33 + 1 = 1123. Stepping one red level is therefore
// a move of kPlane entries, which Moments uses.
constexpr int Index(int r, int g, int b) { return r * kPlane + g * kSide + b; }

template <typename T>
T* AllocZeroed(std::size_t count)
{
    // Without this test the byte count could wrap, and callers would index far past a block that
    // is too small.
    if (count > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    auto* block = static_cast<T*>(AllocCounted(count * sizeof(T)));
    std::memset(block, 0, count * sizeof(T));
    return block;
}

// A temporary block counted in QV::TempBufferBytes for the length of a scope.
template <typename T>
class CountedArray {
public:
    explicit CountedArray(std::size_t count) : m_data(AllocZeroed<T>(count)) {}
    ~CountedArray() { FreeCounted(m_data); }
    // The destructor frees the block, so a copy would free it a second time.
    CountedArray(const CountedArray&) = delete;
    CountedArray& operator=(const CountedArray&) = delete;
    T& operator[](std::size_t i) { return m_data[i]; }
    T* get() { return m_data; }

private:
    T* m_data;
};

// Sums a box by inclusion and exclusion over its eight corners, valid only once Moments has run.
// Lower bounds are exclusive, so they may be 0. Plane 0 on each axis stays zero, so with all three
// lower bounds at 0 only the first term counts.
template <typename T>
T Volume(const int r0, const int r1, const int g0, const int g1, const int b0, const int b1, const T* m)
{
    return m[Index(r1, g1, b1)] - m[Index(r1, g1, b0)] - m[Index(r1, g0, b1)] + m[Index(r1, g0, b0)] -
           m[Index(r0, g1, b1)] + m[Index(r0, g1, b0)] + m[Index(r0, g0, b1)] - m[Index(r0, g0, b0)];
}

} // namespace

// The two images must be different objects, because pages are added to output while those of input
// are being walked.
bool WuQuantizer::QuantizeImage(const Image& input, Image& output, IStatus* status)
{
    // Pages already in the output are kept on cancellation: with two there beforehand, the list is
    // cut back to two.
    const std::size_t firstNew = output.Pages.size();
    for (const Page& page : input.Pages) {
        {
            // The inner scope frees this page's tables before the status is asked and before the
            // next page allocates its own.
            WuQuantizer quantizer(page);
            quantizer.Quantize(output);
        }
        // A cancelled run leaves nothing behind that could pass for a result.
        if (status != nullptr && status->IsCancelled()) {
            output.Pages.resize(firstNew);
            return false;
        }
    }
    output.NormaliseOrigin();
    return true;
}

WuQuantizer::WuQuantizer(const Page& page)
    : m_page(page),
      m_width(static_cast<uint32_t>(page.GetWidth())),
      m_height(static_cast<uint32_t>(page.GetHeight())),
      m_stride(page.GetStride())
{
    try {
        m_weights = AllocZeroed<int64_t>(kCells);
        m_red = AllocZeroed<int64_t>(kCells);
        m_green = AllocZeroed<int64_t>(kCells);
        m_blue = AllocZeroed<int64_t>(kCells);
        m_squares = AllocZeroed<float>(kCells);
        // The cast makes the product a size_t; two uint32_t factors such as 70000 × 70000 would
        // wrap at 32 bits.
        m_cells = AllocZeroed<uint16_t>(static_cast<std::size_t>(m_width) * m_height);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the tables made so far are
        // released here. Those not reached are still nullptr from their initialisers.
        FreeTables();
        throw;
    }
}

WuQuantizer::~WuQuantizer() { FreeTables(); }

void WuQuantizer::FreeTables()
{
    FreeCounted(m_weights);
    FreeCounted(m_red);
    FreeCounted(m_green);
    FreeCounted(m_blue);
    FreeCounted(m_squares);
    FreeCounted(m_cells);
}

bool WuQuantizer::Quantize(Image& output)
{
    Histogram();
    Moments();
    m_colourCount = Cut();
    Map(output, m_colourCount);
    return true;
}

void WuQuantizer::Histogram()
{
    int squareOf[256];
    for (int i = 0; i < 256; ++i)
        squareOf[i] = i * i;
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(m_page);
    if (lock.IsNull())
        throw invalid_file("quantizer: a page of an unknown pixel format");
    CountedArray<uint32_t> row(m_width);
    uint16_t* cell = m_cells;
    for (uint32_t y = 0; y < m_height; ++y) {
        // Rendered: palette entries looked up, alpha composited over the background.
        lock->RenderLine(row.get(), static_cast<int>(y), 0, static_cast<int>(m_width));
        for (uint32_t x = 0; x < m_width; ++x) {
            const uint32_t pixel = row[x];
            const int red = static_cast<int>(pixel >> 16 & 0xFF);
            const int green = static_cast<int>(pixel >> 8 & 0xFF);
            const int blue = static_cast<int>(pixel & 0xFF);
            // The shift gives levels 0 to 31 and the added 1 moves them to 1 to 32, keeping plane
            // 0 empty for the prefix sums. A red of 200 gives 25 + 1 = 26.
            const int index = Index((red >> 3) + 1, (green >> 3) + 1, (blue >> 3) + 1);
            *cell++ = static_cast<uint16_t>(index);
            m_weights[index] += 1;
            // The full 8-bit value is added, not the level, so that Map can average the real
            // colours of a box.
            m_red[index] += red;
            m_green[index] += green;
            m_blue[index] += blue;
            // One pixel adds at most 3 × 65025 = 195075, well within int. The running sum is a
            // float and rounds once it grows large, so another type here could change the
            // variances and with them the cuts.
            m_squares[index] += static_cast<float>(squareOf[red] + squareOf[green] + squareOf[blue]);
        }
    }
}

// Three-dimensional prefix sums: every cell becomes the sum over the box from
// the origin to it.
void WuQuantizer::Moments()
{
    for (int r = 1; r < kSide; ++r) {
        // For the current red plane, area[b] collects all cells with green up to g and blue up to
        // b. It must start from zero for each r, as line must for each g.
        int64_t area[kSide] = {}, areaRed[kSide] = {}, areaGreen[kSide] = {}, areaBlue[kSide] = {};
        float areaSquares[kSide] = {};
        for (int g = 1; g < kSide; ++g) {
            int64_t line = 0, lineRed = 0, lineGreen = 0, lineBlue = 0;
            float lineSquares = 0;
            for (int b = 1; b < kSide; ++b) {
                const int here = Index(r, g, b);
                // The cell's own count has to be read before the assignment below replaces it with
                // the cumulative sum.
                line += m_weights[here];
                lineRed += m_red[here];
                lineGreen += m_green[here];
                lineBlue += m_blue[here];
                lineSquares += m_squares[here];
                area[b] += line;
                areaRed[b] += lineRed;
                areaGreen[b] += lineGreen;
                areaBlue[b] += lineBlue;
                areaSquares[b] += lineSquares;
                // The neighbour one red level down is already cumulative, or zero when r is 1.
                // With counts 2 at (1, 1, 1) and 3 at (2, 1, 1), the second cell becomes 2 + 3 =
                // 5.
                const int below = here - kPlane;
                m_weights[here] = m_weights[below] + area[b];
                m_red[here] = m_red[below] + areaRed[b];
                m_green[here] = m_green[below] + areaGreen[b];
                m_blue[here] = m_blue[below] + areaBlue[b];
                m_squares[here] = m_squares[below] + areaSquares[b];
            }
        }
    }
}

// Gives the total squared distance of the box's pixels from their mean, not divided by the pixel
// count, so populous boxes weigh more. Two pixels with red 10 and 20 and nothing else give 500 -
// 30² / 2 = 50. The box must hold a pixel, which both halves of a successful CutBox do.
double WuQuantizer::Variance(const Box& c) const
{
    const auto dr = static_cast<double>(Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_red));
    const auto dg = static_cast<double>(Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_green));
    const auto db = static_cast<double>(Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_blue));
    const double squares = Volume<float>(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_squares);
    const auto weight = static_cast<double>(Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_weights));
    return squares - (dr * dr + dg * dg + db * db) / weight;
}

// Finds the position in [first, last) whose two halves have the largest sum of squared channel
// totals over weight. The box's sum of squares is fixed, so this is the cut with the least
// variance left. Reds 10 and 20 split apart score 100 + 400 = 500, equal to their squares, leaving
// 0. If nothing separates the pixels, cut is -1 and the result 0.
double WuQuantizer::Maximize(const Box& c, Axis dir, int first, int last, int& cut, int64_t wholeR,
                             int64_t wholeG, int64_t wholeB, int64_t wholeW) const
{
    // The part of the box's sums below its lower bound on the axis (Bottom),
    // and the part up to a cut position (Top), each with the right signs.
    auto bottom = [&](const int64_t* m) -> int64_t {
        switch (dir) {
        case Red:
            return -m[Index(c.r0, c.g1, c.b1)] + m[Index(c.r0, c.g1, c.b0)] + m[Index(c.r0, c.g0, c.b1)] -
                   m[Index(c.r0, c.g0, c.b0)];
        case Green:
            return -m[Index(c.r1, c.g0, c.b1)] + m[Index(c.r1, c.g0, c.b0)] + m[Index(c.r0, c.g0, c.b1)] -
                   m[Index(c.r0, c.g0, c.b0)];
        default:
            return -m[Index(c.r1, c.g1, c.b0)] + m[Index(c.r1, c.g0, c.b0)] + m[Index(c.r0, c.g1, c.b0)] -
                   m[Index(c.r0, c.g0, c.b0)];
        }
    };
    auto top = [&](const int64_t* m, int pos) -> int64_t {
        switch (dir) {
        case Red:
            return m[Index(pos, c.g1, c.b1)] - m[Index(pos, c.g1, c.b0)] - m[Index(pos, c.g0, c.b1)] +
                   m[Index(pos, c.g0, c.b0)];
        case Green:
            return m[Index(c.r1, pos, c.b1)] - m[Index(c.r1, pos, c.b0)] - m[Index(c.r0, pos, c.b1)] +
                   m[Index(c.r0, pos, c.b0)];
        default:
            return m[Index(c.r1, c.g1, pos)] - m[Index(c.r1, c.g0, pos)] - m[Index(c.r0, c.g1, pos)] +
                   m[Index(c.r0, c.g0, pos)];
        }
    };
    // These terms do not depend on the position, so they are taken once. Their signs are already
    // negated: adding top gives the low half's sum.
    const int64_t baseR = bottom(m_red), baseG = bottom(m_green), baseB = bottom(m_blue);
    const int64_t baseW = bottom(m_weights);
    double max = 0.0;
    cut = -1;
    for (int i = first; i < last; ++i) {
        const int64_t lowW = baseW + top(m_weights, i);
        const int64_t highW = wholeW - lowW;
        // Either half empty: no cut here.
        if (lowW == 0 || highW == 0)
            continue;
        const auto lowR = static_cast<double>(baseR + top(m_red, i));
        const auto lowG = static_cast<double>(baseG + top(m_green, i));
        const auto lowB = static_cast<double>(baseB + top(m_blue, i));
        const double highR = static_cast<double>(wholeR) - lowR;
        const double highG = static_cast<double>(wholeG) - lowG;
        const double highB = static_cast<double>(wholeB) - lowB;
        const double value = (lowR * lowR + lowG * lowG + lowB * lowB) / static_cast<double>(lowW) +
                             (highR * highR + highG * highG + highB * highB) / static_cast<double>(highW);
        // Strictly greater: the first of equal positions wins.
        if (value > max) {
            max = value;
            cut = i;
        }
    }
    return max;
}

bool WuQuantizer::CutBox(Box& set1, Box& set2) const
{
    // This is an alias, not a copy, so every read through c has to come before set1's bounds
    // change below.
    const Box& c = set1;
    const int64_t wholeR = Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_red);
    const int64_t wholeG = Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_green);
    const int64_t wholeB = Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_blue);
    const int64_t wholeW = Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_weights);
    int cutR = -1, cutG = -1, cutB = -1;
    // Red and green are compared as 32-bit floats, blue at full precision: the
    // choice of axis, and so every palette, depends on it.
    const auto maxR = static_cast<float>(Maximize(c, Red, c.r0 + 1, c.r1, cutR, wholeR, wholeG, wholeB, wholeW));
    const auto maxG = static_cast<float>(Maximize(c, Green, c.g0 + 1, c.g1, cutG, wholeR, wholeG, wholeB, wholeW));
    const double maxB = Maximize(c, Blue, c.b0 + 1, c.b1, cutB, wholeR, wholeG, wholeB, wholeW);

    Axis dir;
    if (maxR >= maxG && maxR >= maxB) {
        dir = Red;
        if (cutR < 0)
            return false;  // no position separates the box's pixels
    } else if (maxG >= maxR && maxG >= maxB) {
        // cutG needs no check: red failed and green is at least blue, so maxG exceeds maxR, which
        // is never negative, and a maximum above 0 comes with a position. The same reasoning
        // covers blue.
        dir = Green;
    } else {
        dir = Blue;
    }

    set2.r1 = set1.r1;
    set2.g1 = set1.g1;
    set2.b1 = set1.b1;
    switch (dir) {
    case Red:
        // The cut is the inclusive top of set1 and the exclusive bottom of set2, so no cell is
        // lost or shared. Cutting 0 to 32 at 10 gives levels 1 to 10 and 11 to 32.
        set2.r0 = set1.r1 = cutR;
        set2.g0 = set1.g0;
        set2.b0 = set1.b0;
        break;
    case Green:
        set2.g0 = set1.g1 = cutG;
        set2.r0 = set1.r0;
        set2.b0 = set1.b0;
        break;
    case Blue:
        set2.b0 = set1.b1 = cutB;
        set2.r0 = set1.r0;
        set2.g0 = set1.g0;
        break;
    }
    // Volume counts cells, not pixels; Cut uses it to spot boxes of a single cell.
    set1.volume = (set1.r1 - set1.r0) * (set1.g1 - set1.g0) * (set1.b1 - set1.b0);
    set2.volume = (set2.r1 - set2.r0) * (set2.g1 - set2.g0) * (set2.b1 - set2.b0);
    return true;
}

// Repeatedly splits the box with the largest variance until the palette is full or no box has any
// spread left, and returns the number of boxes in use.
int WuQuantizer::Cut()
{
    m_boxes[0] = Box{0, kSide - 1, 0, kSide - 1, 0, kSide - 1, 0};
    CountedArray<float> variances(kMaxColours);
    int colours = kMaxColours;
    int next = 0;
    for (int i = 1; i < kMaxColours; ++i) {
        if (CutBox(m_boxes[next], m_boxes[i])) {
            // A single cell cannot be divided, so its variance is entered as 0 even if its pixels
            // differ, and it is not picked again.
            variances[next] = m_boxes[next].volume > 1 ? static_cast<float>(Variance(m_boxes[next])) : 0.0f;
            variances[i] = m_boxes[i].volume > 1 ? static_cast<float>(Variance(m_boxes[i])) : 0.0f;
        } else {
            // Zero takes the uncuttable box out of the running; CutBox left slot i untouched, so
            // it can be reused.
            variances[next] = 0.0f;
            --i;  // the box could not be cut: try the next best in its place
        }
        next = 0;
        float largest = variances[0];
        for (int k = 1; k <= i; ++k) {
            if (variances[k] > largest) {
                largest = variances[k];
                next = k;
            }
        }
        // For a page of one colour the first cut fails, i drops to 0 and the count is 1.
        if (largest <= 0.0f) {
            colours = i + 1;
            break;
        }
    }
    return colours;
}

void WuQuantizer::Map(Image& output, int colourCount)
{
    CountedArray<uint8_t> tags(kCells);
    Page page = output.CreatePage(m_page.GetRect(), PixelFormat8);
    uint32_t* palette = page.GetPalette();
    for (int k = 0; k < colourCount; ++k) {
        const Box& c = m_boxes[k];
        // Starts one above the lower bound because that bound is exclusive. The boxes do not
        // overlap, so each cell gets one tag.
        for (int r = c.r0 + 1; r <= c.r1; ++r)
            for (int g = c.g0 + 1; g <= c.g1; ++g)
                for (int b = c.b0 + 1; b <= c.b1; ++b)
                    tags[Index(r, g, b)] = static_cast<uint8_t>(k);
        const int64_t weight = Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_weights);
        uint32_t colour = 0;
        // Avoids a division by zero for a box without pixels, which gets black. The averages below
        // truncate: a sum of 59 over 2 pixels gives 29.
        if (weight != 0) {
            const auto red = static_cast<uint32_t>(Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_red) / weight);
            const auto green = static_cast<uint32_t>(Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_green) / weight);
            const auto blue = static_cast<uint32_t>(Volume(c.r0, c.r1, c.g0, c.g1, c.b0, c.b1, m_blue) / weight);
            colour = red << 16 | green << 8 | blue;
        }
        // Replaces only the colour bits and keeps the top byte that the new page's palette came
        // with.
        palette[k] = (palette[k] & 0xFF000000u) | colour;
    }
    // Must walk the pixels in the same row order in which Histogram stored them.
    const uint16_t* cell = m_cells;
    for (uint32_t y = 0; y < m_height; ++y) {
        uint8_t* row = page.GetRow(static_cast<int>(y));
        for (uint32_t x = 0; x < m_width; ++x)
            row[x] = tags[*cell++];
    }
}

} // namespace QV
