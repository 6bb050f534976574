// The host window's side of the frame tree: the ordered list of its top-level
// frames, the walks over them and their layout. The frames are members of the
// host and are not owned by the list. The host class T derives from
// FrameWindowImpl<T> and gives its frames' parent through
// `IFrameParent& GetFrameParent()`. UI thread only.
#pragma once

#include <vector>

#include "ui/frames/frame.h"

class FrameWindowImplBase {
public:
    // Appends a top-level frame: the list order is the walk order and the
    // painting order (later frames paint over earlier ones).
    void AddFrame(Frame& frame) { m_frames.push_back(&frame); }
    const std::vector<Frame*>& GetFrames() const { return m_frames; }

    // Each top-level frame's Accept in list order, visible or not: the
    // visitor decides what a hidden frame receives.
    void VisitFrames(FrameVisitor& visitor);

protected:
    // Lays every visible top-level frame out in the client rectangle shrunk
    // by 4 pixels, applies the child-window moves found, then walks a mouse
    // move at the cursor so that hover follows the new places. Without a
    // measuring picture (an empty client area) no frame is laid out.
    void LayoutFrames(IFrameParent& parent);

private:
    std::vector<Frame*> m_frames;
};

template <class T>
class FrameWindowImpl : public FrameWindowImplBase {
public:
    void LayoutFrames() { FrameWindowImplBase::LayoutFrames(static_cast<T*>(this)->GetFrameParent()); }
};
