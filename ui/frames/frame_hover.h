// The hover and press behaviours of clickable frames. FrameHover<T, n> tracks
// whether the mouse is over the frame (invalidating, switching the host's
// tooltip and telling OnHoverChanged on each change) and, for n = 1, shows
// the hand cursor while it is. FrameTracking<T, n> adds the press: a
// button-down inside takes the mouse capture until the button-up or until
// the mouse leaves the host window.
#pragma once

#include "ui/frames/frame.h"

template <class T, int n>
class FrameHover : public T {
public:
    using T::T;

    // A re-layout of the host drops every hover; the mouse walk that ends
    // the layout brings back the one under the cursor.
    void OnActivate(wxWindow*, bool) override { SetHover(false); }

    void OnMouseMove(const POINT& point) override
    {
        SetHover(QV::PtInRect(this->rect, point));
        if (n == 1 && hover)
            this->parent->SetCursor(FrameCursor::Hand);
    }

    void OnMouseLeave() override
    {
        SetHover(false);
        if (n == 1)
            this->parent->SetCursor(savedCursor);
    }

    virtual void OnHoverChanged(bool) {}

    bool hover = false;
    FrameCursor savedCursor = FrameCursor::Arrow;

protected:
    void SetHover(bool inside)
    {
        if (inside == hover)
            return;
        this->Invalidate();
        this->parent->ActivateToolTip(inside);
        hover = inside;
        savedCursor = this->parent->GetCursor();
        OnHoverChanged(inside);
    }
};

template <class T, int n>
class FrameTracking : public T {
public:
    using T::T;

    void OnLButtonDown(const POINT& point, bool& handled) override
    {
        if (!QV::PtInRect(this->rect, point))
            return;
        handled = true;
        StartPress();
    }

    void OnLButtonUp(const POINT&) override { EndPress(); }

    // Leaving the host ends the press but not the hover: the frame stays
    // drawn hovered until the next move over the host.
    void OnMouseLeave() override { EndPress(); }

    bool pressed = false;

protected:
    void StartPress()
    {
        if (pressed)
            return;
        this->parent->SetCapture();
        pressed = true;
        this->Invalidate();
    }

    void EndPress()
    {
        if (!pressed)
            return;
        this->parent->ReleaseCapture();
        pressed = false;
        this->Invalidate();
    }
};
