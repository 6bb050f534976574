#include "base/wx/first_draw.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "base/wx/frame_ptr.h"
#include "base/wx/wait_for.h"

namespace {

using QV::Test::FramePtr;

// The work waits for the window's first drawing, runs once, and is not run
// inside the drawing (it comes from the event loop, after the draw watch of
// the same drawing has counted it).
TEST(CallAfterFirstDrawTest, RunsOnceAfterTheWindowFirstDraws)
{
    FramePtr frame(new wxFrame(nullptr, wxID_ANY, "first draw", wxDefaultPosition, wxSize(200, 120)));
    const QV::Test::DrawWatch watch(*frame);
    int runs = 0;
    int drawsWhenRun = -1;
    QV::CallAfterFirstDraw(*frame, [&] {
        ++runs;
        drawsWhenRun = watch.Count();
    });
    // Not shown, so not drawn: nothing runs.
    wxTheApp->Yield(true);
    EXPECT_EQ(runs, 0);

    frame->Show();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return runs > 0; })) << "the work never ran";
    EXPECT_GE(drawsWhenRun, 1);
    const int drawsSoFar = watch.Count();
    ASSERT_TRUE(QV::Test::WaitUntilDrawn(*frame));
    ASSERT_TRUE(QV::Test::WaitFor([&] { return watch.Count() > drawsSoFar; }));
    wxTheApp->Yield(true);
    EXPECT_EQ(runs, 1) << "another drawing ran the work again";
}

TEST(CallAfterFirstDrawTest, AWindowDestroyedBeforeItDrawsRunsNothing)
{
    int runs = 0;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "never drawn");
    const wxWeakRef<wxFrame> gone(frame);
    QV::CallAfterFirstDraw(*frame, [&] { ++runs; });
    frame->Destroy();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return gone == nullptr; }));
    wxTheApp->Yield(true);
    EXPECT_EQ(runs, 0);
}

} // namespace
