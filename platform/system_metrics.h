// GetSystemMetrics for the window parts the program draws itself (the skinned
// caption's frame, caption bar and buttons) and the window style bits those
// parts depend on. The values are fixed: a window without system decorations
// has no window manager's frame to measure, so these are the proportions the
// skinned caption is drawn to (a 4-pixel sizing frame and a caption bar that
// ends 28 pixels below the window's top).
#pragma once

#include "platform/win_types.h"

// Window style bits.
constexpr DWORD WS_CAPTION = 0x00C00000;  // title bar (border and dialog frame together)
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

// GetSystemMetrics indexes.
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

namespace QV::Platform {

// The measure in pixels; 0 for an index not listed above, as Windows answers
// an unknown index.
int GetSystemMetrics(int index);

} // namespace QV::Platform
