/*
 * Checks the geometry of the popup preview used to scroll an image larger than its window. The
 * fixture opens an image, then sizes and scrolls a window over it; each test builds an
 * ImageNavigationLayout from that window and compares rectangles. Lengths shrink by 160 / 2000, so
 * the 1000 x 800 window becomes an 80 x 64 viewport, measured from the popup's corner.
 */
#include "browser/image_navigation.h"

#include <gtest/gtest.h>

#include <memory>

#include "browser/image_state.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/image_window_fixture.h"

namespace {

using namespace QV;
using PaneWindow = QV::Test::TestImageWindow<false>;

class ImageNavigationLayoutTest : public ::testing::Test {
protected:
    // 2000 x 1600 at 100 % in 1000 x 800, scrolled to (500, 400); preview 160 x 128.
    ImageNavigationLayoutTest()
    {
        Image image;
        image.CreatePage(RECT{0, 0, 2000, 1600}, PixelFormat24);
        state.OpenImage(image, L"/tmp/x.pic");
        window = std::make_unique<PaneWindow>(host, state);
        window->OnSize(1000, 800);
        window->ScrollTo(500, 400);
    }

    QV::Test::ImageDocument document;
    ImageState& state = document.state;
    QV::Test::FakeImageWindowHost host;
    // Declared last so that it is destroyed before the host and the state it was built on.
    std::unique_ptr<PaneWindow> window;
};

TEST_F(ImageNavigationLayoutTest, ThePopupIsCentredOnTheButtonAndKeptOnTheScreen)
{
    const RECT screen{0, 0, 1280, 1024};
    struct Case {
        const char* name;
        RECT anchor;
        RECT popup;
    };
    // The first anchor's centre is (610, 510), so the popup starts at 610 - 80 = 530 and 510 - 64
    // = 446.
    const Case cases[] = {
        {"in the middle", {600, 500, 620, 520}, {530, 446, 690, 574}},
        {"at the bottom-right corner", {1270, 1014, 1290, 1034}, {1120, 896, 1280, 1024}},
        {"at the top-left corner", {-10, -10, 10, 10}, {0, 0, 160, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageNavigationLayout layout(*window, SIZE{160, 128}, c.anchor, screen);
        EXPECT_TRUE(QV::Test::SameRect(layout.popup, c.popup)) << QV::Test::ToString(layout.popup);
        EXPECT_TRUE(QV::Test::SameRect(layout.viewport, RECT{40, 32, 120, 96}));
    }
}

TEST_F(ImageNavigationLayoutTest, DraggingBeyondTheEdgeStopsThereAndScrollsToTheBorder)
{
    ImageNavigationLayout layout(*window, SIZE{160, 128}, RECT{600, 500, 620, 520}, RECT{0, 0, 1280, 1024});
    layout.Grab(POINT{80, 64});
    struct Case {
        POINT cursor;
        POINT scroll;
        RECT viewport;
    };
    // The cases share one layout. The first moves 10 and 6 from the grab, so the viewport starts
    // at (50, 38), and 50 * 2000 / 160 = 625.
    const Case cases[] = {
        {{90, 70}, {625, 475}, {50, 38, 130, 102}},
        {{500, 500}, {1000, 800}, {80, 64, 160, 128}},
        {{-500, -500}, {0, 0}, {0, 0, 80, 64}},
    };
    for (const auto& c : cases) {
        const POINT scroll = layout.Drag(c.cursor);
        EXPECT_EQ(scroll.x, c.scroll.x);
        EXPECT_EQ(scroll.y, c.scroll.y);
        EXPECT_TRUE(QV::Test::SameRect(layout.viewport, c.viewport)) << QV::Test::ToString(layout.viewport);
    }
}

} // namespace
