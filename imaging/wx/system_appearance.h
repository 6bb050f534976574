// The desktop's colours and interface font, read from wx, for the renderer's
// shared colours and fonts; and the refresh that rebuilds the shared colours
// and the toolkit's three shared brushes from them. Called once the toolkit
// runs, and again when the settings or the desktop's colours change.
#pragma once

#include <wx/font.h>

#include "imaging/render_colors.h"

namespace QV {

SystemAppearance ReadSystemAppearance();

// A wx font as a LOGFONT: its size turned into a character height in pixels
// at the screen's resolution.
LOGFONTW LogFontFromWxFont(const wxFont& font);

// Reads the desktop's values, rebuilds the shared colours (CRender::RefreshColors)
// and makes the brushes of the background, the highlight and the highlight
// frame in the toolkit globals from them.
void RefreshRenderColors();

} // namespace QV
