#include "imaging/stretch_blit.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "base/process_globals.h"
#include "imaging/draw_target.h"
#include "imaging/render_surface.h"

namespace QV {
namespace {

// Sizes beyond this are refused: the enlargement steps through the rows and
// columns that lie before a clipped destination one by one.
constexpr int64_t kMaxDestinationSize = int64_t{1} << 24;

// Channel c (0 blue, 1 green, 2 red, 3 alpha) of a pixel value.
constexpr uint32_t Channel(uint32_t v, int c) { return (v >> (8 * c)) & 0xFF; }

// The reciprocals of the Mmx reduction: 32767 / n, 0 for n = 0.
const std::array<uint32_t, 256>& Reciprocals()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 1; n < 256; ++n)
            t[n] = 32767 / n;
        return t;
    }();
    return table;
}

// Where source rows come from.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Values to scale: colours with their alpha (opaque unless composited).
    virtual void Read(uint32_t* dst, int y, int x, int count) = 0;
    // Values for the copy engine, as an unscaled copy shows them.
    virtual void ReadForCopy(uint32_t* dst, int y, int x, int count) = 0;
};

// Rows of a page through its surface lock.
class PageSource : public RowSource {
public:
    PageSource(IImageSurfaceLock& lock, const Page& page)
        : m_lock(lock)
        , m_page(page)
        , m_format(page.GetFormat())
        , m_hasKey((page->Flags & PageFlagTransparentColor) != 0)
        , m_key(SwapRedBlue(page->TransparentColor) & 0xFFFFFF)
    {
    }

    bool IsComposite() const { return m_hasKey || HasAlpha(m_format); }

    void Read(uint32_t* dst, int y, int x, int count) override
    {
        if (IsComposite())
            ReadWithAlpha(dst, y, x, count);
        else
            ReadOpaque(dst, y, x, count);
    }

    void ReadForCopy(uint32_t* dst, int y, int x, int count) override
    {
        if (IsComposite())
            ReadWithAlpha(dst, y, x, count);
        else
            m_lock.RenderLine(dst, y, x, count);
    }

private:
    // Rendered colours; their top byte (0 for grey and most palettes) is not
    // a transparency, so it becomes opaque. The 16-, 24- and 32-bit rows
    // render opaque already.
    void ReadOpaque(uint32_t* dst, int y, int x, int count)
    {
        m_lock.RenderLine(dst, y, x, count);
        if (m_format >= PixelFormat555 && m_format <= PixelFormat32)
            return;
        for (int i = 0; i < count; ++i)
            dst[i] |= 0xFF000000u;
    }

    // Colours with the page's own alpha instead of the rendered composite over
    // the background colour; a pixel of the transparent colour gets alpha 0.
    void ReadWithAlpha(uint32_t* dst, int y, int x, int count)
    {
        m_lock.GetLine(dst, y, x, count);
        if (IsPalettedFormat(m_format)) {
            const uint32_t* palette = m_page.GetPalette();
            const uint32_t opaque = m_format == PixelFormat8Alpha ? 0 : 0xFF000000u;
            for (int i = 0; i < count; ++i)
                dst[i] = palette[dst[i]] | opaque;
        } else if (m_format != PixelFormat32Alpha) {
            for (int i = 0; i < count; ++i)
                dst[i] |= 0xFF000000u;
        }
        if (m_hasKey) {
            for (int i = 0; i < count; ++i) {
                if ((dst[i] & 0xFFFFFF) == m_key)
                    dst[i] &= 0xFFFFFF;
            }
        }
    }

    IImageSurfaceLock& m_lock;
    const Page& m_page;
    PixelFormat m_format;
    bool m_hasKey;
    uint32_t m_key;
};

// Rows of a surface's pixels, opaque.
class SurfaceSource : public RowSource {
public:
    explicit SurfaceSource(const RenderSurface& surface) : m_surface(surface) {}

    void Read(uint32_t* dst, int y, int x, int count) override
    {
        const uint32_t* row = m_surface.GetRow(y) + x;
        for (int i = 0; i < count; ++i)
            dst[i] = row[i] | 0xFF000000u;
    }
    void ReadForCopy(uint32_t* dst, int y, int x, int count) override
    {
        std::memcpy(dst, m_surface.GetRow(y) + x, sizeof(uint32_t) * static_cast<std::size_t>(count));
    }

private:
    const RenderSurface& m_surface;
};

// Where finished rows go, in target-relative rows and columns.
class RowTarget {
public:
    virtual ~RowTarget() = default;
    virtual void Load(uint32_t* dst, int row, int x, int count) = 0;
    virtual void Store(const uint32_t* src, int row, int x, int count) = 0;
};

class SurfaceTarget : public RowTarget {
public:
    explicit SurfaceTarget(RenderSurface& surface) : m_surface(surface) {}
    void Load(uint32_t* dst, int row, int x, int count) override
    {
        std::memcpy(dst, m_surface.GetRow(row) + x, sizeof(uint32_t) * static_cast<std::size_t>(count));
    }
    void Store(const uint32_t* src, int row, int x, int count) override
    {
        std::memcpy(m_surface.GetRow(row) + x, src, sizeof(uint32_t) * static_cast<std::size_t>(count));
    }

private:
    RenderSurface& m_surface;
};

class PageTarget : public RowTarget {
public:
    explicit PageTarget(IImageSurfaceLock& lock) : m_lock(lock) {}
    void Load(uint32_t* dst, int row, int x, int count) override { m_lock.GetLine(dst, row, x, count); }
    void Store(const uint32_t* src, int row, int x, int count) override { m_lock.SetLine(src, row, x, count); }

private:
    IImageSurfaceLock& m_lock;
};

// Rows of a buffer of width values each.
class BufferTarget : public RowTarget {
public:
    BufferTarget(std::vector<uint32_t>& pixels, int width) : m_pixels(pixels), m_width(static_cast<std::size_t>(width)) {}
    void Load(uint32_t* dst, int row, int x, int count) override
    {
        std::memcpy(dst, At(row, x), sizeof(uint32_t) * static_cast<std::size_t>(count));
    }
    void Store(const uint32_t* src, int row, int x, int count) override
    {
        std::memcpy(At(row, x), src, sizeof(uint32_t) * static_cast<std::size_t>(count));
    }

private:
    uint32_t* At(int row, int x) { return m_pixels.data() + static_cast<std::size_t>(row) * m_width + static_cast<std::size_t>(x); }

    std::vector<uint32_t>& m_pixels;
    std::size_t m_width;
};

// Writes finished rows, blended over the target's own pixels when asked.
class Output {
public:
    Output(RowTarget& target, bool blend, int width) : m_target(target), m_blend(blend)
    {
        if (blend)
            m_scratch.resize(static_cast<std::size_t>(width));
    }

    void Write(const uint32_t* values, int row, int x, int count)
    {
        if (!m_blend) {
            m_target.Store(values, row, x, count);
            return;
        }
        m_target.Load(m_scratch.data(), row, x, count);
        BlendRow(count, m_scratch.data(), values);
        m_target.Store(m_scratch.data(), row, x, count);
    }

private:
    RowTarget& m_target;
    bool m_blend;
    std::vector<uint32_t> m_scratch;
};

enum class Axis { Copy, Reduce, Enlarge };

constexpr Axis AxisOf(int64_t source, int64_t destination)
{
    return destination == source ? Axis::Copy : destination < source ? Axis::Reduce : Axis::Enlarge;
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// Everything an engine needs to know about one blit.
struct Geometry {
    int srcLeft = 0;
    int srcTop = 0;
    int sw = 0;
    int sh = 0;
    int dw = 0;
    int dh = 0;
    RECT dst{};   // destination, target-relative
    RECT clip{};  // destination ∩ target, target-relative
    RECT cs{};    // the clip mapped back onto the source, page pixels
    int cw() const { return Width(clip); }
    int csw() const { return Width(cs); }
};

// Fills the geometry; false when nothing is to be drawn or the rectangles do
// not make sense (a source outside the page, sizes beyond the limit).
bool MakeGeometry(const RECT& source, const RECT& destination, const RECT& target, int pageWidth, int pageHeight,
                  Geometry& g)
{
    const int64_t sw = int64_t{source.right} - source.left;
    const int64_t sh = int64_t{source.bottom} - source.top;
    const int64_t dw = int64_t{destination.right} - destination.left;
    const int64_t dh = int64_t{destination.bottom} - destination.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || dw > kMaxDestinationSize || dh > kMaxDestinationSize)
        return false;
    if (source.left < 0 || source.top < 0 || source.right > pageWidth || source.bottom > pageHeight)
        return false;
    const RECT clip = IntersectRects(destination, target);
    if (IsRectEmpty(clip))
        return false;
    g.srcLeft = source.left;
    g.srcTop = source.top;
    g.sw = static_cast<int>(sw);
    g.sh = static_cast<int>(sh);
    g.dw = static_cast<int>(dw);
    g.dh = static_cast<int>(dh);
    g.cs = RECT{MulDiv(clip.left - destination.left, g.sw, g.dw) + source.left,
                MulDiv(clip.top - destination.top, g.sh, g.dh) + source.top,
                MulDiv(clip.right - destination.left, g.sw, g.dw) + source.left,
                MulDiv(clip.bottom - destination.top, g.sh, g.dh) + source.top};
    if (g.cs.left < source.left || g.cs.top < source.top || g.cs.right > source.right || g.cs.bottom > source.bottom)
        return false;
    // The target's rows and columns from here on.
    auto relative = [&](const RECT& r) {
        return RECT{r.left - target.left, r.top - target.top, r.right - target.left, r.bottom - target.top};
    };
    g.dst = relative(destination);
    g.clip = relative(clip);
    return true;
}

// (w × current + (255 − w) × previous) >> 8 for every channel of one pixel,
// the sum held to 0..65535 first. Alpha is interpolated too, or made opaque.
inline uint32_t InterpolatePixel(uint32_t current, uint32_t previous, int w, bool withAlpha)
{
    uint32_t value;
    if (w >= 0 && w <= 255) {
        // Two channels at a time, 16 bits each: a sum is at most 255 × 255.
        const auto cw = static_cast<uint32_t>(w);
        const uint32_t pw = 255 - cw;
        const uint32_t blueRed = (((current & 0x00FF00FFu) * cw + (previous & 0x00FF00FFu) * pw) >> 8) & 0x00FF00FFu;
        const uint32_t greenAlpha =
            ((((current >> 8) & 0x00FF00FFu) * cw + ((previous >> 8) & 0x00FF00FFu) * pw) >> 8) & 0x00FF00FFu;
        value = blueRed | greenAlpha << 8;
    } else {
        // Outside 0..255 the weights extrapolate; every channel is held to 0..255.
        value = 0;
        for (int c = 0; c < 4; ++c) {
            const int sum = w * static_cast<int>(Channel(current, c)) + (255 - w) * static_cast<int>(Channel(previous, c));
            value |= static_cast<uint32_t>(std::clamp(sum, 0, 65535) >> 8) << (8 * c);
        }
    }
    return withAlpha ? value : value | 0xFF000000u;
}

// The box filter's sums, one cell per destination pixel of the clipped row.
class Accumulators {
public:
    Accumulators(int count, PixelArithmetic arithmetic)
        : m_cells(static_cast<std::size_t>(count))
        , m_arithmetic(arithmetic)
    {
    }

    void Clear() { std::fill(m_cells.begin(), m_cells.end(), Cell{}); }

    // Adds n values over the cells with Bresenham steps. Plain adds every
    // value; Mmx adds every value of the first row of a destination row and
    // only the first value of each cell's group in the rows after it. A cell
    // takes at most 255 samples, so that its sums fit 16 bits.
    void AddRow(const uint32_t* values, int n, bool firstRow)
    {
        const int cells = static_cast<int>(m_cells.size());
        const bool everyValue = m_arithmetic == PixelArithmetic::Plain || firstRow;
        int h = n + cells / 2;
        int index = 0;
        bool groupStart = true;
        for (int i = 0; i < n && index < cells; ++i) {
            Cell& cell = m_cells[static_cast<std::size_t>(index)];
            if ((everyValue || groupStart) && cell.count < 255) {
                cell.blueRed += values[i] & 0x00FF00FFu;
                cell.greenAlpha += (values[i] >> 8) & 0x00FF00FFu;
                ++cell.count;
            }
            groupStart = false;
            h -= cells;
            if (h < cells) {
                ++index;
                h += n;
                groupStart = true;
            }
        }
    }

    // Plain: the exact averages, opaque when the alpha average exceeds 240.
    // Mmx: min(255, 2 × ((sum × r[count]) >> 16)) for every channel.
    void Resolve(uint32_t* out) const
    {
        const auto& reciprocals = Reciprocals();
        for (std::size_t k = 0; k < m_cells.size(); ++k) {
            const Cell& cell = m_cells[k];
            const uint32_t sums[4] = {cell.blueRed & 0xFFFF, cell.greenAlpha & 0xFFFF, cell.blueRed >> 16,
                                      cell.greenAlpha >> 16};
            uint32_t value = 0;
            if (m_arithmetic == PixelArithmetic::Plain) {
                if (cell.count != 0) {
                    for (int c = 0; c < 3; ++c)
                        value |= (sums[c] / cell.count) << (8 * c);
                    const uint32_t alpha = sums[3] / cell.count;
                    value |= (alpha > 240 ? 0xFFu : alpha) << 24;
                }
            } else {
                const uint32_t r = reciprocals[cell.count];
                for (int c = 0; c < 4; ++c)
                    value |= std::min<uint32_t>(255, 2 * ((sums[c] * r) >> 16)) << (8 * c);
            }
            out[k] = value;
        }
    }

private:
    // Two channels a word, 16 bits each: blue and red, green and alpha.
    struct Cell {
        uint32_t blueRed = 0;
        uint32_t greenAlpha = 0;
        uint32_t count = 0;
    };
    std::vector<Cell> m_cells;
    PixelArithmetic m_arithmetic;
};

// One blit: the source, the output, the geometry and the arithmetic.
class Blit {
public:
    Blit(RowSource& source, Output& output, const Geometry& g, PixelArithmetic arithmetic, bool composite)
        : m_source(source)
        , m_output(output)
        , m_g(g)
        , m_arithmetic(arithmetic)
        , m_withAlpha(arithmetic == PixelArithmetic::Mmx || composite)
        , m_horizontal(AxisOf(g.sw, g.dw))
    {
    }

    void Run()
    {
        const Axis vertical = AxisOf(m_g.sh, m_g.dh);
        if (m_horizontal == Axis::Copy && vertical == Axis::Copy)
            Copy();
        else if (m_horizontal == Axis::Reduce && m_g.csw() <= 0)
            return;
        else if (vertical == Axis::Enlarge)
            Enlarge();
        else if (vertical == Axis::Reduce || m_horizontal != Axis::Enlarge)
            Reduce();
        else
            HorizontalOnly();
    }

private:
    // Equal sizes: the clipped source rows as they are.
    void Copy()
    {
        const int cw = m_g.cw();
        std::vector<uint32_t> row(static_cast<std::size_t>(cw) + 1);
        for (int i = 0; i < Height(m_g.clip); ++i) {
            m_source.ReadForCopy(row.data(), m_g.cs.top + i, m_g.cs.left, cw);
            m_output.Write(row.data(), m_g.clip.top + i, m_g.clip.left, cw);
        }
    }

    // Vertical reduction (or equal heights) with a reduced or equal width, or
    // an enlarged width whose rows are interpolated first: the box filter
    // with Bresenham steps through the source rows.
    void Reduce()
    {
        const int cw = m_g.cw();
        Accumulators cells(cw, m_arithmetic);
        std::vector<uint32_t> row(static_cast<std::size_t>(std::max(cw, m_g.sw)) + 1);
        std::vector<uint32_t> out(static_cast<std::size_t>(cw) + 1);
        int v = m_g.dh / 2;
        int d = m_g.dst.top;
        int k = 0;
        while (k < m_g.sh && d < m_g.clip.bottom) {
            cells.Clear();
            v += m_g.sh;
            bool added = false;
            while (v >= m_g.dh && k < m_g.sh) {
                if (d >= m_g.clip.top) {
                    if (m_horizontal == Axis::Enlarge) {
                        InterpolatedRow(k, row.data());
                        cells.AddRow(row.data(), cw, !added);
                    } else {
                        m_source.Read(row.data(), m_g.srcTop + k, m_g.cs.left, m_g.csw());
                        cells.AddRow(row.data(), m_g.csw(), !added);
                    }
                    added = true;
                }
                v -= m_g.dh;
                ++k;
            }
            if (added) {
                cells.Resolve(out.data());
                m_output.Write(out.data(), d, m_g.clip.left, cw);
            }
            ++d;
        }
    }

    // Vertical enlargement: two source rows, scaled across first, give every
    // destination row by linear interpolation.
    void Enlarge()
    {
        const int cw = m_g.cw();
        std::vector<uint32_t> current(static_cast<std::size_t>(cw) + 1);
        std::vector<uint32_t> previous(current.size());
        std::vector<uint32_t> out(current.size());
        const int sh = m_g.sh;
        const int dh = m_g.dh;
        int e = dh / 2;
        int i = 0;
        int j = 0;
        for (int r = m_g.dst.top; r < m_g.clip.top; ++r) {
            e -= sh;
            if (e < sh) {
                j = i;
                if (i != sh - 1)
                    ++i;
                e += dh;
            }
        }
        int n = dh - e;
        ScaledRow(i, current.data());
        ScaledRow(j, previous.data());
        for (int r = m_g.clip.top; r < m_g.clip.bottom; ++r) {
            n += sh;
            const int w = MulDiv(n, 255, dh);
            for (int x = 0; x < cw; ++x)
                out[static_cast<std::size_t>(x)] = InterpolatePixel(current[static_cast<std::size_t>(x)],
                                                                    previous[static_cast<std::size_t>(x)], w, m_withAlpha);
            m_output.Write(out.data(), r, m_g.clip.left, cw);
            e -= sh;
            if (e < sh) {
                n -= dh;
                e += dh;
                if (i != sh - 1)
                    ++i;
                std::swap(previous, current);
                ScaledRow(i, current.data());
            }
        }
    }

    // Equal heights with an enlarged width: each row interpolated across.
    void HorizontalOnly()
    {
        const int cw = m_g.cw();
        std::vector<uint32_t> out(static_cast<std::size_t>(cw) + 1);
        for (int r = m_g.clip.top; r < m_g.clip.bottom; ++r) {
            InterpolatedRow(r - m_g.dst.top, out.data());
            m_output.Write(out.data(), r, m_g.clip.left, cw);
        }
    }

    // Source row k (from the source's top) scaled across to the clip width.
    void ScaledRow(int k, uint32_t* out)
    {
        const int cw = m_g.cw();
        switch (m_horizontal) {
        case Axis::Copy: m_source.Read(out, m_g.srcTop + k, m_g.cs.left, cw); break;
        case Axis::Enlarge: InterpolatedRow(k, out); break;
        case Axis::Reduce: {
            m_wholeRow.resize(static_cast<std::size_t>(m_g.csw()) + 1);
            m_source.Read(m_wholeRow.data(), m_g.srcTop + k, m_g.cs.left, m_g.csw());
            Accumulators cells(cw, m_arithmetic);
            cells.AddRow(m_wholeRow.data(), m_g.csw(), true);
            cells.Resolve(out);
            break;
        }
        }
    }

    // Source row k read whole and interpolated through the column table.
    void InterpolatedRow(int k, uint32_t* out)
    {
        MakeColumnTable();
        m_wholeRow.resize(static_cast<std::size_t>(m_g.sw) + 1);
        m_source.Read(m_wholeRow.data(), m_g.srcTop + k, m_g.srcLeft, m_g.sw);
        const uint32_t* row = m_wholeRow.data();
        for (std::size_t x = 0; x < m_columns.size(); ++x) {
            const Column& column = m_columns[x];
            out[x] = InterpolatePixel(row[column.current], row[column.previous], column.weight, m_withAlpha);
        }
    }

    // For every destination column of the clip: the current and previous
    // source columns and the weight of the current one, stepped from the
    // destination's left edge so that a clipped row equals the unclipped one.
    void MakeColumnTable()
    {
        if (!m_columns.empty())
            return;
        const int sw = m_g.sw;
        const int dw = m_g.dw;
        int e = dw / 2;
        int i = 0;
        int j = 0;
        for (int x = m_g.dst.left; x < m_g.clip.left; ++x) {
            e -= sw;
            if (e < sw) {
                j = i;
                if (i != sw - 1)
                    ++i;
                e += dw;
            }
        }
        int n = dw - e;
        for (int x = m_g.clip.left; x < m_g.clip.right; ++x) {
            n += sw;
            m_columns.push_back(Column{i, j, MulDiv(n, 255, dw)});
            e -= sw;
            if (e < sw) {
                j = i;
                e += dw;
                n -= dw;
                if (i != sw - 1)
                    ++i;
            }
        }
    }

    RowSource& m_source;
    Output& m_output;
    const Geometry& m_g;
    PixelArithmetic m_arithmetic;
    bool m_withAlpha;
    Axis m_horizontal;
    // One destination column of the enlargement: its two source columns and
    // the weight of the current one.
    struct Column {
        int current;
        int previous;
        int weight;
    };
    std::vector<Column> m_columns;
    std::vector<uint32_t> m_wholeRow;
};

} // namespace

PixelArithmetic CurrentPixelArithmetic()
{
    return g_MmxAvailable && g_Application.SettingValue(&ApplicationSettings::MMX) ? PixelArithmetic::Mmx : PixelArithmetic::Plain;
}

void BlendRow(int count, uint32_t* destination, const uint32_t* source)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t s = source[i];
        const uint32_t a = s >> 24;
        if (a == 255) {
            destination[i] = s;
            continue;
        }
        // Transparent pixels leave the destination exactly as it is: the
        // formula below would darken it by one level at every blend, and an
        // animation's frames are blended over the same surface again and again.
        if (a == 0)
            continue;
        const uint32_t d = destination[i];
        uint32_t value = 0;
        for (int c = 0; c < 3; ++c)
            value |= ((Channel(d, c) * (255 - a) + Channel(s, c) * a) >> 8) << (8 * c);
        value |= ((Channel(d, 3) * (255 - a) + a * a) >> 8) << 24;
        destination[i] = value;
    }
}

void StretchBlitToSurface(const RECT& source, const RECT& destination, RenderSurface& surface, const Page& page,
                          PixelArithmetic arithmetic)
{
    if (!surface.HasPixels() || page.IsNull())
        return;
    Geometry g;
    if (!MakeGeometry(source, destination, surface.GetRect(), page.GetWidth(), page.GetHeight(), g))
        return;
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    if (lock.IsNull())
        return;
    PageSource rows(*lock, page);
    SurfaceTarget target(surface);
    Output output(target, rows.IsComposite(), g.cw());
    Blit(rows, output, g, arithmetic, rows.IsComposite()).Run();
}

void StretchBlitToPage(const RECT& source, const RECT& destination, IImageSurfaceLock& target, const Page& page,
                       PixelArithmetic arithmetic)
{
    if (page.IsNull())
        return;
    Geometry g;
    if (!MakeGeometry(source, destination, target.GetRect(), page.GetWidth(), page.GetHeight(), g))
        return;
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    if (lock.IsNull())
        return;
    PageSource rows(*lock, page);
    PageTarget pageTarget(target);
    Output output(pageTarget, false, g.cw());
    Blit(rows, output, g, arithmetic, rows.IsComposite()).Run();
}

ScaledPagePart ScalePagePart(const RECT& source, SIZE size, const Page& page, PixelArithmetic arithmetic)
{
    ScaledPagePart part;
    if (page.IsNull() || size.cx <= 0 || size.cy <= 0)
        return part;
    const RECT whole{0, 0, size.cx, size.cy};
    Geometry g;
    if (!MakeGeometry(source, whole, whole, page.GetWidth(), page.GetHeight(), g))
        return part;
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    if (lock.IsNull())
        return part;
    PageSource rows(*lock, page);
    part.pixels.resize(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
    BufferTarget target(part.pixels, size.cx);
    // Unblended here: the blend is the drawing's, over what the surface holds then.
    Output output(target, false, size.cx);
    Blit(rows, output, g, arithmetic, rows.IsComposite()).Run();
    part.width = size.cx;
    part.height = size.cy;
    part.composite = rows.IsComposite();
    return part;
}

void DrawScaledPagePart(const ScaledPagePart& part, int x, int y, RenderSurface& surface)
{
    if (part.IsEmpty() || !surface.HasPixels())
        return;
    const RECT& target = surface.GetRect();
    const RECT clip = IntersectRects(RECT{x, y, x + part.width, y + part.height}, target);
    if (IsRectEmpty(clip))
        return;
    const int count = clip.right - clip.left;
    for (LONG row = clip.top; row < clip.bottom; ++row) {
        const uint32_t* from = part.pixels.data() + static_cast<std::size_t>(row - y) * static_cast<std::size_t>(part.width) +
                               static_cast<std::size_t>(clip.left - x);
        uint32_t* onto = surface.GetRow(row - target.top) + (clip.left - target.left);
        if (part.composite)
            BlendRow(count, onto, from);
        else
            std::memcpy(onto, from, sizeof(uint32_t) * static_cast<std::size_t>(count));
    }
}

void StretchSurfaceToSurface(const RenderSurface& source, const RECT& destination, RenderSurface& target,
                             PixelArithmetic arithmetic)
{
    if (!source.HasPixels() || !target.HasPixels())
        return;
    Geometry g;
    const RECT whole{0, 0, source.GetWidth(), source.GetHeight()};
    if (!MakeGeometry(whole, destination, target.GetRect(), source.GetWidth(), source.GetHeight(), g))
        return;
    SurfaceSource rows(source);
    SurfaceTarget surfaceTarget(target);
    Output output(surfaceTarget, false, g.cw());
    Blit(rows, output, g, arithmetic, false).Run();
}

} // namespace QV
