// A check box with a label, bound to a bool it does not own (usually a
// setting): a click toggles the bool itself and repaints; nobody else is told.
#pragma once

#include <string>

#include "ui/frames/frame.h"

class FrameCheckBox : public Frame {
public:
    static constexpr int kBoxSize = 14;
    static constexpr int kLabelIndent = 16;

    FrameCheckBox(IFrameParent* parent, bool* value, std::wstring label);

    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Render(QV::CRender& render) override;
    void OnLButtonUp(const POINT& point) override;

    bool* value;
    std::wstring label;

private:
    RECT LabelRect() const { return RECT{rect.left + kLabelIndent, rect.top, rect.right, rect.bottom}; }
};
