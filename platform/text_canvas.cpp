/*
 * Draws and measures text with Pango and cairo under the rules of GDI's DrawText. A canvas sets up
 * one cairo context and one Pango layout, over the caller's pixels or on a borrowed context, and
 * keeps them for its lifetime. Each DrawText call resolves prefixes, loads the layout with text,
 * font and flags, measures it, and then either reports the size or places, clips and paints the
 * block. The selected font and colour persist between calls, while text, attributes and layout
 * flags are set anew each time.
 */
#include "platform/text_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <pango/pangocairo.h>

#include "platform/font_native.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

// The text as it is shown: '&' prefixes resolved (unless DT_NOPREFIX) and
// line breaks of a single line turned into spaces, with the byte ranges of
// the characters that a prefix underlines.
struct DisplayText {
    std::string utf8;
    // Start and end offsets into utf8, the end exclusive; bytes rather than characters, because
    // Pango's attributes count that way.
    std::vector<std::pair<guint, guint>> underlined;
};

// Walks the text once, so "&Cut && Paste" becomes "Cut & Paste" with bytes 0 to 1 underlined. A CR
// LF pair collapses into one space.
DisplayText MakeDisplayText(std::wstring_view text, UINT format)
{
    const bool prefixes = (format & DT_NOPREFIX) == 0;
    const bool singleLine = (format & DT_SINGLELINE) != 0;
    DisplayText display;
    bool underlineNext = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (prefixes && c == L'&') {
            if (i + 1 < text.size() && text[i + 1] == L'&')
                ++i;  // "&&" shows one '&'
            else {
                underlineNext = true;  // a single '&' marks the next character; at the end it is dropped
                continue;
            }
        } else if (singleLine && (c == L'\r' || c == L'\n')) {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            c = L' ';
        }
        const auto start = static_cast<guint>(display.utf8.size());
        display.utf8 += WideToUtf8(std::wstring_view(&c, 1));
        if (underlineNext)
            display.underlined.emplace_back(start, static_cast<guint>(display.utf8.size()));
        underlineNext = false;
    }
    return display;
}

void AddAttribute(PangoAttrList* list, PangoAttribute* attribute, guint start, guint end)
{
    // The range has to be set before the insertion, since the list is ordered by start index. The
    // list then owns the attribute.
    attribute->start_index = start;
    attribute->end_index = end;
    pango_attr_list_insert(list, attribute);
}

// The bottom (from the layout's top) of the last line that ends at or above
// limit; the first line's bottom when none does.
int LastWholeLineBottom(PangoLayout* layout, int limit)
{
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int bottom = -1;
    do {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        pango_extents_to_pixels(&line, nullptr);
        const int lineBottom = line.y + line.height;
        if (bottom < 0 || lineBottom <= limit)
            bottom = lineBottom;
        else
            break;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return bottom;
}

} // namespace

struct TextCanvas::Native {
    // Stays null on a borrowed context, which is how DrawText knows that there are no pixels to
    // synchronise.
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    // The font whose description and options the layout now carries, so that DrawText sets them
    // again just when the selection differs.
    HFONT applied = nullptr;

    ~Native()
    {
        if (layout != nullptr)
            g_object_unref(layout);
        if (cr != nullptr)
            cairo_destroy(cr);  // a borrowed context holds a reference of ours
        if (surface != nullptr)
            cairo_surface_destroy(surface);
    }
};

TextCanvas::TextCanvas(uint32_t* pixels, int width, int height, int left, int top)
    : m_native(std::make_unique<Native>())
    , m_left(left)
    , m_top(top)
{
    // cairo's RGB24 rows of this width are exactly width × 4 bytes, the
    // renderer's stride.
    m_native->surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                            CAIRO_FORMAT_RGB24, width, height, width * 4);
    m_native->cr = cairo_create(m_native->surface);
    m_native->layout = pango_cairo_create_layout(m_native->cr);
    // At 96 dots per inch a 12-point font is 16 pixels high.
    pango_cairo_context_set_resolution(pango_layout_get_context(m_native->layout), 96.0);
}

TextCanvas::TextCanvas(BorrowedContext context) : m_native(std::make_unique<Native>()), m_borrowed(true), m_left(0), m_top(0)
{
    // This reference is given back by cairo_destroy in ~Native, so both kinds of canvas are torn
    // down alike.
    m_native->cr = cairo_reference(static_cast<cairo_t*>(context.cairo));
    m_native->layout = pango_cairo_create_layout(m_native->cr);
    pango_cairo_context_set_resolution(pango_layout_get_context(m_native->layout), 96.0);
}

// Defined here because unique_ptr needs the complete Native type to delete it.
TextCanvas::~TextCanvas() = default;

// Takes effect at the next DrawText. The canvas does not own the font, which must stay alive while
// it is selected.
HFONT TextCanvas::SelectFont(HFONT font) { return std::exchange(m_font, font); }

// The mask drops the top byte, leaving the red, green and blue bytes.
COLORREF TextCanvas::SetTextColor(COLORREF colour) { return std::exchange(m_colour, colour & 0xFFFFFF); }

int TextCanvas::DrawText(std::wstring_view text, RECT& rect, UINT format)
{
    const DisplayText display = MakeDisplayText(text, format);
    // Tested after the prefixes are resolved, so a lone "&" counts as empty too.
    if (m_font == nullptr || display.utf8.empty()) {
        if ((format & DT_CALCRECT) != 0) {
            rect.right = rect.left;
            rect.bottom = rect.top;
        }
        return 0;
    }
    Native& n = *m_native;
    PangoLayout* layout = n.layout;
    const Font::Native& font = m_font->GetNative();
    if (n.applied != m_font) {
        pango_layout_set_font_description(layout, font.description);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, font.antialias);
        cairo_font_options_set_hint_metrics(options, m_borrowed ? CAIRO_HINT_METRICS_OFF : CAIRO_HINT_METRICS_ON);
        if (m_borrowed)
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
        cairo_font_options_destroy(options);
        // Makes the layout drop lines it measured with the previous options.
        pango_layout_context_changed(layout);
        n.applied = m_font;
    }
    if (!m_borrowed)
        cairo_identity_matrix(n.cr);
    // Pango measures for the context's current matrix, which on a borrowed context may have
    // changed since the last call.
    pango_cairo_update_layout(n.cr, layout);

    pango_layout_set_text(layout, display.utf8.data(), static_cast<int>(display.utf8.size()));
    // A new list replaces the last call's, so old underlines do not linger. The layout takes its
    // own reference, which is why ours is released below.
    PangoAttrList* attributes = pango_attr_list_new();
    const auto all = static_cast<guint>(display.utf8.size());
    if (font.underline)
        AddAttribute(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), 0, all);
    if (font.strikeOut)
        AddAttribute(attributes, pango_attr_strikethrough_new(TRUE), 0, all);
    for (const auto& [start, end] : display.underlined)
        AddAttribute(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);

    const bool singleLine = (format & DT_SINGLELINE) != 0;
    // DT_SINGLELINE overrides DT_WORDBREAK, and wrapping in turn overrides both ellipsis flags,
    // which are treated alike.
    const bool wrap = (format & DT_WORDBREAK) != 0 && !singleLine;
    const bool ellipsis = !wrap && (format & (DT_WORD_ELLIPSIS | DT_END_ELLIPSIS)) != 0;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    pango_layout_set_single_paragraph_mode(layout, singleLine);
    // A negative height ellipsizes each paragraph to one line.
    pango_layout_set_height(layout, -1);
    // -1 means no width limit, so a rectangle with negative width is raised to 0 rather than
    // passed on. Pango counts in 1/1024 pixel: 100 pixels become 102400.
    pango_layout_set_width(layout, wrap || ellipsis ? std::max(width, 0) * PANGO_SCALE : -1);
    // DT_EDITCONTROL lets a word that is too long break between characters; otherwise it runs past
    // the width.
    pango_layout_set_wrap(layout, (format & DT_EDITCONTROL) != 0 ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
    pango_layout_set_ellipsize(layout, ellipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    const bool centre = (format & DT_CENTER) != 0;
    const bool right = !centre && (format & DT_RIGHT) != 0;
    pango_layout_set_alignment(layout, centre ? PANGO_ALIGN_CENTER : right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);

    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    const int textWidth = logical.width;
    const int textHeight = logical.height;
    // Measuring ends here, before the pixels or the context are painted. When wrapping, the
    // incoming width of the rectangle still decides where lines break.
    if ((format & DT_CALCRECT) != 0) {
        rect.right = rect.left + textWidth;
        rect.bottom = rect.top + textHeight;
        return textHeight;
    }

    // A layout without a width aligns its lines among themselves; the block
    // is placed in the rectangle here.
    int x = rect.left;
    // With a width set, Pango has already aligned the lines inside it, and shifting the block as
    // well would count the alignment twice. Centring a 40-pixel text between 10 and 110 gives x =
    // 40.
    if (!wrap && !ellipsis) {
        if (centre)
            x = rect.left + (width - textWidth) / 2;
        else if (right)
            x = rect.right - textWidth;
    }
    int y = rect.top;
    // Vertical flags count for single lines alone. A 15-pixel line in a rectangle from 0 to 25
    // starts at 5.
    if (singleLine && (format & DT_VCENTER) != 0)
        y = rect.top + (height - textHeight) / 2;
    else if (singleLine && (format & DT_BOTTOM) != 0)
        y = rect.bottom - textHeight;
    // Like an edit control, a partly visible last line is not shown.
    int clipBottom = rect.bottom;
    // The limit is passed relative to the layout's top and the result shifted back. A first line
    // taller than the rectangle is still cut at its bottom by the min. This affects the clip, so
    // DT_NOCLIP leaves it without effect.
    if ((format & DT_EDITCONTROL) != 0 && !singleLine)
        clipBottom = std::min(clipBottom, y + LastWholeLineBottom(layout, rect.bottom - y));

    // The pixels may have been changed directly since cairo last drew.
    if (n.surface != nullptr)
        cairo_surface_mark_dirty(n.surface);
    // Keeps the translation, clip, colour and rotation below from leaking into the next call or
    // the owner's context.
    cairo_save(n.cr);
    // Maps the logical point (left, top) to the first pixel: with left at 200, x = 210 lands in
    // column 10.
    cairo_translate(n.cr, -m_left, -m_top);
    // Set before the move and rotation below, so the clip stays the upright rectangle in logical
    // coordinates.
    if ((format & DT_NOCLIP) == 0) {
        cairo_rectangle(n.cr, rect.left, rect.top, std::max(width, 0), std::max(clipBottom - rect.top, 0));
        cairo_clip(n.cr);
    }
    cairo_set_source_rgb(n.cr, GetRValue(m_colour) / 255.0, GetGValue(m_colour) / 255.0, GetBValue(m_colour) / 255.0);
    cairo_translate(n.cr, x, y);
    if (font.escapementDegrees != 0) {
        // With y pointing down, cairo's positive angles turn clockwise; the minus sign makes
        // positive escapement turn counterclockwise, about the block's top left corner. The layout
        // must then be updated for the rotated matrix.
        cairo_rotate(n.cr, -font.escapementDegrees * std::numbers::pi / 180.0);
        pango_cairo_update_layout(n.cr, layout);
    }
    pango_cairo_show_layout(n.cr, layout);
    cairo_restore(n.cr);
    // Finishes cairo's pending drawing so that the caller can read the pixels directly.
    if (n.surface != nullptr)
        cairo_surface_flush(n.surface);
    return textHeight;
}

} // namespace QV::Platform
