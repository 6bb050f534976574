/*
 * Checks the controls laid over an image: the button bar, the slide show bar, the zoom control and
 * the navigator, and the helper MoveRectInside. Show opens an image in the shared state and
 * returns a sized window; a test then takes or builds a frame for it, gives it a rectangle with
 * LayoutFrame and calls its mouse and timer handlers directly. Animation is stepped by the tests'
 * own OnTimer calls. Results are read from the frame's rectangles, the window's scroll position
 * and scale, and what the fake parents recorded.
 */
#include "browser/image_overlays.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "browser/image_state.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/image_window_fixture.h"
#include "tests/ui/frames/frame_paint.h"
#include "ui/frames/frame_visitor.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
using PaneWindow = QV::Test::TestImageWindow<false>;

// No pixels are written here; the greying test relies on a newly created page being black.
Image OnePageImage(int width, int height)
{
    Image image;
    image.CreatePage(RECT{0, 0, width, height}, PixelFormat24);
    return image;
}

class ImageOverlaysTest : public ::testing::Test {
protected:
    ImageOverlaysTest() { QV::Test::UseFixedAppearance(); }

    // A window of 1000 x 800 showing the image at 100 %.
    std::unique_ptr<PaneWindow> Show(const Image& image)
    {
        state.OpenImage(image, L"/tmp/x.pic");
        auto window = std::make_unique<PaneWindow>(host, state);
        window->OnSize(host.client.right, host.client.bottom);
        return window;
    }

    QV::Test::ImageDocument document;
    // Refers into document, so document has to be declared first. The windows returned by Show are
    // locals of the tests and are gone before the state and host they use.
    ImageState& state = document.state;
    QV::Test::FakeImageWindowHost host;
    QV::Test::FakeFrameParent parent;
};

// Opacity and expansion are compared as a pair, so that a whole run of steps can be checked as one
// vector and a failure in either shows at which step it came.
struct Values {
    int opacity;
    int expansion;
    bool operator==(const Values&) const = default;
};

QV_TEST_STARTS_THREADS(ImageOverlaysTest, TheButtonBarGrowsAtTheFirstTickAndIsOpaqueAtTheSecond);

TEST_F(ImageOverlaysTest, TheButtonBarGrowsAtTheFirstTickAndIsOpaqueAtTheSecond)
{
    auto window = Show(OnePageImage(400, 300));
    FrameImageCtrl<PaneWindow> bar(&parent, *window);
    QV::Test::LayoutFrame(bar, RECT{4, 4, 996, 796});
    const auto values = [&] { return Values{bar.opacity.value, bar.expansion.value}; };
    EXPECT_EQ(values(), (Values{160, 50}));
    // Near the bottom-right corner, so the point also lies in the part that the half-size panel
    // covers at rest.
    const POINT inside{bar.rect.right - 5, bar.rect.bottom - 5};
    bar.OnMouseMove(inside);
    std::vector<Values> seen{values()};
    for (int i = 0; i < 2; ++i) {
        bar.OnTimer();
        seen.push_back(values());
    }
    // The mouse move itself takes the first step, so two ticks give three entries. Opacity rises
    // by 32 and stops at 240 (224 + 32 would be 256); expansion rises by 40 and stops at 100 (90 +
    // 40 would be 130).
    EXPECT_EQ(seen, (std::vector<Values>{{192, 90}, {224, 100}, {240, 100}}));
    bar.OnMouseMove(POINT{0, 0});
    seen = {values()};
    for (int i = 0; i < 4; ++i) {
        bar.OnTimer();
        seen.push_back(values());
    }
    // Fading out is slower: opacity falls by 16 and expansion by 20 a step. The move out is again
    // a step, so with four ticks there are five, just enough for 240 - 5 * 16 = 160, while
    // expansion reaches its floor of 50 at the third.
    EXPECT_EQ(seen, (std::vector<Values>{{224, 80}, {208, 60}, {192, 50}, {176, 50}, {160, 50}}));
    // At rest the panel is drawn at half size against its bottom-right corner.
    const RECT anchored = bar.AnchoredBottomRight();
    EXPECT_EQ(anchored.right, bar.rect.right);
    EXPECT_EQ(anchored.bottom, bar.rect.bottom);
    EXPECT_EQ(anchored.right - anchored.left, (bar.rect.right - bar.rect.left) / 2);
}

QV_TEST_STARTS_THREADS(ImageOverlaysTest, ThePanesZoomSliderTakesAtMost250PixelsAndNeverOverlapsTheButtons);

TEST_F(ImageOverlaysTest, ThePanesZoomSliderTakesAtMost250PixelsAndNeverOverlapsTheButtons)
{
    auto window = Show(OnePageImage(400, 300));
    struct Case {
        const char* name;
        int width;
        int sliderWidth;
    };
    // The slider gets what is left after two margins of 4, four buttons of 20 and a gap of 2. At
    // width 200 that is 110: buttons from 116 to 196, slider from 4 to 114. At width 1000 it would
    // be 910, so the limit of 250 applies.
    const Case cases[] = {{"wide", 1000, 250}, {"narrow", 200, 200 - 8 - 4 * 20 - 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameImageCtrl<PaneWindow> bar(&parent, *window);
        QV::Test::LayoutFrame(bar, RECT{0, 0, c.width, 600});
        EXPECT_EQ(bar.buttons.rect.right, c.width - 4);
        EXPECT_EQ(bar.buttons.rect.left, c.width - 4 - 4 * 20);
        EXPECT_EQ(bar.scale.rect.right, bar.buttons.rect.left - 2);
        EXPECT_EQ(bar.scale.rect.right - bar.scale.rect.left, c.sliderWidth);
        EXPECT_LE(bar.scale.slider.rect.right, bar.buttons.rect.left);
        EXPECT_EQ(bar.rect.bottom, 600);
        EXPECT_EQ(bar.rect.top, bar.buttons.rect.top - 4);
        EXPECT_EQ(bar.rect.left, bar.scale.rect.left - 4);
    }
}

QV_TEST_STARTS_THREADS(ImageOverlaysTest, APaneTooSmallForTheButtonsGivesTheSliderNoRoomAndRepaintsNoNegativeArea);

// A pane narrower than the buttons, or one not laid out yet, leaves the
// slider no room; a scale change then repaints no area of negative size.
TEST_F(ImageOverlaysTest, APaneTooSmallForTheButtonsGivesTheSliderNoRoomAndRepaintsNoNegativeArea)
{
    auto window = Show(OnePageImage(400, 300));
    // By the same sum the slider would be 60 - 90 = -30 pixels wide in the first case and -90 in
    // the second; both have to come out as 0.
    const struct {
        const char* name;
        RECT client;
    } cases[] = {{"narrower than the buttons", RECT{0, 0, 60, 600}}, {"not laid out", RECT{0, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameImageCtrl<PaneWindow> bar(&parent, *window);
        QV::Test::LayoutFrame(bar, c.client);
        EXPECT_EQ(bar.scale.rect.right, bar.buttons.rect.left - 2);
        EXPECT_EQ(bar.scale.rect.right - bar.scale.rect.left, 0) << QV::Test::ToString(bar.scale.rect);
        EXPECT_EQ(bar.scale.slider.rect.right - bar.scale.slider.rect.left, 0);
        // Drops the areas recorded by the layout and by the case before, so that the loop below
        // sees those of Update alone.
        parent.invalidated.clear();
        bar.scale.Update();
        // With nothing recorded the loop would check nothing and the test would pass.
        ASSERT_FALSE(parent.invalidated.empty());
        for (const RECT& r : parent.invalidated)
            EXPECT_TRUE(r.right >= r.left && r.bottom >= r.top) << QV::Test::ToString(r);
    }
}

QV_TEST_STARTS_THREADS(ImageOverlaysTest, TheSlideShowBarHoldsThreeRowsOfTwentyPixels);

TEST_F(ImageOverlaysTest, TheSlideShowBarHoldsThreeRowsOfTwentyPixels)
{
    auto window = Show(OnePageImage(400, 300));
    FrameSlideshow<PaneWindow> bar(&parent, *window);
    ASSERT_EQ(bar.buttons.children.size(), 12u);
    QV::Test::LayoutFrame(bar, RECT{0, 0, 800, 600});
    // Counted up from the bottom edge at 600: a margin of 6, rows starting at 574, 554 and 534,
    // then a margin of 4 up to the bar's top at 530.
    EXPECT_EQ(bar.buttons.rect.bottom, 594);
    EXPECT_EQ(bar.buttons.rect.top, 574);
    EXPECT_EQ(bar.delay.rect.top, 554);
    EXPECT_EQ(bar.scale.rect.top, 534);
    EXPECT_EQ(bar.delay.rect.left, bar.buttons.rect.left);
    EXPECT_EQ(bar.rect.top, 530);
    EXPECT_EQ(bar.rect.bottom, 600);
    EXPECT_EQ(bar.rect.right, 800);
}

QV_TEST_STARTS_THREADS(ImageOverlaysTest, MovingTheZoomSliderSetsAFixedPercentAndTheLinkSendsToggleScale);

TEST_F(ImageOverlaysTest, MovingTheZoomSliderSetsAFixedPercentAndTheLinkSendsToggleScale)
{
    auto window = Show(OnePageImage(400, 300));
    window->OnCommand(CImageWindowBase::kFitToWindow);
    FrameScale scale(&parent, *window);
    EXPECT_EQ(scale.slider.minimum, 10);
    EXPECT_EQ(scale.slider.maximum, 500);
    EXPECT_EQ(scale.link.text, L"Fit");
    scale.OnChange(scale.slider, 250);
    EXPECT_EQ(window->GetScale(), ImageScale(ImageScale::Percent, 250));
    EXPECT_EQ(window->scroll.x, 0);  // 1000 x 750 centred: nothing to scroll across
    EXPECT_EQ(window->origin.y, 25);
    scale.Update();
    EXPECT_EQ(scale.link.text, L"250%");

    // The link has to be laid out before its rectangle can give a point to click.
    QV::Test::LayoutFrame(scale, RECT{0, 0, 300, 20});
    const POINT onLink{scale.link.rect.left + 1, scale.link.rect.top + 1};
    scale.link.OnLButtonUp(onLink);
    // Comparing the whole list also shows that the slider sent no command: it set the scale on the
    // window directly, and only the link goes through the parent.
    EXPECT_EQ(parent.commands, (std::vector<int>{OverlayCommand::kToggleScale}));
}

TEST_F(ImageOverlaysTest, DraggingTheNavigatorToACornerScrollsThereAndKeepsTheOutlineInside)
{
    auto window = Show(OnePageImage(2000, 1600));  // preview 160 x 128
    FrameImageNavigate& navigator = window->GetNavigator();
    QV::Test::LayoutFrame(navigator, RECT{4, 4, 996, 796});
    const RECT area = navigator.GetPreviewRect();
    EXPECT_EQ(area.right - area.left, 160);
    EXPECT_EQ(area.bottom - area.top, 128);
    EXPECT_EQ(navigator.rect.right, 996);
    EXPECT_EQ(navigator.rect.top, 4);

    // A click without a move does not scroll.
    window->ScrollTo(100, 100);
    bool handled = false;
    // Scrolled to 100, the outline starts 100 * 160 / 2000 = 8 pixels into the preview, so this
    // press at 5 lands outside it and still must not scroll.
    navigator.OnLButtonDown(POINT{area.left + 5, area.top + 5}, handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(window->overlayParent.captured);
    EXPECT_EQ(window->scroll.x, 100);

    struct Case {
        const char* name;
        POINT to;
        POINT scroll;
    };
    // The outline follows the cursor by its centre and is held inside the preview. In the middle,
    // at (80, 64), it starts at (80 - 40, 64 - 32) = (40, 32), which is scroll (40 * 12.5, 32 *
    // 12.5) = (500, 400).
    const Case cases[] = {
        {"far beyond the bottom-right", {area.right + 500, area.bottom + 500}, {1000, 800}},
        {"far beyond the top-left", {area.left - 500, area.top - 500}, {0, 0}},
        {"the middle", {(area.left + area.right) / 2, (area.top + area.bottom) / 2}, {500, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        navigator.OnMouseMove(c.to);
        EXPECT_EQ(window->scroll.x, c.scroll.x);
        EXPECT_EQ(window->scroll.y, c.scroll.y);
        const RECT v = navigator.GetVisibleRect();
        EXPECT_GE(v.left, area.left);
        EXPECT_GE(v.top, area.top);
        EXPECT_LE(v.right, area.right);
        EXPECT_LE(v.bottom, area.bottom);
        EXPECT_EQ(v.right - v.left, 80);
        EXPECT_EQ(v.bottom - v.top, 64);
    }
    navigator.OnLButtonUp(POINT{0, 0});
    EXPECT_FALSE(window->overlayParent.captured);
    EXPECT_FALSE(navigator.pressed);
    // The scroll position must stay at 500, where the last case left it.
    navigator.OnMouseMove(POINT{area.left, area.top});  // not pressed: only hover
    EXPECT_EQ(window->scroll.x, 500);
}

TEST_F(ImageOverlaysTest, TheNavigatorGreysWhatTheWindowDoesNotShow)
{
    auto window = Show(OnePageImage(2000, 1600));
    FrameImageNavigate& navigator = window->GetNavigator();
    QV::Test::LayoutFrame(navigator, RECT{4, 4, 996, 796});
    // Fully shown, so that the picture lies at its place unscaled.
    navigator.OnMouseMove(POINT{navigator.rect.left + 2, navigator.rect.top + 2});
    navigator.OnTimer();
    navigator.OnTimer();
    // The pixel checks below mean little while the navigator is still partly faded, so the test
    // stops here if it is.
    ASSERT_EQ(navigator.opacity.value, 240);
    QV::Test::FramePicture picture(1000, 800);
    picture.Paint(navigator);
    const RECT v = navigator.GetVisibleRect();  // the top-left quarter of the preview
    const RECT area = navigator.GetPreviewRect();
    // The image is black: greyed outside the outline, black inside it.
    const uint32_t inside = picture.At((v.left + v.right) / 2, (v.top + v.bottom) / 2);
    // The outline ends at (80, 64) in the preview and this point is at (150, 118), well outside
    // it.
    const uint32_t outside = picture.At(area.right - 10, area.bottom - 10);
    EXPECT_LT(inside & 0xFF, outside & 0xFF);
    EXPECT_GT(outside & 0xFF, 0x30u);
}

TEST(MoveRectInside, KeepsTheSizeAndPrefersTheFarEdge)
{
    const RECT bounds{0, 0, 100, 100};
    struct Case {
        RECT in;
        RECT out;
    };
    // In the second case the right edge is 5 too far, giving 90 to 100, and the top is 5 too high,
    // giving 0 to 10. The oversized one, 120 wide, cannot fit: its far edge is put at 100 and its
    // near edge falls at -20.
    const Case cases[] = {
        {{10, 10, 20, 20}, {10, 10, 20, 20}},
        {{95, -5, 105, 5}, {90, 0, 100, 10}},
        {{-5, 95, 5, 105}, {0, 90, 10, 100}},
        {{-10, -10, 110, 110}, {-20, -20, 100, 100}},  // larger: flush with the far edge
    };
    for (const auto& c : cases) {
        const RECT out = ::MoveRectInside(c.in, bounds);
        EXPECT_TRUE(QV::Test::SameRect(out, c.out)) << QV::Test::ToString(out);
    }
}

} // namespace
