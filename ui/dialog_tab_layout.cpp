/*
 * Computes the tab rectangles and the page area from text measurements alone, and finds the tab
 * under a point from that same layout.
 */
#include "ui/dialog_tab_layout.h"

#include <algorithm>

namespace QV {

DialogTabLayout LayoutDialogTabs(const std::vector<int>& titleWidths, int textHeight, const RECT& client)
{
    DialogTabLayout layout;
    // The strip starts kTabRaise lower to leave room for the raised tab. With client.top 0 and
    // text height 16, the tabs span 2 to 28 and the display area starts at 30.
    const int tabTop = client.top + kTabRaise;
    const int stripBottom = tabTop + textHeight + 2 * kTabPaddingY;
    int x = client.left + kTabRaise;
    for (int width : titleWidths) {
        const int right = x + width + 2 * kTabPaddingX;
        layout.Tabs.push_back(RECT{x, tabTop, right, stripBottom});
        x = right;
    }
    layout.DisplayArea = RECT{client.left + kTabFrame + 1, stripBottom + kTabFrame + 1, client.right - kTabFrame - 1,
                              client.bottom - kTabFrame - 1};
    // A client area too small for the frame gives an empty display area, not an inverted one.
    layout.DisplayArea.right = std::max(layout.DisplayArea.left, layout.DisplayArea.right);
    layout.DisplayArea.bottom = std::max(layout.DisplayArea.top, layout.DisplayArea.bottom);
    return layout;
}

int HitTestDialogTabs(const DialogTabLayout& layout, POINT point)
{
    for (std::size_t i = 0; i < layout.Tabs.size(); ++i) {
        const RECT& tab = layout.Tabs[i];
        // The raised strip above a tab counts as part of it. The right edge is excluded, so a
        // shared edge belongs to the tab on its right.
        if (point.x >= tab.left && point.x < tab.right && point.y >= tab.top - kTabRaise && point.y < tab.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace QV
