// Colour computations for highlights and borders that stay visible on any
// background. Colours hold red in the lowest byte, then green, blue and alpha.
#pragma once

#include "platform/win_types.h"

namespace QV {

// Light colours (red + green + blue above 384) get darker by `delta`, the others
// lighter; each channel is clamped to 0..255 and alpha is kept.
DWORD ContrastColor(DWORD color, int delta);
// Each of the four bytes halfway between a and b, rounded down.
DWORD AverageColor(DWORD a, DWORD b);

} // namespace QV
