/*
 * Carries the desktop's colours and interface font from wx to the renderer, then the renderer's
 * resulting colours back into the toolkit's brushes. Reading changes nothing shared; only
 * RefreshRenderColors does.
 */
#include "imaging/wx/system_appearance.h"

#include <cmath>

#include <wx/gdicmn.h>
#include <wx/settings.h>

#include "base/wx/toolkit_globals.h"
#include "imaging/render.h"
#include "platform/text.h"

namespace QV {
namespace {

// GetRGB packs the channels as 0x00BBGGRR, the COLORREF layout, so pure red stays 0x0000FF and the
// cast swaps nothing.
COLORREF SystemColour(wxSystemColour index) { return static_cast<COLORREF>(wxSystemSettings::GetColour(index).GetRGB()); }

} // namespace

LOGFONTW LogFontFromWxFont(const wxFont& font)
{
    const wxSize ppi = wxGetDisplayPPI();
    const double resolution = ppi.y > 0 ? ppi.y : 96.0;
    LOGFONTW logFont{};
    // A negative lfHeight asks for character height rather than cell height: 9 points at 96 dpi
    // give 9 * 96 / 72 = 12, stored as -12.
    logFont.lfHeight = -static_cast<LONG>(std::lround(font.GetFractionalPointSize() * resolution / 72.0));
    logFont.lfWeight = font.GetNumericWeight();
    logFont.lfItalic = font.GetStyle() == wxFONTSTYLE_ITALIC ? 1 : 0;
    Platform::SetFaceName(logFont, Platform::Utf8ToWide(font.GetFaceName().utf8_string()));
    return logFont;
}

SystemAppearance ReadSystemAppearance()
{
    SystemAppearance appearance{};
    appearance.Window = SystemColour(wxSYS_COLOUR_WINDOW);
    appearance.WindowText = SystemColour(wxSYS_COLOUR_WINDOWTEXT);
    appearance.Highlight = SystemColour(wxSYS_COLOUR_HIGHLIGHT);
    appearance.HighlightText = SystemColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    appearance.ButtonFace = SystemColour(wxSYS_COLOUR_BTNFACE);
    appearance.DefaultGuiFont = LogFontFromWxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return appearance;
}

void RefreshRenderColors()
{
    // The order matters: the new appearance must be in place before the colours are rebuilt, and
    // the brushes below copy the rebuilt RenderColors.
    SetSystemAppearance(ReadSystemAppearance());
    CRender::RefreshColors();
    auto brush = [](COLORREF colour) { return wxBrush(wxColour(static_cast<unsigned long>(colour))); };
    g_ToolkitGlobals.backgroundBrush = brush(RenderColors.BackgroundBrush.Color);
    g_ToolkitGlobals.highlightBrush = brush(RenderColors.Highlight);
    g_ToolkitGlobals.highlightFrameBrush = brush(RenderColors.HighlightFrameBrush.Color);
}

} // namespace QV
