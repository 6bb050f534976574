// The walks over the frame tree: each visitor carries one host event to every
// frame that should see it. All but the timer walk keep a stack of the
// visible and draws-own-children flags of the frames on the current path, so
// that a frame under a hidden container, or under one that paints its own
// children, is skipped. No walk ends early: results (handled, tooltip) are
// read by the host afterwards, and a later frame may overwrite an earlier one.
#pragma once

#include <array>
#include <cstdint>

#include "platform/win_types.h"
#include "ui/frames/frame.h"

class FrameVisitor {
public:
    virtual ~FrameVisitor() = default;
    virtual void Visit(Frame& frame) = 0;
    virtual void Leave(Frame& frame) = 0;
};

// The walk stack of the visitors. Frame trees here are a few levels deep;
// a tree deeper than the stack throws std::length_error.
class FrameVisitorStack : public FrameVisitor {
public:
    static constexpr int kMaxDepth = 64;

    void Visit(Frame& frame) override;
    void Leave(Frame& frame) override;

protected:
    // Called by Visit once the frame is on the stack.
    virtual void OnVisit(Frame& frame) = 0;
    // The frame just visited and all its ancestors on this walk are visible.
    bool IsShown() const;
    // Shown, and no ancestor on this walk paints its own children.
    bool IsPainted() const;

private:
    std::array<uint8_t, kMaxDepth> m_visible{};
    std::array<uint8_t, kMaxDepth> m_drawsOwnChildren{};
    int32_t m_depth = 0;
};

// Every frame, shown or not, with whether it is shown.
class FrameVisitorActivate : public FrameVisitorStack {
public:
    explicit FrameVisitorActivate(wxWindow* host) : m_host(host) {}

protected:
    void OnVisit(Frame& frame) override;

private:
    wxWindow* m_host;
};

// Every frame; no stack.
class FrameVisitorTimer : public FrameVisitor {
public:
    void Visit(Frame& frame) override;
    void Leave(Frame&) override {}
};

class FrameVisitorRender : public FrameVisitorStack {
public:
    explicit FrameVisitorRender(QV::CRender& render) : m_render(render) {}

protected:
    void OnVisit(Frame& frame) override;

private:
    QV::CRender& m_render;
};

class FrameVisitorErase : public FrameVisitorStack {
public:
    explicit FrameVisitorErase(QV::CRender& render) : m_render(render) {}

protected:
    void OnVisit(Frame& frame) override;

private:
    QV::CRender& m_render;
};

class FrameVisitorMouseMove : public FrameVisitorStack {
public:
    explicit FrameVisitorMouseMove(const POINT& point) : m_point(point) {}

protected:
    void OnVisit(Frame& frame) override;

private:
    POINT m_point;
};

class FrameVisitorMouseLeave : public FrameVisitorStack {
protected:
    void OnVisit(Frame& frame) override;
};

class FrameVisitorMouseLeftButtonUp : public FrameVisitorStack {
public:
    explicit FrameVisitorMouseLeftButtonUp(const POINT& point) : m_point(point) {}

protected:
    void OnVisit(Frame& frame) override;

private:
    POINT m_point;
};

class FrameVisitorMouseLeftButtonDown : public FrameVisitorStack {
public:
    FrameVisitorMouseLeftButtonDown(const POINT& point, bool& handled) : m_point(point), m_handled(handled) {}

protected:
    void OnVisit(Frame& frame) override;

private:
    POINT m_point;
    bool& m_handled;
};

class FrameVisitorTooltip : public FrameVisitorStack {
public:
    int commandId = 0;
    bool found = false;

protected:
    void OnVisit(Frame& frame) override;
};
