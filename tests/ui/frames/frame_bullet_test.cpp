/*
 * Checks the frame that puts a 16-pixel picture in front of a link, first with a link of fixed
 * size to pin the geometry, then as a complete command with picture, text and click. The fake
 * parent records the picture and the command sent, while the text is found as ink in a painted
 * bitmap.
 */
#include "ui/frames/frame_bullet.h"

#include <gtest/gtest.h>

#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/fixed_frame.h"
#include "tests/ui/frames/frame_paint.h"
#include "support/test_labels.h"

namespace {

using QV::Test::DrawnImage;
using QV::Test::FakeFrameParent;
using QV::Test::FixedFrame;
using QV::Test::FramePicture;
using QV::Test::LayoutFrame;
using QV::Test::SameRect;
using QV::Test::ToString;

class FrameBulletTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QV::Test::UseFixedAppearance(); }
    FakeFrameParent parent;
};

// At least as high as the 16-pixel picture; a lower link is centred on it.
TEST_F(FrameBulletTest, IsAsHighAsThePictureOrTheLink)
{
    // A link of 10 is centred at (16 - 10) / 2 = 3. For 15 the division drops the half pixel and
    // gives 0. A link of 30 is higher than the picture and sets the height itself.
    const struct {
        int linkHeight;
        LONG bottom;
        LONG linkTop;
    } cases[] = {{10, 16, 3}, {0, 16, 8}, {15, 16, 0}, {16, 16, 0}, {30, 30, 0}};
    for (const auto& c : cases) {
        FrameBullet<FixedFrame> bullet(&parent);
        bullet.link.width = 50;
        // The size has to be set before the layout, where FixedFrame works out its rectangle from
        // it.
        bullet.link.height = c.linkHeight;
        LayoutFrame(bullet, RECT{0, 0, 200, 100});
        EXPECT_TRUE(SameRect(bullet.rect, RECT{0, 0, 200, c.bottom})) << c.linkHeight << ToString(bullet.rect);
        EXPECT_EQ(bullet.link.rect.top, c.linkTop) << c.linkHeight;
        // The link's place starts 2 pixels right of the picture.
        EXPECT_EQ(bullet.link.given.left, 18) << c.linkHeight;
    }
}

QV_TEST_STARTS_THREADS(FrameBulletTest, CommandDrawsItsPictureAndSendsOnAClickAnywhereOnIt);

TEST_F(FrameBulletTest, CommandDrawsItsPictureAndSendsOnAClickAnywhereOnIt)
{
    FrameCommand command(&parent, 7, L"Rotate", 40120);
    LayoutFrame(command, RECT{10, 20, 200, 100});
    EXPECT_EQ(command.link.text, L"Rotate");
    FramePicture picture(220, 120);
    picture.Paint(command);
    EXPECT_EQ(parent.images, std::vector<DrawnImage>{(DrawnImage{7, 10, 20})});
    EXPECT_GT(picture.CountInk(command.link.rect), 0);

    command.OnLButtonUp(POINT{12, 22});  // on the picture, left of the link
    // Left of the frame, which starts at 10, so the single command below comes from the first
    // click.
    command.OnLButtonUp(POINT{5, 22});
    EXPECT_EQ(parent.commands, std::vector<int>{40120});
}

} // namespace
