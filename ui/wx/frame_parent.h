// The host side of the frame tree for a wx window: FrameParent<T> is the
// IFrameParent of the host window class T, a member of it. Commands go to the
// top-level window as queued menu events with the command's id, capture is
// the window's mouse capture (the host binds wxEVT_MOUSE_CAPTURE_LOST, see
// frame_window_events.h), cursors are the toolkit's shared ones.
// T is a wxWindow that gives `void RelayoutFrames()` (its own re-layout) and
// `void ActivateToolTip(bool)` (ToolTipWindowImpl<T>). UI thread only.
#pragma once

#include <wx/window.h>

#include "ui/frames/frame.h"

// Everything of FrameParent<T> that is the same for every host.
class WxFrameParent : public IFrameParent {
public:
    explicit WxFrameParent(wxWindow* host) : m_host(host) {}

    wxWindow* GetHwnd() override;
    void GetClientRect(RECT& rect) override;
    void SendCommand(int commandId) override;
    void InvalidateRect(const RECT& rect, bool erase) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    void SetCursor(FrameCursor cursor) override;
    FrameCursor GetCursor() override { return m_cursor; }
    bool GetCursorPos(POINT& point) override;
    void DrawCommandImage(QV::CRender& render, int imageIndex, int x, int y) override;
    void ApplyWindowPositions(const WindowPosList& list) override;
    void RedrawTopLevel(bool frameChanged) override;

private:
    wxWindow* m_host;
    FrameCursor m_cursor = FrameCursor::Arrow;
};

template <class T>
class FrameParent : public WxFrameParent {
public:
    explicit FrameParent(T* host) : WxFrameParent(host), m_host(host) {}

    void ActivateToolTip(bool active) override
    {
        if (GetHwnd() != nullptr)
            m_host->ActivateToolTip(active);
    }

    void Relayout() override
    {
        if (GetHwnd() != nullptr)
            m_host->RelayoutFrames();
    }

private:
    T* m_host;
};
