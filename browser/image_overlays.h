// The translucent control panels the image windows draw over the image: the
// image pane's button bar with its zoom slider, the slide show's control bar
// (zoom, delay and a row of buttons), the navigator that shows the whole
// image small with the visible part outlined and pans it when dragged, and
// the zoom slider row itself. Frames of the host's widget tree; they reach
// the image through the image window. UI thread only.
#pragma once

#include "browser/image_window.h"
#include "ui/frames/frame.h"
#include "ui/frames/frame_button_bar.h"
#include "ui/frames/frame_delay.h"
#include "ui/frames/frame_group.h"
#include "ui/frames/frame_hover.h"
#include "ui/frames/frame_slider.h"
#include "ui/frames/frame_text.h"

// The commands of the overlays.
namespace OverlayCommand {
constexpr int kToggleScale = 40418;
} // namespace OverlayCommand

// A button of an overlay bar: its command and its picture in the command image list.
struct OverlayButton {
    int commandId;
    int imageIndex;
};

// The pane's buttons, in the order they are added (the first at the right end).
inline constexpr OverlayButton kImageCtrlButtons[] = {
    {40184, 51},  // Show
    {40452, 83},  // Rotate Left
    {40453, 84},  // Rotate Right
    {40440, 88},  // Crop
};

// The slide show's buttons, right to left.
inline constexpr OverlayButton kSlideshowButtons[] = {
    {40154, 54},  // Exit
    {40047, 60},  // Undo
    {40452, 83},  // Rotate Left
    {40453, 84},  // Rotate Right
    {40440, 88},  // Crop
    {40055, 28},  // Move
    {40053, 8},   // Copy
    {40033, 11},  // Delete
    {40142, 27},  // Next
    {40146, 52},  // Pause
    {40145, 53},  // Play
    {40147, 26},  // Previous
};

// The zoom slider row: "Scale:", a slider of 10 to 500 percent and the scale
// text as a link that sends "Toggle Scale".
class FrameScale : public Frame, public FrameSlider::IChange {
public:
    FrameScale(IFrameParent* parent, CImageWindowBase& window);

    void Accept(FrameVisitor& visitor) override;
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    // A fixed percentage from the slider, the image centred.
    void OnChange(FrameSlider& slider, int position) override;
    // The link shows the window's scale text; the owner calls it after every scale change.
    void Update();

    FrameText label;
    FrameSlider slider;
    FrameTextCommand link;
    CImageWindowBase& window;
};

// What the three overlay panels share: the hover fade and growth, drawn
// through one off-screen picture blended into the host.
class FrameOverlay : public FrameFading {
public:
    static constexpr int kRestingOpacity = 160;

    explicit FrameOverlay(IFrameParent* parent) : FrameFading(parent, kRestingOpacity) {}

    // The rectangle of the current expansion anchored at the bottom-right or top-right corner.
    RECT AnchoredBottomRight() const;
    RECT AnchoredTopRight() const;

protected:
    // Fills and outlines the panel, erases and renders the frames, and blends the result into `into`.
    void PaintPanel(QV::CRender& target, std::initializer_list<Frame*> frames, const RECT& into);
};

// The image pane's bar: the zoom slider left of the buttons.
class FrameImageCtrlPanel : public FrameOverlay {
public:
    static constexpr int kMaxSliderWidth = 250;

    FrameImageCtrlPanel(IFrameParent* parent, CImageWindowBase& window);

    void Accept(FrameVisitor& visitor) override;
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Render(QV::CRender& render) override;

    FrameScale scale;
    FrameButtonBar buttons;
};

template <class T>
class FrameImageCtrl : public FrameImageCtrlPanel {
public:
    using FrameImageCtrlPanel::FrameImageCtrlPanel;
};

// The slide show's bar: three rows of 20 pixels, zoom, delay and buttons.
class FrameSlideshowPanel : public FrameOverlay {
public:
    FrameSlideshowPanel(IFrameParent* parent, CImageWindowBase& window);

    void Accept(FrameVisitor& visitor) override;
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Render(QV::CRender& render) override;

    CImageWindowBase& view;
    FrameScale scale;
    FrameDelay delay;
    FrameButtonBar buttons;
};

template <class T>
class FrameSlideshow : public FrameSlideshowPanel {
public:
    using FrameSlideshowPanel::FrameSlideshowPanel;
};

// The whole image small at the host's top-right corner, the visible part
// outlined and the rest greyed; dragging pans the image.
class FrameImageNavigate : public FrameOverlay {
public:
    FrameImageNavigate(IFrameParent* parent, CImageWindowBase& window);

    void Accept(FrameVisitor& visitor) override;
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Render(QV::CRender& render) override;
    void OnMouseMove(const POINT& point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(const POINT& point, bool& handled) override;
    void OnLButtonUp(const POINT& point) override;

    // The window's visible part on the preview, in client coordinates.
    RECT GetVisibleRect() const;
    // The preview's area in client coordinates.
    RECT GetPreviewRect() const;

    bool pressed = false;
    CImageWindowBase& window;

private:
    SIZE PreviewSize() const;
    void EndPress();
};

// Moves the rectangle, keeping its size, to lie inside the bounds: back from
// the far edge first, then forward from the near one.
RECT MoveRectInside(const RECT& rect, const RECT& bounds);
