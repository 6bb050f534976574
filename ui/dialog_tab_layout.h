// Where the tabs of the dialog tab control go: one row of tabs along the top,
// each as wide as its title plus padding, and the display area for the pages
// below them. Used by CDialogTabCtrl to paint, hit-test and place its pages.
#pragma once

#include <vector>

#include "platform/win_types.h"

namespace QV {

struct DialogTabLayout {
    // One rectangle per tab, left to right, in client coordinates.
    std::vector<RECT> Tabs;
    // The part of the client area that the pages fill (TCM_ADJUSTRECT).
    RECT DisplayArea{};
};

// Padding left and right of a title, and above and below it.
constexpr int kTabPaddingX = 10;
constexpr int kTabPaddingY = 5;
// The raised selected tab and the frame around the display area.
constexpr int kTabRaise = 2;
constexpr int kTabFrame = 1;

// titleWidths: the widths of the titles; textHeight: the height of a line.
DialogTabLayout LayoutDialogTabs(const std::vector<int>& titleWidths, int textHeight, const RECT& client);

// The index of the tab under the point, or -1.
int HitTestDialogTabs(const DialogTabLayout& layout, POINT point);

} // namespace QV
