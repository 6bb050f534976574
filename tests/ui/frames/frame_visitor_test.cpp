#include "ui/frames/frame_visitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/render.h"
#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/recording_frame.h"

namespace {

using QV::Test::FakeFrameParent;
using QV::Test::RecordingFrame;

// outer (container) > inner > leaf, and a sibling of outer after it.
class FrameVisitorTest : public ::testing::Test {
protected:
    FrameVisitorTest()
    {
        outer.children = {&inner};
        inner.children = {&leaf};
    }

    std::vector<std::string> Walk(FrameVisitor& visitor)
    {
        log.clear();
        outer.Accept(visitor);
        sibling.Accept(visitor);
        return log;
    }

    FakeFrameParent parent;
    std::vector<std::string> log;
    RecordingFrame outer{&parent, "outer", log};
    RecordingFrame inner{&parent, "inner", log};
    RecordingFrame leaf{&parent, "leaf", log};
    RecordingFrame sibling{&parent, "sibling", log};
    QV::CRender render;
};

using Strings = std::vector<std::string>;

TEST_F(FrameVisitorTest, WalksPreOrderDepthFirst)
{
    FrameVisitorTimer timer;
    EXPECT_EQ(Walk(timer), (Strings{"outer OnTimer", "inner OnTimer", "leaf OnTimer", "sibling OnTimer"}));
}

// Under a hidden container a frame hears of activation (as hidden) and of the
// timer, and of nothing else; the container's later sibling is not affected.
TEST_F(FrameVisitorTest, FramesUnderAHiddenContainerGetOnlyActivateAndTimer)
{
    inner.visible = false;
    bool handled = false;
    FrameVisitorActivate activate(nullptr);
    FrameVisitorTimer timer;
    FrameVisitorRender draw(render);
    FrameVisitorErase erase(render);
    FrameVisitorMouseMove move(POINT{1, 2});
    FrameVisitorMouseLeave leave;
    FrameVisitorMouseLeftButtonDown down(POINT{1, 2}, handled);
    FrameVisitorMouseLeftButtonUp up(POINT{1, 2});
    FrameVisitorTooltip tip;
    const struct {
        const char* name;
        FrameVisitor& visitor;
        Strings expected;
    } cases[] = {
        {"activate", activate,
         {"outer OnActivate shown", "inner OnActivate hidden", "leaf OnActivate hidden", "sibling OnActivate shown"}},
        {"timer", timer, {"outer OnTimer", "inner OnTimer", "leaf OnTimer", "sibling OnTimer"}},
        {"render", draw, {"outer Render", "sibling Render"}},
        {"erase", erase, {"outer Erase", "sibling Erase"}},
        {"move", move, {"outer OnMouseMove 1,2", "sibling OnMouseMove 1,2"}},
        {"leave", leave, {"outer OnMouseLeave", "sibling OnMouseLeave"}},
        {"down", down, {"outer OnLButtonDown", "sibling OnLButtonDown"}},
        {"up", up, {"outer OnLButtonUp", "sibling OnLButtonUp"}},
        {"tooltip", tip, {"outer GetToolTip", "sibling GetToolTip"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Walk(c.visitor), c.expected) << c.name;
}

// A frame that paints its children is painted itself; its descendants are
// not, but they still get the mouse.
TEST_F(FrameVisitorTest, AFrameThatDrawsItsChildrenKeepsThemFromThePaintWalks)
{
    outer.drawsOwnChildren = true;
    FrameVisitorRender draw(render);
    EXPECT_EQ(Walk(draw), (Strings{"outer Render", "sibling Render"}));
    FrameVisitorErase erase(render);
    EXPECT_EQ(Walk(erase), (Strings{"outer Erase", "sibling Erase"}));
    FrameVisitorMouseLeave leave;
    EXPECT_EQ(Walk(leave), (Strings{"outer OnMouseLeave", "inner OnMouseLeave", "leaf OnMouseLeave",
                                    "sibling OnMouseLeave"}));
    // A fresh walk over the members, as such a frame makes, paints them.
    log.clear();
    FrameVisitorRender own(render);
    inner.Accept(own);
    EXPECT_EQ(log, (Strings{"inner Render", "leaf Render"}));
}

// The walk goes on to the end: the last frame that has a tip wins.
TEST_F(FrameVisitorTest, TheTooltipOfTheLastFrameWithOneIsKept)
{
    inner.toolTip = 40001;
    sibling.toolTip = 40002;
    FrameVisitorTooltip tip;
    Walk(tip);
    EXPECT_TRUE(tip.found);
    EXPECT_EQ(tip.commandId, 40002);
}

TEST_F(FrameVisitorTest, ATreeDeeperThanTheStackIsRefused)
{
    std::vector<std::unique_ptr<RecordingFrame>> chain;
    for (int i = 0; i <= FrameVisitorStack::kMaxDepth; ++i) {
        chain.push_back(std::make_unique<RecordingFrame>(&parent, "f", log));
        if (i > 0)
            chain[i - 1]->children = {chain[i].get()};
    }
    FrameVisitorMouseLeave leave;
    EXPECT_THROW(chain.front()->Accept(leave), std::length_error);
    // One level less is walked to the end.
    chain[chain.size() - 2]->children.clear();
    FrameVisitorMouseLeave again;
    log.clear();
    chain.front()->Accept(again);
    EXPECT_EQ(log.size(), static_cast<std::size_t>(FrameVisitorStack::kMaxDepth));
}

} // namespace
