// The tooltip of a window that shows different tips over different parts of
// itself (frames, thumbnails): one tip for the whole window, switched on and
// off by what lies under the mouse, its text set by the window after each
// mouse walk. T is the wxWindow deriving from it.
//
// The tip may be 400 pixels wide, stays up to 0x7FFF ms and shows after
// 2000 ms; GTK 3 honours none of the three (it wraps and times its tooltips
// itself and ignores the old timeout settings), so they are not set.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

template <class T>
class ToolTipWindowImpl {
public:
    static constexpr int kToolTipMaxWidth = 400;
    static constexpr long kToolTipAutoPop = 0x7FFF;
    static constexpr long kToolTipInitialDelay = 2000;

    void ActivateToolTip(bool active)
    {
        m_toolTipActive = active;
        if (!active)
            Window().UnsetToolTip();
    }

    bool IsToolTipActive() const { return m_toolTipActive; }

    // The tip while it is active; an empty text, or an inactive tip, shows none.
    void UpdateToolTip(const wxString& text)
    {
        if (!m_toolTipActive || text.empty()) {
            Window().UnsetToolTip();
            return;
        }
        if (Window().GetToolTipText() != text)
            Window().SetToolTip(text);
    }

private:
    wxWindow& Window() { return *static_cast<T*>(this); }

    bool m_toolTipActive = false;
};
