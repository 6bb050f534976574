// The image information panel over the image pane and the slide show: the
// shown image's title, its histogram and camera values (with "More"), the
// link to its photo-service page when it has one, and its description, which
// a click asks to edit. UI thread only.
#pragma once

#include <string>

#include "ui/frames/frame_group.h"
#include "ui/frames/frame_image.h"
#include "ui/frames/frame_text.h"

class ImageState;

class FrameImageInfo : public FrameGroup, public FrameEditableText::IChange {
public:
    static constexpr int kWidth = 220;

    // The image-viewing state outlives the panel.
    FrameImageInfo(IFrameParent* parent, ImageState& owner);

    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    // Refreshes the panel from the shown image; the hosts call it when the image changes.
    void Update();
    void OnClick(FrameEditableText& frame) override;

    FrameHistorgram histogram;
    FrameText details;
    FrameLinkCommand flickrLink;
    FrameEditableText description;
    std::wstring detailsText;
    ImageState& owner;
};
