// What the image window's tests and its overlays' tests share: a window
// host without a display that records what the window asks of it, with an
// XOR outline set and a clock the test moves, and an owner that records
// scale-overlay refreshes and holds one plain overlay frame.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "browser/image_state.h"
#include "browser/image_window.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/ui/frames/fake_frame_parent.h"
#include "ui/frames/frame_window_impl.h"

namespace QV::Test {

class FakeImageWindowHost : public IImageWindowHost {
public:
    void GetClientRect(RECT& rect) override { rect = client; }
    void Invalidate(const RECT* rect) override { invalidated.push_back(rect == nullptr ? RECT{-1, -1, -1, -1} : *rect); }
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    void SetFocus() override { ++focused; }
    void SetCursor(ImageCursor value) override { cursor = value; }
    void ShowCursor(bool show) override { shows.push_back(show); }
    bool GetCursorPos(POINT& point) override
    {
        point = mouse;
        return true;
    }
    bool IsCursorOver() override { return over; }
    // XOR: a second outline at the same place takes the first away.
    void DrawFocusRect(const RECT& rect) override
    {
        const auto key = std::make_tuple(rect.left, rect.top, rect.right, rect.bottom);
        if (!outlines.erase(key))
            outlines.insert(key);
    }
    DWORD GetTickCount() override { return now; }
    bool AskYesNo(const std::wstring& text) override
    {
        questions.push_back(text);
        return answer;
    }

    RECT client{0, 0, 1000, 800};
    std::vector<RECT> invalidated;
    bool captured = false;
    int focused = 0;
    ImageCursor cursor = ImageCursor::Arrow;
    std::vector<bool> shows;
    POINT mouse{};
    bool over = true;
    std::set<std::tuple<int, int, int, int>> outlines;
    DWORD now = 1000;
    std::vector<std::wstring> questions;
    bool answer = false;
};

// An owner: records scale-overlay refreshes and keys, has one overlay frame.
template <bool cycle>
class TestImageWindow : public CImageWindowImpl<TestImageWindow<cycle>>,
                        public FrameWindowImpl<TestImageWindow<cycle>> {
public:
    static constexpr bool kCycleScaleOnDoubleClick = cycle;

    TestImageWindow(IImageWindowHost& host, ImageState& state)
        : CImageWindowImpl<TestImageWindow<cycle>>(host, state, overlayParent)
    {
        this->AddFrame(overlay);
    }

    void UpdateScaleFrames() { ++scaleRefreshes; }
    void OnKeyDown(UINT key) { this->HandleImageKey(key); }
    IFrameParent& GetFrameParent() { return overlayParent; }

    int scaleRefreshes = 0;
    FakeFrameParent overlayParent;
    Frame overlay{&overlayParent};
};

// The image-viewing state over the steerable format, with a main window and
// windows that record what they are asked.
struct ImageDocument {
    ImageStateCoupling coupling;
    std::unique_ptr<ImageLoaderRegistry> registry = MakeSteerableRegistry();
    FakeImageStateWindows windows;
    ImageState state{coupling, coupling, coupling, coupling, *registry};
};

} // namespace QV::Test
