// The one drawing object of the program. It owns an off-screen picture made
// for a rectangle of a draw target; windows, widgets, thumbnails, previews,
// print pages, the clipboard and the metafile loader draw into it (pages
// scaled or not, fills, 50 % tints, text, lines, frames, metafiles) and then
// copy it to the target in one blit, blend it onto another render, or turn it
// into a page or an image. Made, drawn and destroyed within one paint or one
// operation, on one thread (normally the UI thread).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "imaging/image.h"
#include "imaging/page.h"
#include "imaging/render_colors.h"
#include "imaging/render_resources.h"
#include "imaging/render_surface.h"
#include "platform/font.h"
#include "platform/win_types.h"

namespace QV {

class IDrawTarget;

// The skinned window caption's bitmap resources: the background the caption
// is stretched from, and the caption-button glyphs (minimise, maximise,
// restore, close side by side, each 12 × 12, magenta transparent) in their
// normal and hot forms.
constexpr UINT kCaptionBackgroundBitmap = 189;
constexpr UINT kCaptionGlyphsBitmap = 187;
constexpr UINT kCaptionHotGlyphsBitmap = 188;
constexpr int kCaptionGlyphSize = 12;
constexpr COLORREF kCaptionGlyphMask = 0xFF00FF;

// The glyphs of the caption buttons.
enum CaptionGlyph { CaptionGlyphMinimize = 0, CaptionGlyphMaximize = 1, CaptionGlyphRestore = 2, CaptionGlyphClose = 3 };

// A button of the skinned caption: shown or not, its glyph and its rectangle
// in window coordinates.
struct CaptionButton {
    BOOL visible;
    int glyph;
    RECT rect;
};

// What the caption rectangle depends on: the window's style bits (WS_* of
// platform/system_metrics.h) and its width.
struct CaptionWindow {
    DWORD style;
    int width;
};

// The stretch modes of page drawing.
constexpr int COLORONCOLOR = 3;  // nearest neighbour
constexpr int HALFTONE = 4;      // averaged by the scaling engines

// Plays metafiles into a surface that has been filled white; the metafile
// loader installs one.
class IMetaFilePlayer {
public:
    virtual ~IMetaFilePlayer() = default;
    // An old-style metafile whose window extent (x, y) maps onto the whole surface.
    virtual void PlayMetaFile(RenderSurface& surface, std::span<const uint8_t> metafile, int xExtent,
                              int yExtent) = 0;
    // An enhanced metafile into the whole surface.
    virtual void PlayEnhMetaFile(RenderSurface& surface, std::span<const uint8_t> metafile) = 0;
};

class CRender {
public:
    // Empty: no picture until Create. Throws std::bad_alloc.
    CRender();
    virtual ~CRender();
    CRender(const CRender&) = delete;
    CRender& operator=(const CRender&) = delete;

    // The picture of the rectangle for the target (null: never blitted);
    // releases a previous one. False when it cannot be made.
    bool Create(const RECT& rect, IDrawTarget* target);
    // The same over the target's clip box.
    bool CreateFromClipBox(IDrawTarget& target);
    void Free();
    RenderSurface& GetSurface() { return *m_surface; }
    const RECT& GetRect() const { return m_surface->GetRect(); }

    // The whole picture to the target at its rectangle; nothing without a target.
    void BlitToTarget();
    // See RenderSurface::Fill and RenderSurface::BlendColor.
    void Fill(const RECT* rect, COLORREF colour) { m_surface->Fill(rect, colour); }
    void BlendColor(const RECT* rect, COLORREF colour) { m_surface->BlendColor(rect, colour); }
    // The page's source rectangle scaled into the destination (logical
    // coordinates), clipped to the picture.
    void StretchPage(const RECT& source, const RECT& destination, const Page& page);
    // The whole page unscaled with its top-left corner at (x, y).
    void DrawPage(const Page& page, int x, int y);

    // The whole picture averaged into the rectangle (this picture's own when
    // null, logical coordinates of the target), then blended onto the target
    // with the constant alpha: 255 or more copies, 0 or less leaves it.
    void AlphaBlendTo(const RECT* rect, CRender& target, int alpha);
    // The part of the picture that the page's rectangle covers, (0, 0) being
    // the picture's top-left pixel, written into the page; nothing where they
    // do not overlap. False without a picture or for a page of unknown format.
    bool CopyToPage(const Page& page);
    // Makes the image one 24-bit page of the picture's size holding it (the
    // alpha byte is dropped). False without a picture.
    bool CopyToImage(Image& image);

    // Fill (0, 0, width, height) white, then play the metafile through the
    // installed player (nothing else without one).
    void DrawMetaFile(std::span<const uint8_t> metafile, int xExtent, int yExtent);
    void DrawEnhMetaFile(std::span<const uint8_t> metafile);
    static void SetMetaFilePlayer(IMetaFilePlayer* player);

    // Draws the page scaled into the destination rectangle of any target,
    // through a temporary picture of the part the target's clip box lets
    // through. Pages with alpha or a transparent colour are drawn over their
    // background colour by the scaling engines; other pages by the engines
    // (HALFTONE) or nearest neighbour (COLORONCOLOR), as ChooseStretchMode says.
    static void DrawPageToDC(const RECT& destination, IDrawTarget& target, const Page& page);
    // HALFTONE when halftone is allowed and the clip is smaller than the
    // source part in both directions and that part has fewer than 2,000,000
    // pixels; COLORONCOLOR otherwise.
    static int ChooseStretchMode(int clipWidth, int clipHeight, int sourceWidth, int sourceHeight,
                                 bool dontUseHalfTone);

    // Fonts, text styles, pens and brushes (render_resources.h).
    static void GetLogFont(LOGFONTW& font, int kind) { GetRenderLogFont(font, kind); }
    static std::unique_ptr<Platform::Font> CreateFont(int kind) { return CreateRenderFont(kind); }
    static HFONT GetFont(int kind) { return GetRenderFont(kind); }
    static HPEN GetPen(COLORREF colour) { return GetCachedPen(colour); }
    static HBRUSH GetBrush(COLORREF colour) { return GetCachedBrush(colour); }

    // The rectangle the text needs in the kind's font and the style's flags,
    // starting at the bounds' top-left corner (DrawText with DT_CALCRECT); the
    // bounds themselves without a picture.
    RECT MeasureText(const RECT& bounds, const std::wstring& text, int kind, int style);
    // The text in the rectangle, transparently, in the colour's low 24 bits.
    void DrawText(const RECT& rect, const std::wstring& text, int kind, int style, COLORREF colour);
    // A one-pixel line from (x1, y1) up to but not including (x2, y2), in the
    // shared background text colour.
    void DrawLine(int x1, int y1, int x2, int y2);
    // The rectangle filled with the fill colour and outlined inside its edges
    // with the border colour.
    void FillRectWithFrame(COLORREF fill, const RECT& rect, COLORREF border);
    // The rectangle's outline in the shared highlight colour.
    void DrawHighlightFrame(const RECT& rect);

    // The GDI-like primitives behind them, end-exclusive like GDI.
    void FillRect(const RECT& rect, HBRUSH brush);
    void Rectangle(const RECT& rect, HPEN pen);
    void Line(int x1, int y1, int x2, int y2, HPEN pen);

    // The skinned caption's drawing.
    //
    // The bitmap into the rectangle in three slices, each the rectangle's full
    // height: the bitmap's first 3 columns to the first 3 pixels, its last 3
    // to the last 3, the columns between stretched over what lies between (the
    // averaging engines, as HALFTONE). A slice with no width draws nothing, so
    // a rectangle 6 wide gets the two caps only; a null bitmap draws nothing.
    void DrawStretchedBitmap(const Page& bitmap, int left, int top, int right, int bottom);
    // The caption bar in window coordinates: inset by the sizing frame (a
    // style with WS_THICKFRAME) or the fixed frame, from the frame's top down
    // to the caption height less one border.
    static void GetCaptionRect(const CaptionWindow& window, RECT& rect);
    // The button's 12 × 12 glyph centred in its rectangle, from the hot list
    // when hot, else the normal one; hot and pressed, 2 pixels further right
    // and down. The lists are read from the bitmap resources on first use and
    // kept for the process; a glyph the list lacks draws nothing.
    void DrawCaptionButton(bool hot, const CaptionButton& button, bool pressed);
    // The string `id`; when it holds a line feed, only what follows the first
    // one (a command string's tip). Empty for an id the table lacks.
    static std::wstring LoadToolTipText(UINT id);

    // Rebuilds the shared colours and brushes from the settings "Mood" and
    // "BlackBackground" and the system values. Called at start-up and when
    // the settings or the desktop's colours change.
    static void RefreshColors();

private:
    void SelectFont(int kind);
    void SetPixel(int x, int y, uint32_t value);

    std::unique_ptr<RenderSurface> m_surface;
};

// The height of "X" in font kind 0 and style 0, measured in (0, 0, 100, 100):
// the application's text line height.
int MeasureStartupTextHeight();

} // namespace QV
