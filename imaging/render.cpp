/*
 * Draws pages, text, lines and frames into an off-screen pixel surface, then copies the result to
 * a draw target, a page or an image. Shapes are given in the coordinates of the rectangle passed
 * to Create; the surface's own rows and columns come from subtracting its left and top. A drawing
 * therefore begins with Create and reaches its target only through BlitToTarget. DrawPageToDC runs
 * that whole sequence on a temporary CRender and picks smooth stretching or nearest sampling for
 * the page. The metafile player and the render colours are process-wide, not held per CRender.
 */
#include "imaging/render.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/process_globals.h"
#include "imaging/draw_target.h"
#include "imaging/image_surface_lock.h"
#include "imaging/stretch_blit.h"
#include "platform/seam.h"
#include "platform/text_canvas.h"

namespace QV {
namespace {

// May yield null when no player is installed, so the metafile methods test it and otherwise leave
// just their white ground.
Seam<IMetaFilePlayer*> g_metaFilePlayer{"MetaFilePlayer"};

constexpr int64_t kHalftoneSourceLimit = 2000000;  // larger sources draw nearest neighbour, for speed

// Pages that need a background colour beneath them. DrawPageToDC keeps them away from DrawNearest,
// which overwrites pixels without blending.
bool IsComposite(const Page& page)
{
    return (page->Flags & PageFlagTransparentColor) != 0 || HasAlpha(page.GetFormat());
}

// The value a pen or brush writes: the colour in the pixel layout.
constexpr uint32_t PixelOf(COLORREF colour) { return SwapRedBlue(colour & 0xFFFFFF); }

// The page's pixels nearest to each pixel of the clip (surface), mapped from
// the whole destination so that a clipped drawing matches the unclipped one.
void DrawNearest(const RECT& destination, RenderSurface& surface, const Page& page)
{
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    if (lock.IsNull())
        return;
    // The clip must not be empty, since front() and back() are read from the column table below;
    // DrawPageToDC returns early for an empty one.
    const RECT& clip = surface.GetRect();
    const int64_t pw = page.GetWidth();
    const int64_t ph = page.GetHeight();
    const int64_t dw = int64_t{destination.right} - destination.left;
    const int64_t dh = int64_t{destination.bottom} - destination.top;
    // Maps the centre of a destination pixel to a source index, in 64 bits so the product cannot
    // overflow. With 4 source pixels on 2 destination pixels, offset 0 gives 1*4/4 = 1 and offset
    // 1 gives 3*4/4 = 3. The clamp keeps the index inside the page.
    auto sample = [](int64_t offset, int64_t source, int64_t dest) {
        return static_cast<int>(std::clamp<int64_t>((2 * offset + 1) * source / (2 * dest), 0, source - 1));
    };
    std::vector<int> columns(static_cast<std::size_t>(surface.GetWidth()));
    for (std::size_t x = 0; x < columns.size(); ++x)
        columns[x] = sample(clip.left + static_cast<int64_t>(x) - destination.left, pw, dw);
    const int first = columns.front();
    // Column indices never decrease from left to right, so the first and last bound the stretch of
    // source pixels to load, and a clipped drawing reads no more of each row than it uses.
    std::vector<uint32_t> row(static_cast<std::size_t>(columns.back() - first + 1));
    int loaded = -1;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        const int sy = sample(clip.top + int64_t{y} - destination.top, ph, dh);
        // When the page is enlarged, neighbouring surface rows map to the same source row, which
        // is then rendered just once.
        if (sy != loaded) {
            lock->RenderLine(row.data(), sy, first, static_cast<int>(row.size()));
            loaded = sy;
        }
        uint32_t* out = surface.GetRow(y);
        for (std::size_t x = 0; x < columns.size(); ++x)
            out[x] = row[static_cast<std::size_t>(columns[x] - first)];
    }
}

// Constant-alpha blend of one pixel, every byte: source × a + destination × (255 − a), over 255.
uint32_t BlendConstant(uint32_t destination, uint32_t source, uint32_t alpha)
{
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = (source >> shift) & 0xFF;
        const uint32_t d = (destination >> shift) & 0xFF;
        // Adding 127 rounds to the nearest level: source 1 over destination 0 gives (128 + 127) /
        // 255 = 1 at alpha 128, but 254 / 255 = 0 at alpha 127.
        value |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
    }
    return value;
}

} // namespace

CRender::CRender() : m_surface(std::make_unique<RenderSurface>()) {}

CRender::~CRender() { Free(); }

// A null target is allowed for surfaces that are only measured on or read back; BlitToTarget then
// does nothing.
bool CRender::Create(const RECT& rect, IDrawTarget* target) { return m_surface->Create(rect, target); }

bool CRender::CreateFromClipBox(IDrawTarget& target) { return Create(target.GetClipBox(), &target); }

void CRender::Free() { m_surface->Free(); }

// Neither Free nor the destructor calls this, so the owner must do so before either runs.
void CRender::BlitToTarget()
{
    if (m_surface->HasPixels() && m_surface->GetTarget() != nullptr)
        m_surface->GetTarget()->BitBlt(m_surface->GetRect(), m_surface->GetBits(), m_surface->GetWidth());
}

void CRender::StretchPage(const RECT& source, const RECT& destination, const Page& page)
{
    m_surface->StretchPage(source, destination, page);
}

void CRender::DrawPage(const Page& page, int x, int y)
{
    if (page.IsNull())
        return;
    const int w = page.GetWidth();
    const int h = page.GetHeight();
    StretchPage(RECT{0, 0, w, h}, RECT{x, y, x + w, y + h}, page);
}

// A null rect means this surface's own rectangle. Alpha of 0 or less leaves the target untouched,
// and 255 or more replaces its pixels outright.
void CRender::AlphaBlendTo(const RECT* rect, CRender& target, int alpha)
{
    RenderSurface& to = *target.m_surface;
    const RECT r = rect != nullptr ? *rect : m_surface->GetRect();
    if (!m_surface->HasPixels() || !to.HasPixels() || IsRectEmpty(r) || alpha <= 0)
        return;
    RenderSurface scaled;
    if (!scaled.Create(r, nullptr))
        return;
    StretchSurfaceToSurface(*m_surface, r, scaled, PixelArithmetic::Plain);
    const RECT area = IntersectRects(r, to.GetRect());
    const uint32_t a = static_cast<uint32_t>(std::min(alpha, 255));
    for (LONG y = area.top; y < area.bottom; ++y) {
        // Each surface counts rows from its own top. With r.top 10 and a target top of 4, y = 12
        // is row 2 of the scaled surface and row 8 of the target; columns work the same way.
        const uint32_t* from = scaled.GetRow(y - r.top) + (area.left - r.left);
        uint32_t* onto = to.GetRow(y - to.GetRect().top) + (area.left - to.GetRect().left);
        for (LONG x = 0; x < area.right - area.left; ++x)
            onto[x] = a == 255 ? from[x] : BlendConstant(onto[x], from[x], a);
    }
}

bool CRender::CopyToPage(const Page& page)
{
    if (!m_surface->HasPixels() || page.IsNull())
        return false;
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    if (lock.IsNull())
        return false;
    const RECT pageRect = page.GetRect();
    // The surface's first pixel is matched to page position (0, 0), wherever its rectangle lies in
    // drawing coordinates. Parts beyond the page are cut off, and having nothing in common still
    // counts as success.
    const RECT overlap = IntersectRects(pageRect, RECT{0, 0, m_surface->GetWidth(), m_surface->GetHeight()});
    if (IsRectEmpty(overlap))
        return true;
    for (LONG y = overlap.top; y < overlap.bottom; ++y)
        lock->SetLine(m_surface->GetRow(y) + overlap.left, y - pageRect.top, overlap.left - pageRect.left,
                      overlap.right - overlap.left);
    return true;
}

bool CRender::CopyToImage(Image& image)
{
    if (!m_surface->HasPixels())
        return false;
    // CopyToPage also handles a null page from Create, by returning false.
    return CopyToPage(image.Create(m_surface->GetWidth(), m_surface->GetHeight(), PixelFormat24));
}

void CRender::DrawMetaFile(std::span<const uint8_t> metafile, int xExtent, int yExtent)
{
    if (!m_surface->HasPixels())
        return;
    FillRect(RECT{0, 0, m_surface->GetWidth(), m_surface->GetHeight()}, GetBrush(0xFFFFFF));
    if (IMetaFilePlayer* player = g_metaFilePlayer.Get())
        player->PlayMetaFile(*m_surface, metafile, xExtent, yExtent);
}

void CRender::DrawEnhMetaFile(std::span<const uint8_t> metafile)
{
    if (!m_surface->HasPixels())
        return;
    FillRect(RECT{0, 0, m_surface->GetWidth(), m_surface->GetHeight()}, GetBrush(0xFFFFFF));
    if (IMetaFilePlayer* player = g_metaFilePlayer.Get())
        player->PlayEnhMetaFile(*m_surface, metafile);
}

void CRender::SetMetaFilePlayer(IMetaFilePlayer* player) { g_metaFilePlayer.Install(player); }

// Smooth stretching needs both sides to shrink and a small source. A 1000 x 1000 part drawn at 500
// x 500 gets HALFTONE; a 2000 x 1000 part has exactly 2000000 pixels, fails the strict comparison
// and gets COLORONCOLOR.
int CRender::ChooseStretchMode(int clipWidth, int clipHeight, int sourceWidth, int sourceHeight, bool dontUseHalfTone)
{
    const bool shrinks = clipWidth < sourceWidth && clipHeight < sourceHeight;
    const bool small = int64_t{sourceWidth} * sourceHeight < kHalftoneSourceLimit;
    return !dontUseHalfTone && shrinks && small ? HALFTONE : COLORONCOLOR;
}

void CRender::DrawPageToDC(const RECT& destination, IDrawTarget& target, const Page& page)
{
    if (page.IsNull() || IsRectEmpty(destination) || page.GetWidth() <= 0 || page.GetHeight() <= 0)
        return;
    RECT clip = target.GetClipBox();
    // An empty clip box is taken as no restriction, so the whole destination is drawn.
    clip = IsRectEmpty(clip) ? destination : IntersectRects(clip, destination);
    if (IsRectEmpty(clip))
        return;
    const int pw = page.GetWidth();
    const int ph = page.GetHeight();
    const int dw = destination.right - destination.left;
    const int dh = destination.bottom - destination.top;
    // The page part seen through the clip serves only to choose the stretch mode; the drawing maps
    // the whole page. For a 1000-wide page on a destination from 0 to 200, a clip from 50 to 100
    // shows columns 250 to 500.
    const RECT sourcePart{MulDiv(clip.left - destination.left, pw, dw), MulDiv(clip.top - destination.top, ph, dh),
                          MulDiv(clip.right - destination.left, pw, dw),
                          MulDiv(clip.bottom - destination.top, ph, dh)};
    const RECT whole{0, 0, pw, ph};
    CRender render;
    if (!render.Create(clip, &target))
        return;
    if (IsComposite(page)) {
        // The background has to be in place before the page is stretched over it.
        render.Fill(nullptr, page->BackgroundColor);
        render.StretchPage(whole, destination, page);
    } else if (ChooseStretchMode(clip.right - clip.left, clip.bottom - clip.top, sourcePart.right - sourcePart.left,
                                 sourcePart.bottom - sourcePart.top,
                                 g_Application.SettingValue(&ApplicationSettings::DontUseHalfTone)) == HALFTONE) {
        render.StretchPage(whole, destination, page);
    } else {
        DrawNearest(destination, render.GetSurface(), page);
    }
    render.BlitToTarget();
}

void CRender::SelectFont(int kind)
{
    Platform::TextCanvas& canvas = m_surface->GetTextCanvas();
    const HFONT font = GetFont(kind);
    if (canvas.GetFont() != font)
        canvas.SelectFont(font);
}

// Uses the same font selection and style flags as DrawText, so the measured size fits what is
// drawn later. Without pixels the bounds come back unchanged.
RECT CRender::MeasureText(const RECT& bounds, const std::wstring& text, int kind, int style)
{
    RECT rect = bounds;
    if (!m_surface->HasPixels())
        return rect;
    SelectFont(kind);
    Platform::TextCanvas& canvas = m_surface->GetTextCanvas();
    canvas.SetTextColor(RenderColors.WindowText);
    // DT_CALCRECT makes the call adjust rect to the text instead of drawing it.
    canvas.DrawText(text, rect, TextStyleToDrawTextFormat(style) | DT_CALCRECT);
    return rect;
}

void CRender::DrawText(const RECT& rect, const std::wstring& text, int kind, int style, COLORREF colour)
{
    if (!m_surface->HasPixels())
        return;
    SelectFont(kind);
    Platform::TextCanvas& canvas = m_surface->GetTextCanvas();
    canvas.SetTextColor(colour & 0xFFFFFF);
    // The canvas may change the rectangle it is given, hence the copy.
    RECT area = rect;
    canvas.DrawText(text, area, TextStyleToDrawTextFormat(style));
}

void CRender::DrawLine(int x1, int y1, int x2, int y2) { Line(x1, y1, x2, y2, GetPen(RenderColors.BackgroundText)); }

// The fill goes first because the border lies on the outermost pixels inside rect.
void CRender::FillRectWithFrame(COLORREF fill, const RECT& rect, COLORREF border)
{
    FillRect(rect, GetBrush(fill));
    Rectangle(rect, GetPen(border));
}

void CRender::DrawHighlightFrame(const RECT& rect) { Rectangle(rect, GetPen(RenderColors.Highlight)); }

// Takes a value already in pixel layout, not a COLORREF, and drops points outside the surface,
// which lets Line run past the edges.
void CRender::SetPixel(int x, int y, uint32_t value)
{
    const RECT& r = m_surface->GetRect();
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
        m_surface->GetRow(y - r.top)[x - r.left] = value;
}

void CRender::FillRect(const RECT& rect, HBRUSH brush)
{
    if (brush != nullptr)
        m_surface->Fill(&rect, brush->Color & 0xFFFFFF);
}

void CRender::Rectangle(const RECT& rect, HPEN pen)
{
    if (pen == nullptr || !m_surface->HasPixels())
        return;
    // Corners may come in either order. The frame is one pixel wide and stays inside: for 0, 0,
    // 10, 5 it covers columns 0 and 9 and rows 0 and 4.
    const RECT r{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
                 std::max(rect.top, rect.bottom)};
    if (IsRectEmpty(r))
        return;
    const COLORREF colour = pen->Color & 0xFFFFFF;
    const RECT top{r.left, r.top, r.right, r.top + 1};
    const RECT bottom{r.left, r.bottom - 1, r.right, r.bottom};
    const RECT left{r.left, r.top, r.left + 1, r.bottom};
    const RECT right{r.right - 1, r.top, r.right, r.bottom};
    for (const RECT& edge : {top, bottom, left, right})
        m_surface->Fill(&edge, colour);
}

void CRender::Line(int x1, int y1, int x2, int y2, HPEN pen)
{
    if (pen == nullptr || !m_surface->HasPixels())
        return;
    const COLORREF colour = pen->Color & 0xFFFFFF;
    // Going from x 5 to 2, the run is 3 up to 6, which paints 5, 4 and 3. A line whose two ends
    // coincide also lands here and paints nothing.
    if (y1 == y2) {
        // A run: x1 up to x2, the end left out, in either direction.
        const RECT run = x1 <= x2 ? RECT{x1, y1, x2, y1 + 1} : RECT{x2 + 1, y1, x1 + 1, y1 + 1};
        m_surface->Fill(&run, colour);
        return;
    }
    if (x1 == x2) {
        const RECT run = y1 <= y2 ? RECT{x1, y1, x1 + 1, y2} : RECT{x1, y2 + 1, x1 + 1, y1 + 1};
        m_surface->Fill(&run, colour);
        return;
    }
    // Fill takes the COLORREF itself, but SetPixel stores raw values: red 0x0000FF becomes
    // 0xFF0000.
    const uint32_t value = PixelOf(colour);
    // Bresenham, the end point left out.
    const int64_t dx = std::abs(int64_t{x2} - x1);
    const int64_t dy = -std::abs(int64_t{y2} - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int64_t error = dx + dy;
    int x = x1;
    int y = y1;
    while (x != x2 || y != y2) {
        SetPixel(x, y, value);
        // Both tests use the error from before this step, so x and y can advance together. From
        // (0, 0) to (3, 1) the error starts at 2 and the pixels are (0, 0), (1, 0) and (2, 1).
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// Settings and system appearance are read at the moment of the call, so a change to either needs
// another call.
void CRender::RefreshColors()
{
    const ApplicationSettings& settings = g_Application.Settings();
    SetRenderColors(ComputeSharedColors(settings.Mood, settings.BlackBackground, GetSystemAppearance()));
}

// Measures one letter in font kind 0 on a temporary surface without a target; 0 means that surface
// could not be created.
int MeasureStartupTextHeight()
{
    const RECT bounds{0, 0, 100, 100};
    CRender render;
    if (!render.Create(bounds, nullptr))
        return 0;
    const RECT needed = render.MeasureText(bounds, L"X", 0, 0);
    return needed.bottom - needed.top;
}

} // namespace QV
