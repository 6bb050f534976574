// The picture frames: FrameImage shows an image fitted to its place's width
// (centred when narrower) and opens its address when clicked; FrameHistorgram
// shows the three colour histograms of the viewed image as overlapping bars.
#pragma once

#include <string>

#include "imaging/image.h"
#include "ui/frames/frame.h"
#include "ui/frames/frame_hover.h"

namespace QV {
struct ImageHistograms;
}

class FrameImage : public FrameHover<Frame, 1> {
public:
    explicit FrameImage(IFrameParent* parent);

    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Render(QV::CRender& render) override;
    void OnLButtonUp(const POINT& point) override;

    QV::Image image;
    std::wstring url;
};

class FrameHistorgram : public Frame {
public:
    static constexpr int kPictureWidth = 256;
    static constexpr int kPictureHeight = 100;
    static constexpr int kFrameHeight = 80;

    explicit FrameHistorgram(IFrameParent* parent);

    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Render(QV::CRender& render) override;
    // Rebuilds the picture from the record: column x of table k rises to
    // 100 × sqrt(count / maximum) rows, table 0 in the pixels' low byte, 1 in
    // the next, 2 in the third; the largest count fills the height. Without a
    // record, or with a maximum of 0, the picture is opaque black.
    void Update();

    // Owned by the image-viewing state.
    const QV::ImageHistograms* data = nullptr;
    QV::Image picture;
};
