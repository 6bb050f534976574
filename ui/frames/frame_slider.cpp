/*
 * Turns mouse positions into a value within a range, and the value back into the place of a thumb.
 * A press anywhere on the frame takes the capture and moves the thumb there, and moves go on
 * dragging until the press ends. DragTo is the one path that reports to onChange; a position or
 * range set from code tells nobody, and the thumb follows at the next Layout.
 */
#include "ui/frames/frame_slider.h"

#include <algorithm>

#include "base/color_helpers.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"

FrameSlider::FrameSlider(IFrameParent* parent, int position, IChange* onChange)
    : FrameTracking<FrameHover<Frame, 1>, 1>(parent), position(position), onChange(onChange)
{
}

int FrameSlider::Clamp(int value) const
{
    return std::max(minimum, std::min(value, maximum));
}

void FrameSlider::SetRange(int minimumValue, int maximumValue)
{
    minimum = minimumValue;
    maximum = maximumValue;
    position = Clamp(position);
}

void FrameSlider::Layout(WindowPosList&, QV::CRender&, const RECT& available)
{
    rect = RECT{available.left, available.top, available.right, available.top + kHeight};
    trackRect = RECT{rect.left + 8, rect.top + 1, rect.right - 8, rect.bottom - 1};
    PlaceThumb();
}

void FrameSlider::PlaceThumb()
{
    const int p = Clamp(position);
    // Position 15 in 0 to 30 on a track 100 wide gives 50. Equal limits are caught because MulDiv
    // returns -1 for a zero divisor.
    const int d = maximum == minimum ? 0 : MulDiv(QV::RectWidth(trackRect), p - minimum, maximum - minimum);
    const LONG c = (trackRect.top + trackRect.bottom) / 2;
    const LONG h = (trackRect.bottom - trackRect.top) / 2;
    thumbRect = RECT{trackRect.left + d - kThumbHalfWidth, c - h, trackRect.left + d + kThumbHalfWidth, c + h};
}

void FrameSlider::Render(QV::CRender& render)
{
    const COLORREF background = QV::RenderColors.Background;
    const LONG y = (rect.top + rect.bottom) / 2;
    const RECT groove{trackRect.left + 1, y - 1, trackRect.right - 1, y + 1};
    render.FillRectWithFrame(QV::ContrastColor(background, 32), groove, QV::ContrastColor(background, 64));
    const COLORREF face = hover ? QV::RenderColors.Highlight : QV::RenderColors.ButtonFace;
    render.FillRectWithFrame(face, thumbRect, QV::ContrastColor(face, 32));
}

void FrameSlider::OnMouseMove(const POINT& point)
{
    // Hover here means the thumb, not the whole frame as in FrameHover.
    SetHover(QV::PtInRect(thumbRect, point));
    if (hover)
        parent->SetCursor(FrameCursor::SizeWE);
    if (pressed)
        DragTo(point);
}

void FrameSlider::OnLButtonDown(const POINT& point, bool& handled)
{
    if (!QV::PtInRect(rect, point))
        return;
    handled = true;
    StartPress();
    DragTo(point);
}

void FrameSlider::OnMouseLeave()
{
    // Both states end here, where FrameTracking alone would keep the hover.
    EndPress();
    SetHover(false);
}

void FrameSlider::DragTo(const POINT& point)
{
    // A point 42 pixels into a track 100 wide over 0 to 30 gives 13 after rounding; points beyond
    // the ends clamp to the limits.
    const int width = QV::RectWidth(trackRect);
    // A track without width has only its minimum.
    const int v = width <= 0 ? minimum
                             : Clamp(MulDiv(point.x - trackRect.left, maximum - minimum, width) + minimum);
    if (v != position) {
        position = v;
        Invalidate();
        PlaceThumb();
    }
    SetHover(QV::PtInRect(thumbRect, point));
    // The listener is called on each drag move, even when the value stayed the same.
    if (onChange != nullptr)
        onChange->OnChange(*this, position);
}
