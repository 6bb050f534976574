/*
 * Lays out, draws and pans the panels blended over an image. Layout sets each panel's rect; Render
 * then draws the whole panel off-screen in those coordinates and blends it into a rectangle sized
 * by the current expansion. Layout has to run before Render and the mouse handlers, since they use
 * rect. The zoom row and the navigator act on the image window directly, and the navigator reads
 * its scroll, client and extent afresh at each use instead of keeping copies.
 */
#include "browser/image_overlays.h"

#include <algorithm>

#include "browser/image_state.h"
#include "imaging/draw_target.h"
#include "imaging/offscreen_dc.h"
#include "imaging/render.h"
#include "ui/frames/frame_visitor.h"

namespace {

constexpr COLORREF kGrey = 0x808080;

} // namespace

// Each axis is shifted at most once and the size never changes: 90 to 130 inside 0 to 100 becomes
// 60 to 100. A rectangle larger than the bounds therefore still sticks out at one end.
RECT MoveRectInside(const RECT& rect, const RECT& bounds)
{
    RECT r = rect;
    if (r.right > bounds.right)
        r = QV::OffsetRect(r, bounds.right - r.right, 0);
    else if (r.left < bounds.left)
        r = QV::OffsetRect(r, bounds.left - r.left, 0);
    if (r.bottom > bounds.bottom)
        r = QV::OffsetRect(r, 0, bounds.bottom - r.bottom);
    else if (r.top < bounds.top)
        r = QV::OffsetRect(r, 0, bounds.top - r.top);
    return r;
}

// The zoom slider row.

FrameScale::FrameScale(IFrameParent* parent, CImageWindowBase& window)
    : Frame(parent),
      label(parent, L"Scale:"),
      slider(parent, window.GetScale().GetPercent(), this),
      link(parent, window.GetScaleText(), OverlayCommand::kToggleScale),
      window(window)
{
    // Narrower than the 1 to 1000 percent an ImageScale can hold, so the window's scale may lie
    // outside the slider's range.
    slider.SetRange(10, 500);
    slider.position = window.GetScale().GetPercent();
}

void FrameScale::Accept(FrameVisitor& visitor)
{
    visitor.Visit(*this);
    label.Accept(visitor);
    slider.Accept(visitor);
    link.Accept(visitor);
    visitor.Leave(*this);
}

void FrameScale::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    LayoutSliderRow(list, render, available, label, slider, link, rect);
}

void FrameScale::OnChange(FrameSlider&, int position) { window.SetScalePercent(position); }

void FrameScale::Update()
{
    link.text = window.GetScaleText();
    Invalidate();
}

// The shared panel behaviour.

RECT FrameOverlay::AnchoredBottomRight() const
{
    // A percentage of the full size: at 50, a panel of 300 x 60 gives 150 x 30 with the right and
    // bottom edges unmoved, so it grows up and to the left.
    const int e = expansion.value;
    return RECT{rect.right - e * (rect.right - rect.left) / 100, rect.bottom - (rect.bottom - rect.top) * e / 100, rect.right,
                rect.bottom};
}

RECT FrameOverlay::AnchoredTopRight() const
{
    const int e = expansion.value;
    return RECT{rect.right - e * (rect.right - rect.left) / 100, rect.top, rect.right,
                rect.top + (rect.bottom - rect.top) * e / 100};
}

void FrameOverlay::PaintPanel(QV::CRender& target, std::initializer_list<Frame*> frames, const RECT& into)
{
    // The picture covers rect in the host's coordinates, so the frames draw where Layout put them,
    // at full size even while the target rectangle is smaller.
    QV::OffscreenDC offscreen(nullptr, &rect);
    if (!offscreen.IsValid())
        return;
    QV::CRender& render = offscreen.GetRender();
    render.FillRectWithFrame(QV::RenderColors.Background, rect, QV::RenderColors.Border);
    RenderFrames(frames, render);
    render.AlphaBlendTo(&into, target, opacity.value);
}

// The image pane's bar.

FrameImageCtrlPanel::FrameImageCtrlPanel(IFrameParent* parent, CImageWindowBase& window)
    : FrameOverlay(parent), scale(parent, window), buttons(parent)
{
    for (const OverlayButton& button : kImageCtrlButtons)
        buttons.AddButton(button.commandId, button.imageIndex);
}

void FrameImageCtrlPanel::Accept(FrameVisitor& visitor)
{
    visitor.Visit(*this);
    scale.Accept(visitor);
    buttons.Accept(visitor);
    visitor.Leave(*this);
}

void FrameImageCtrlPanel::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    const RECT r = QV::InflateRect(available, -4, -4);
    // The buttons go first because the slider gets only the room left of them. With r from 4 to
    // 596 and the buttons starting at 496, right is 494 and the row starts at 244, held to 250
    // wide.
    buttons.Layout(list, render, r);
    const LONG right = buttons.rect.left - 2;
    // A pane too narrow for the buttons (one not laid out yet has no size)
    // leaves the slider no room, never less: the row is what its updates repaint.
    const LONG left = right - std::clamp(static_cast<LONG>(right - r.left), LONG{0}, static_cast<LONG>(kMaxSliderWidth));
    scale.Layout(list, render, RECT{left, buttons.rect.top, right, r.bottom});
    // Adding back the 4 pixels taken off above makes the panel end exactly at the right and bottom
    // of the available area.
    rect = QV::InflateRect(RECT{scale.rect.left, buttons.rect.top, r.right, r.bottom}, 4, 4);
}

void FrameImageCtrlPanel::Render(QV::CRender& render) { PaintPanel(render, {&scale, &buttons}, AnchoredBottomRight()); }

// The slide show's bar.

FrameSlideshowPanel::FrameSlideshowPanel(IFrameParent* parent, CImageWindowBase& window)
    : FrameOverlay(parent), view(window), scale(parent, window), delay(parent), buttons(parent)
{
    for (const OverlayButton& button : kSlideshowButtons)
        buttons.AddButton(button.commandId, button.imageIndex);
}

void FrameSlideshowPanel::Accept(FrameVisitor& visitor)
{
    visitor.Visit(*this);
    buttons.Accept(visitor);
    scale.Accept(visitor);
    delay.Accept(visitor);
    visitor.Leave(*this);
}

void FrameSlideshowPanel::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    const RECT r = QV::InflateRect(available, -4, -4);
    RECT row = QV::InflateRect(r, -2, -2);
    // The rows stack upward: with r.bottom at 596 the buttons are offered 576 to 594, and the
    // other two rows reuse the rectangle the buttons ended up with, moved up by 20 and 40.
    row.top = r.bottom - 20;
    buttons.Layout(list, render, row);
    const RECT delayRow = QV::OffsetRect(buttons.rect, 0, -20);
    delay.Layout(list, render, delayRow);
    const RECT scaleRow = QV::OffsetRect(delayRow, 0, -20);
    scale.Layout(list, render, scaleRow);
    rect = QV::InflateRect(RECT{scale.rect.left, scale.rect.top, r.right, r.bottom}, 4, 4);
}

void FrameSlideshowPanel::Render(QV::CRender& render)
{
    PaintPanel(render, {&buttons, &scale, &delay}, AnchoredBottomRight());
}

// The navigator.

FrameImageNavigate::FrameImageNavigate(IFrameParent* parent, CImageWindowBase& window)
    : FrameOverlay(parent), window(window)
{
}

void FrameImageNavigate::Accept(FrameVisitor& visitor)
{
    visitor.Visit(*this);
    visitor.Leave(*this);
}

SIZE FrameImageNavigate::PreviewSize() const
{
    const QV::Image& preview = window.GetImageState().GetPreviewImage();
    if (preview.Pages.empty())
        return SIZE{0, 0};
    const QV::Page page = preview.GetFirstPage();
    return SIZE{page.GetWidth(), page.GetHeight()};
}

void FrameImageNavigate::Layout(WindowPosList&, QV::CRender&, const RECT& available)
{
    RECT r = QV::InflateRect(available, -1, -1);
    const SIZE preview = PreviewSize();
    // With available starting at top 0 and ending at right 800, a preview of 160 x 120 lands at
    // 639 to 799 by 1 to 121, and rect adds a one-pixel border. Without a preview the panel keeps
    // the whole available area.
    if (!window.GetImageState().GetPreviewImage().Pages.empty())
        r = RECT{r.right - preview.cx, r.top, r.right, r.top + preview.cy};
    rect = QV::InflateRect(r, 1, 1);
}

RECT FrameImageNavigate::GetPreviewRect() const
{
    const SIZE preview = PreviewSize();
    return RECT{rect.left + 1, rect.top + 1, rect.left + 1 + preview.cx, rect.top + 1 + preview.cy};
}

RECT FrameImageNavigate::GetVisibleRect() const
{
    const SIZE preview = PreviewSize();
    // Divisors, so at least 1. With extent 1600, a preview 160 wide, scroll 400 and client width
    // 800, the visible part spans 40 to 120 before it is moved to the panel.
    const SIZE extent{std::max(1, static_cast<int>(window.extent.cx)), std::max(1, static_cast<int>(window.extent.cy))};
    const RECT visible{window.scroll.x, window.scroll.y, window.scroll.x + window.client.cx,
                       window.scroll.y + window.client.cy};
    const RECT scaled{MulDiv(visible.left, preview.cx, extent.cx), MulDiv(visible.top, preview.cy, extent.cy),
                      MulDiv(visible.right, preview.cx, extent.cx), MulDiv(visible.bottom, preview.cy, extent.cy)};
    return QV::OffsetRect(scaled, rect.left + 1, rect.top + 1);
}

void FrameImageNavigate::Render(QV::CRender& target)
{
    QV::OffscreenDC offscreen(nullptr, &rect);
    if (!offscreen.IsValid())
        return;
    QV::CRender& render = offscreen.GetRender();
    render.FillRectWithFrame(QV::RenderColors.Background, rect, QV::RenderColors.Border);
    const QV::Image& preview = window.GetImageState().GetPreviewImage();
    if (!preview.Pages.empty()) {
        render.DrawPage(preview.GetFirstPage(), rect.left + 1, rect.top + 1);
        const RECT area = GetPreviewRect();
        // A window larger than the image gives a visible part reaching beyond the preview; the
        // bands need it cut to the preview.
        const RECT v = QV::IntersectRects(GetVisibleRect(), area);
        // The side bands span only the height between the top and bottom ones, so no pixel is
        // greyed twice. When the whole image is visible, all four are empty.
        const RECT bands[] = {
            {area.left, area.top, area.right, v.top},
            {area.left, v.bottom, area.right, area.bottom},
            {area.left, v.top, v.left, v.bottom},
            {v.right, v.top, area.right, v.bottom},
        };
        for (const RECT& band : bands)
            if (!QV::IsRectEmpty(band))
                render.BlendColor(&band, kGrey);
        render.DrawHighlightFrame(v);
    }
    const RECT into = AnchoredTopRight();
    render.AlphaBlendTo(&into, target, opacity.value);
}

void FrameImageNavigate::OnMouseMove(const POINT& point)
{
    // A press alone does not scroll; the first move after it centres the visible part on the
    // cursor.
    if (pressed) {
        const SIZE preview = PreviewSize();
        const RECT v = GetVisibleRect();
        const int w = v.right - v.left;
        const int h = v.bottom - v.top;
        // The far edge is the near one plus w, which keeps odd sizes whole: w 81 at x 100 gives 60
        // to 141.
        const RECT centred{point.x - w / 2, point.y - h / 2, point.x - w / 2 + w, point.y - h / 2 + h};
        const RECT moved = MoveRectInside(centred, GetPreviewRect());
        // The reverse of GetVisibleRect: 40 pixels into a preview of 160 scrolls an extent of 1600
        // to 400. Without a preview there is nothing to divide by.
        if (preview.cx > 0 && preview.cy > 0)
            window.ScrollTo(MulDiv(moved.left - rect.left - 1, window.extent.cx, preview.cx),
                            MulDiv(moved.top - rect.top - 1, window.extent.cy, preview.cy));
    }
    FrameOverlay::OnMouseMove(point);
}

// Ends a drag on button-up and on leaving alike, giving up the capture and the pressed state that
// OnLButtonDown took together.
void FrameImageNavigate::EndPress()
{
    parent->ReleaseCapture();
    pressed = false;
    Invalidate();
}

void FrameImageNavigate::OnMouseLeave() { EndPress(); }

void FrameImageNavigate::OnLButtonDown(const POINT& point, bool& handled)
{
    if (!QV::PtInRect(rect, point))
        return;
    handled = true;
    parent->SetCapture();
    pressed = true;
    Invalidate();
}

void FrameImageNavigate::OnLButtonUp(const POINT&) { EndPress(); }
