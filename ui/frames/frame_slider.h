// A horizontal slider: an 8-pixel thumb over a groove, dragged with the mouse
// capture. A button-down anywhere on the slider jumps the thumb there and
// starts a drag; every drag step tells the listener, also when the value did
// not change.
#pragma once

#include "ui/frames/frame.h"
#include "ui/frames/frame_hover.h"

class FrameSlider : public FrameTracking<FrameHover<Frame, 1>, 1> {
public:
    class IChange {
    public:
        virtual ~IChange() = default;
        virtual void OnChange(FrameSlider& slider, int position) = 0;
    };

    static constexpr int kHeight = 18;
    static constexpr int kThumbHalfWidth = 4;

    // The listener may be null; it is not owned.
    FrameSlider(IFrameParent* parent, int position, IChange* onChange);

    // Stores the range and clamps the position into it.
    void SetRange(int minimumValue, int maximumValue);

    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Render(QV::CRender& render) override;
    // Hover is decided on the thumb; the sizing cursor shows over it.
    void OnMouseMove(const POINT& point) override;
    void OnLButtonDown(const POINT& point, bool& handled) override;
    void OnMouseLeave() override;

    int position;
    int minimum = 10;
    int maximum = 500;
    RECT thumbRect{};
    RECT trackRect{};
    IChange* onChange;

private:
    int Clamp(int value) const;
    // The thumb over the clamped position; at the track's left end when the
    // range is empty.
    void PlaceThumb();
    void DragTo(const POINT& point);
};
