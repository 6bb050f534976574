// The containers of frames: FrameArray stacks its visible children from the
// top with 2 pixels between them, FrameLinkBar lines up command links from
// the right edge leftwards with a separator in each gap. An array lists
// frames held elsewhere (members of its owner) and frames it was given to
// keep; it deletes only the latter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/frames/frame.h"

class FrameTextCommand;

class FrameArray : public Frame {
public:
    explicit FrameArray(IFrameParent* parent);

    void Accept(FrameVisitor& visitor) override;
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;

    // Appends `child` and keeps it until DeleteAll or the array's end.
    template <class T>
    T* Adopt(std::unique_ptr<T> child)
    {
        T* frame = child.get();
        m_owned.push_back(std::move(child));
        children.push_back(frame);
        return frame;
    }
    // A new command link with the container's parent, appended and kept.
    FrameTextCommand* AddTextCommand(std::wstring text, int commandId);
    // Empties the list and deletes the frames the array kept.
    void DeleteAll();

    // The frames shown, in their order; those held elsewhere are listed here
    // directly.
    std::vector<Frame*> children;

private:
    std::vector<std::unique_ptr<Frame>> m_owned;
};

class FrameLinkBar : public FrameArray {
public:
    using FrameArray::FrameArray;

    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Erase(QV::CRender& render) override;
};
