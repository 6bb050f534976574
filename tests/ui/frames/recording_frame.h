// A frame that writes every call it receives into a shared log, with
// children it walks in order, for the tests of the tree and its walks.
#pragma once

#include <string>
#include <vector>

#include "ui/frames/frame.h"
#include "ui/frames/frame_visitor.h"

namespace QV::Test {

class RecordingFrame : public Frame {
public:
    RecordingFrame(IFrameParent* parent, std::string name, std::vector<std::string>& log)
        : Frame(parent), m_name(std::move(name)), m_log(log)
    {
    }

    // Leave has to follow the last child: until then the visitor treats this frame as an ancestor,
    // which is how a hidden container affects its descendants but not its later sibling.
    void Accept(FrameVisitor& visitor) override
    {
        visitor.Visit(*this);
        for (Frame* child : children)
            child->Accept(visitor);
        visitor.Leave(*this);
    }
    void Render(QV::CRender&) override { Note("Render"); }
    void Erase(QV::CRender&) override { Note("Erase"); }
    void OnTimer() override { Note("OnTimer"); }
    void OnActivate(wxWindow*, bool shown) override { Note(shown ? "OnActivate shown" : "OnActivate hidden"); }
    void GetToolTip(int& commandId, bool& found) override
    {
        Note("GetToolTip");
        // 0 stands for no tip. Both outputs then stay as they are, so a tip found by an earlier
        // frame survives.
        if (toolTip != 0) {
            commandId = toolTip;
            found = true;
        }
    }
    void OnMouseMove(const POINT& point) override
    {
        Note("OnMouseMove " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
    void OnMouseLeave() override { Note("OnMouseLeave"); }
    void OnLButtonDown(const POINT& point, bool& handled) override
    {
        Note("OnLButtonDown");
        // The base does the hit test, so handled is set just as for a plain frame.
        Frame::OnLButtonDown(point, handled);
    }
    void OnLButtonUp(const POINT&) override { Note("OnLButtonUp"); }

    // Not owned; the frames must stay alive for as long as the tree is walked.
    std::vector<Frame*> children;
    int toolTip = 0;

private:
    void Note(const std::string& call) { m_log.push_back(m_name + " " + call); }

    std::string m_name;
    // Several frames append to the same vector, which gives one sequence across the tree. It must
    // outlive them.
    std::vector<std::string>& m_log;
};

} // namespace QV::Test
