// A row of 20 x 20 picture buttons from the shared command image list,
// touching each other, the first at the bottom-right corner of the place.
// A button sends its command when pressed and released over it; releasing
// elsewhere cancels the press. The buttons are owned by the bar.
#pragma once

#include "ui/frames/frame.h"
#include "ui/frames/frame_array.h"
#include "ui/frames/frame_hover.h"

class FrameButtonBar : public FrameArray {
public:
    class FrameButton : public FrameTracking<FrameHover<Frame, 1>, 1> {
    public:
        static constexpr int kSize = 20;

        FrameButton(IFrameParent* parent, int commandId, int imageIndex);

        // A square at the bottom-right corner of the place.
        void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
        void Erase(QV::CRender& render) override;
        void Render(QV::CRender& render) override;
        void GetToolTip(int& id, bool& found) override;
        void OnLButtonUp(const POINT& point) override;

        int commandId;
        int imageIndex;
    };

    using FrameArray::FrameArray;

    // Appends a button left of the ones before.
    FrameButton* AddButton(int commandId, int imageIndex);
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
};
