// An IFrameParent without a window for the widget tests: it records what the
// frames ask of their host (repaints, commands, capture, cursor, tooltip,
// re-layouts, pictures drawn) and gives a client rectangle and a mouse
// position set by the test.
#pragma once

#include <string>
#include <vector>

#include "imaging/render.h"
#include "ui/frames/frame.h"

namespace QV::Test {

// Compares edge by edge, so two empty rectangles at different places are not the same.
constexpr bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lets a failed rectangle check print its numbers.
inline std::string ToString(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", "
           + std::to_string(r.bottom) + ")";
}

// The defaulted equality lets tests compare whole lists of drawn pictures, order included.
struct DrawnImage {
    int index;
    int x;
    int y;
    bool operator==(const DrawnImage&) const = default;
};

class FakeFrameParent : public IFrameParent {
public:
    // Frames under test have to work without a window handle.
    wxWindow* GetHwnd() override { return nullptr; }
    void GetClientRect(RECT& rect) override { rect = client; }
    void SendCommand(int commandId) override { commands.push_back(commandId); }
    // The two lists grow together: erased[i] belongs to invalidated[i].
    void InvalidateRect(const RECT& rect, bool erase) override
    {
        invalidated.push_back(rect);
        erased.push_back(erase);
    }
    // Keeps the history and the latest state, so a test can also spot a needless repeat.
    void ActivateToolTip(bool active) override
    {
        toolTipCalls.push_back(active);
        toolTipActive = active;
    }
    void Relayout() override { ++relayouts; }
    // A second capture without a release leaves captured as it is but still shows in the count.
    void SetCapture() override
    {
        ++captures;
        captured = true;
    }
    void ReleaseCapture() override
    {
        ++releases;
        captured = false;
    }
    void SetCursor(FrameCursor value) override { cursor = value; }
    FrameCursor GetCursor() override { return cursor; }
    // Writes the point even when it returns false; it is (-1, -1) until a test sets it.
    bool GetCursorPos(POINT& point) override
    {
        point = mouse;
        return hasMouse;
    }
    // Records without painting, so command pictures never count as ink in a painted frame.
    void DrawCommandImage(QV::CRender&, int imageIndex, int x, int y) override
    {
        images.push_back(DrawnImage{imageIndex, x, y});
    }
    // Stores a copy, which stays valid after the caller's list is gone.
    void ApplyWindowPositions(const WindowPosList& list) override { applied.push_back(list); }

    RECT client{0, 0, 640, 480};
    POINT mouse{-1, -1};
    bool hasMouse = false;
    std::vector<int> commands;
    std::vector<RECT> invalidated;
    std::vector<bool> erased;
    std::vector<bool> toolTipCalls;
    bool toolTipActive = false;
    int relayouts = 0;
    int captures = 0;
    int releases = 0;
    bool captured = false;
    FrameCursor cursor = FrameCursor::Arrow;
    std::vector<DrawnImage> images;
    std::vector<WindowPosList> applied;
};

} // namespace QV::Test
