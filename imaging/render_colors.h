// The shared drawing colours of the skinned interface (plain COLORREF values,
// red in the low byte) and the system values they are made from. The colours
// follow the settings "Mood" and "BlackBackground"; the system colours and the
// default interface font are given by the toolkit layer (imaging/wx) at run
// time and stay at fixed values without it. The UI thread sets them; other
// threads read them through GetSystemAppearance and RenderColorsSnapshot,
// which take the colours' lock.
#pragma once

#include <array>

#include "platform/font.h"
#include "platform/win_types.h"

namespace QV {

// What the desktop says about colours and its interface font.
struct SystemAppearance {
    COLORREF Window;
    COLORREF WindowText;
    COLORREF Highlight;
    COLORREF HighlightText;
    COLORREF ButtonFace;
    LOGFONTW DefaultGuiFont;
};

// Fixed values: white windows with black text, a blue highlight, a light grey
// face, and an 11-pixel "Sans" (the size of a classic dialog font).
SystemAppearance DefaultSystemAppearance();
SystemAppearance GetSystemAppearance();
// Set the fonts' part before the first font is asked for: fonts are made once.
void SetSystemAppearance(const SystemAppearance& appearance);

// A solid brush: the colour that fills take.
struct Brush {
    COLORREF Color;
    bool operator==(const Brush&) const = default;
};

struct SharedColors {
    COLORREF Background;
    COLORREF BackgroundText;
    COLORREF Border;
    COLORREF Window;
    COLORREF WindowText;
    COLORREF HighlightText;
    COLORREF Highlight;
    COLORREF WindowShade;
    COLORREF ButtonFace;
    Brush BackgroundBrush;
    // The highlight moved by 32 per channel away from its brightness, for frames.
    Brush HighlightFrameBrush;

    bool operator==(const SharedColors&) const = default;
};

// The colours for a "Mood" value (only its low byte counts), the setting
// "BlackBackground" and the system values.
SharedColors ComputeSharedColors(LONG mood, bool blackBackground, const SystemAppearance& system);

// The process-wide colours, valid once CRender::RefreshColors has run. Read
// directly on the user-interface thread, which alone writes them (through
// SetRenderColors); other threads take RenderColorsSnapshot.
extern SharedColors RenderColors;
void SetRenderColors(const SharedColors& colors);
SharedColors RenderColorsSnapshot();

// The mood colours: entry i = red | green << 8 | blue << 16 with red =
// trunc(96 + 64 × cos(i × 2π/256)), green and blue the same 85 and 170 entries
// on. Entry 0 is never used: a mood of 0 is the fixed 0x303030.
const std::array<COLORREF, 256>& MoodTable();

} // namespace QV
