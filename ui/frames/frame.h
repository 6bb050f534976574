// The widget tree of the skinned overlays: a Frame is no window but a
// rectangle of a host window's client area that draws into the host's
// off-screen picture and reacts to the host's mouse, timer and activation
// events, which reach it through visitors (frame_visitor.h). A frame reaches
// its host only through IFrameParent. UI thread only.
#pragma once

#include <vector>

#include "platform/win_types.h"

class wxMenu;
class wxWindow;

namespace QV {
class CRender;
}

class Frame;
class FrameVisitor;

// The cursors frames ask their host for.
enum class FrameCursor {
    Arrow,
    Hand,    // over clickable frames
    SizeWE,  // over a slider's thumb
};

namespace QV {
constexpr UINT SWP_NOZORDER = 0x4;
constexpr UINT SWP_NOACTIVATE = 0x10;
} // namespace QV

// A child window's place, found during layout and applied by the host after
// the layout pass.
struct WindowPos {
    wxWindow* window = nullptr;
    wxWindow* insertAfter = nullptr;  // always null: the order is kept
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = QV::SWP_NOZORDER | QV::SWP_NOACTIVATE;

    bool operator==(const WindowPos&) const = default;
};

using WindowPosList = std::vector<WindowPos>;

// What a frame may ask of its host window. The host side in ui/wx
// (FrameParent<T>) implements it for windows; tests give fakes.
class IFrameParent {
public:
    virtual ~IFrameParent() = default;

    // The host window; null before it exists.
    virtual wxWindow* GetHwnd() = 0;
    // The host's client rectangle, zero while it has no window.
    virtual void GetClientRect(RECT& rect) = 0;
    // Queues the command to the host's top-level window: it runs later from
    // the event loop, never inside the walk that sent it.
    virtual void SendCommand(int commandId) = 0;
    // Repaints the rectangle (client coordinates); nothing without a window.
    virtual void InvalidateRect(const RECT& rect, bool erase) = 0;
    // Turns the host's tooltip on or off.
    virtual void ActivateToolTip(bool active) = 0;
    // Host-specific: lays the host's frames out again.
    virtual void Relayout() = 0;

    // Host services that stand in for the window system's global calls.
    // Mouse capture for the host window.
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    // The cursor shown over the host, and the one shown now.
    virtual void SetCursor(FrameCursor cursor) = 0;
    virtual FrameCursor GetCursor() = 0;
    // The mouse position in client coordinates; false when it is not known.
    virtual bool GetCursorPos(POINT& point) = 0;
    // The picture of the shared 16 x 16 command image list with its top-left
    // corner at (x, y); nothing for an index the list does not have.
    virtual void DrawCommandImage(QV::CRender& render, int imageIndex, int x, int y) = 0;
    // Moves the child windows of the list, in one batch where it can.
    virtual void ApplyWindowPositions(const WindowPosList& list) = 0;
    // Repaints the whole top-level window that holds the host, every pane of
    // it, and with `frameChanged` its frame too (the shared colours changed).
    // Without a window system this repaints the host's client area.
    virtual void RedrawTopLevel(bool frameChanged);

    // Appends a record for the window to the list.
    static void AddWindowPos(WindowPosList& list, wxWindow* window, int x, int y, int cx, int cy);
    static void AddWindowPos(WindowPosList& list, wxWindow* window, const RECT& rect);
};

class Frame {
public:
    // The parent is the host's and outlives the frame.
    explicit Frame(IFrameParent* parent);
    virtual ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Visit, then the children (containers), then Leave: pre-order, depth first.
    virtual void Accept(FrameVisitor& visitor);
    // Places the frame in the available rectangle; this one takes no height.
    virtual void Layout(WindowPosList& list, QV::CRender& render, const RECT& available);
    virtual void Render(QV::CRender& render);
    // Backgrounds and separators, painted before every frame's Render.
    virtual void Erase(QV::CRender& render);
    virtual void OnTimer();
    // The host's frames were (re)activated or re-laid out.
    virtual void OnActivate(wxWindow* host, bool shown);
    // Sets the command whose string is the tooltip, and found, when it has one.
    virtual void GetToolTip(int& commandId, bool& found);
    virtual void OnMouseMove(const POINT& point);
    virtual void OnMouseLeave();
    // Sets handled when the point lies in the frame; never clears it.
    virtual void OnLButtonDown(const POINT& point, bool& handled);
    virtual void OnLButtonUp(const POINT& point);

    // Repaints the rectangle grown by one pixel on every side, with erase.
    void Invalidate();
    // Showing re-lays out the host first; hiding only repaints the old place.
    void SetVisible(bool value);

    RECT rect{};
    IFrameParent* const parent;
    bool visible = true;
    // Set by frames that paint their children themselves.
    bool drawsOwnChildren = false;
};

namespace QV {

constexpr bool PtInRect(const RECT& rect, const POINT& point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

constexpr RECT InflateRect(RECT rect, int dx, int dy)
{
    return RECT{rect.left - dx, rect.top - dy, rect.right + dx, rect.bottom + dy};
}

constexpr RECT OffsetRect(RECT rect, int dx, int dy)
{
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

constexpr int RectWidth(const RECT& rect) { return rect.right - rect.left; }
constexpr int RectHeight(const RECT& rect) { return rect.bottom - rect.top; }

} // namespace QV
