/*
 * Turns a LOGFONT into a Pango description plus the drawing settings kept beside it, and packs and
 * unpacks the fixed-size UTF-16 face name. The Font constructor does all the work once; afterwards
 * the object is only read through its const getters.
 */
#include "platform/font.h"

#include <algorithm>
#include <cstdlib>

#include <pango/pangocairo.h>

#include "platform/font_native.h"
#include "platform/glib_holders.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

// The em size for a LOGFONT height given as a cell height (ascent plus
// descent), found from the face's own proportions.
int EmFromCellHeight(PangoFontDescription* description, int cellHeight)
{
    // A trial run: the cell height is set as the em size, to see how tall a cell the face makes of
    // it.
    pango_font_description_set_absolute_size(description, cellHeight * PANGO_SCALE);
    const GObjectPtr<PangoContext> context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    PangoFontMetrics* metrics = pango_context_get_metrics(context.get(), description, nullptr);
    const int cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
    pango_font_metrics_unref(metrics);
    if (cell <= 0)
        return cellHeight;
    // Scales by wanted over measured cell. For 20 pixels and a trial cell of 23,552 Pango units
    // (23 pixels), 409,600 / 23,552 gives 17 whole pixels. The product is 64-bit because a height
    // of 2,000 would already overflow an int.
    return std::max(1, static_cast<int>(static_cast<int64_t>(cellHeight) * cellHeight * PANGO_SCALE / cell));
}

cairo_antialias_t AntialiasOf(BYTE quality)
{
    switch (quality) {
    case NONANTIALIASED_QUALITY: return CAIRO_ANTIALIAS_NONE;
    case ANTIALIASED_QUALITY: return CAIRO_ANTIALIAS_GRAY;
    case CLEARTYPE_QUALITY: return CAIRO_ANTIALIAS_SUBPIXEL;
    default: return CAIRO_ANTIALIAS_DEFAULT;
    }
}

// The size a height of 0 asks for: the usual default of a dialog font.
constexpr int kDefaultEmHeight = 12;

} // namespace

std::wstring GetFaceName(const LOGFONTW& font)
{
    // A name that fills all 32 units has no terminator, so the search is bounded by the array.
    const char16_t* end = std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, u'\0');
    return Utf16ToWide(std::u16string_view(font.lfFaceName, static_cast<std::size_t>(end - font.lfFaceName)));
}

void SetFaceName(LOGFONTW& font, const std::wstring& face)
{
    std::u16string utf16 = WideToUtf16(face);
    utf16.resize(std::min<std::size_t>(utf16.size(), LF_FACESIZE - 1));
    // Clears the whole array, which both terminates the name and leaves nothing of a longer
    // earlier one.
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    std::copy(utf16.begin(), utf16.end(), font.lfFaceName);
}

Font::Font(const LOGFONTW& logFont) : m_logFont(logFont), m_native(std::make_unique<Native>())
{
    PangoFontDescription* description = pango_font_description_new();
    // Owned by m_native from here on, so it is freed even if a later step throws.
    m_native->description = description;
    // Family, weight and style must be set before the size, since EmFromCellHeight measures the
    // description as it stands.
    pango_font_description_set_family(description, WideToUtf8(GetFaceName(logFont)).c_str());
    // FW_DONTCARE is 0 and would clamp to 100, a thin face, so it is mapped to normal first.
    pango_font_description_set_weight(
        description, static_cast<PangoWeight>(logFont.lfWeight == FW_DONTCARE ? FW_NORMAL
                                                                              : std::clamp<LONG>(logFont.lfWeight, 100, 1000)));
    pango_font_description_set_style(description, logFont.lfItalic != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    if (logFont.lfHeight < 0)
        pango_font_description_set_absolute_size(description, -static_cast<double>(logFont.lfHeight) * PANGO_SCALE);
    else if (logFont.lfHeight > 0)
        pango_font_description_set_absolute_size(description, EmFromCellHeight(description, logFont.lfHeight));
    else
        pango_font_description_set_absolute_size(description, kDefaultEmHeight * PANGO_SCALE);
    m_native->underline = logFont.lfUnderline != 0;
    m_native->strikeOut = logFont.lfStrikeOut != 0;
    m_native->escapementDegrees = logFont.lfEscapement / 10.0;
    m_native->antialias = AntialiasOf(logFont.lfQuality);
}

// Defined here because destroying the unique_ptr needs the complete Native, which the public
// header only declares.
Font::~Font() = default;

void BeginFontSetup()
{
    // The map lives for the thread (the toolkit's text uses the same one).
    pango_cairo_font_map_get_default();
}

} // namespace QV::Platform
