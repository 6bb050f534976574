// A test's top-level frame, destroyed (not deleted, as wx wants of windows)
// when the test ends.
#pragma once

#include <memory>

#include <wx/frame.h>

namespace QV::Test {

struct FrameDeleter {
    void operator()(wxFrame* frame) const { frame->Destroy(); }
};
using FramePtr = std::unique_ptr<wxFrame, FrameDeleter>;

} // namespace QV::Test
