// A frame of a fixed size placed at the top-left corner of what it is given,
// for the container tests: their geometry then does not depend on fonts.
#pragma once

#include <string>

#include "ui/frames/frame.h"

namespace QV::Test {

class FixedFrame : public Frame {
public:
    FixedFrame(IFrameParent* parent, int width, int height) : Frame(parent), width(width), height(height) {}
    // As a link is made: (parent, text); the size is set afterwards.
    FixedFrame(IFrameParent* parent, const std::wstring&) : FixedFrame(parent, 0, 0) {}

    void Layout(WindowPosList&, QV::CRender&, const RECT& available) override
    {
        given = available;
        rect = RECT{available.left, available.top, available.left + width, available.top + height};
    }

    int width;
    int height;
    RECT given{};
};

} // namespace QV::Test
