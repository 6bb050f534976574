/*
 * Ties a slider to the slide show's delay setting. A drag reaches OnChange, which writes the
 * setting, and UpdateText then reads it back for the value text, so the write has to come first.
 * Layout and the visitor walk pass through the three child frames in turn.
 */
#include "ui/frames/frame_delay.h"

#include <algorithm>
#include <string>

#include "base/application.h"
#include "base/process_globals.h"
#include "ui/frames/frame_visitor.h"

namespace {

LONG DelaySetting() { return g_Application.Settings().Delay; }

} // namespace

FrameDelay::FrameDelay(IFrameParent* parent)
    : Frame(parent), label(parent, L"Delay:"), slider(parent, 0, this), valueText(parent)
{
    slider.SetRange(kMinimumDelay, kMaximumDelay);
    // The position is set directly, so OnChange does not run and a stored value outside the range
    // stays as it is: 45 puts the slider at 30 while the text says 45s.
    slider.position = std::clamp<int>(DelaySetting(), kMinimumDelay, kMaximumDelay);
    UpdateText();
}

void FrameDelay::Accept(FrameVisitor& visitor)
{
    visitor.Visit(*this);
    label.Accept(visitor);
    slider.Accept(visitor);
    valueText.Accept(visitor);
    visitor.Leave(*this);
}

void LayoutSliderRow(WindowPosList& list, QV::CRender& render, const RECT& available, FrameText& label,
                     FrameSlider& slider, Frame& value, RECT& row)
{
    const LONG w = label.Measure(100, render).cx;
    const LONG left = available.left;
    const LONG top = available.top;
    const LONG right = available.right;
    const LONG bottom = available.bottom;
    label.Layout(list, render, RECT{left, top + 2, left + w, bottom});
    // A row narrower than the two columns leaves the slider no width, never less.
    slider.Layout(list, render, RECT{left + w, top, std::max(left + w, right - w), bottom});
    // With a place from 0 to 200 and w = 40, the slider gets 40 to 160 and the value 160 to 200.
    // The value's right edge is then set outright, whatever width its own layout chose.
    value.Layout(list, render, RECT{right - w, top + 2, right, bottom});
    value.rect.right = value.rect.left + w;
    row = RECT{left, top, right, top + 16};
}

void FrameDelay::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    LayoutSliderRow(list, render, available, label, slider, valueText, rect);
}

void FrameDelay::OnChange(FrameSlider&, int position)
{
    // The decode worker reads the delay between slides.
    g_Application.ChangeSettings([position](ApplicationSettings& settings) { settings.Delay = position; });
    UpdateText();
}

void FrameDelay::UpdateText()
{
    valueText.text = std::to_wstring(DelaySetting()) + L"s";
    parent->InvalidateRect(rect, true);
}
