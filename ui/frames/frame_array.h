// The containers of frames: FrameArray stacks its visible children from the
// top with 2 pixels between them, FrameLinkBar lines up command links from
// the right edge leftwards with a separator in each gap. The children are
// owned: the destructor deletes every one (owners that list frames held
// elsewhere empty `children` first).
#pragma once

#include <string>
#include <vector>

#include "ui/frames/frame.h"

class FrameTextCommand;

class FrameArray : public Frame {
public:
    explicit FrameArray(IFrameParent* parent);
    ~FrameArray() override;

    void Accept(FrameVisitor& visitor) override;
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;

    // A new command link with the container's parent, appended and owned.
    FrameTextCommand* AddTextCommand(std::wstring text, int commandId);
    void DeleteAll();

    std::vector<Frame*> children;
};

class FrameLinkBar : public FrameArray {
public:
    using FrameArray::FrameArray;

    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Erase(QV::CRender& render) override;
};
