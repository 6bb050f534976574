// The slide show's "Delay:" row: a label, a slider over 0 to 30 seconds and
// the value as "5s". It edits the application setting "Delay" on every drag
// step and keeps no copy of it.
#pragma once

#include "ui/frames/frame.h"
#include "ui/frames/frame_slider.h"
#include "ui/frames/frame_text.h"

// The layout of a labelled slider row (the delay and the zoom rows): the
// label measured for a width of 100 gives w; label and value are w wide at
// the ends, 2 pixels lower; the slider takes the rest; the row is 16 high.
void LayoutSliderRow(WindowPosList& list, QV::CRender& render, const RECT& available, FrameText& label,
                     FrameSlider& slider, Frame& value, RECT& row);

class FrameDelay : public Frame, public FrameSlider::IChange {
public:
    static constexpr int kMinimumDelay = 0;
    static constexpr int kMaximumDelay = 30;

    explicit FrameDelay(IFrameParent* parent);

    void Accept(FrameVisitor& visitor) override;
    // Label and value columns are as wide as the label; the slider takes the
    // rest and overhangs the row's 16 pixels by 2.
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void OnChange(FrameSlider& slider, int position) override;
    // The value text from the setting, as stored, and a repaint of the row.
    void UpdateText();

    FrameText label;
    FrameSlider slider;
    FrameText valueText;
};
