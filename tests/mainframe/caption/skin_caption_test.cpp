/*
 * Checks the skinned caption: where its buttons lie, what part of the frame a point hits, how
 * mouse steps turn into system commands, the client and maximised geometry, and the painted
 * pixels. A window is described by its size, style and maximised flag, so no real one is created.
 * Layout, hit testing and clicks are run from tables whose case name goes into the failure
 * message. A Caption keeps its hover and pressed button between calls, so the order of mouse steps
 * matters. The paint test draws into memory and compares whole pictures pixel by pixel.
 */
#include "mainframe/caption/skin_caption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/application.h"
#include "imaging/draw_target.h"
#include "imaging/image.h"
#include "platform/system_metrics.h"

namespace {

using namespace QV::Skin;
using QV::CaptionButton;
namespace Platform = QV::Platform;

// The style with a sizing frame and both boxes; the layout cases clear bits from it to see which
// buttons go away.
constexpr DWORD kFullStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

WindowState Window(int width, int height, DWORD style = kFullStyle, bool maximized = false)
{
    return WindowState{width, height, style, maximized};
}

// Turns a button into text so that one comparison covers visibility, glyph and rectangle. A hidden
// button yields just "hidden", so whatever glyph or rectangle it still holds does not count.
std::string Describe(const CaptionButton& b)
{
    if (!b.visible)
        return "hidden";
    return "glyph " + std::to_string(b.glyph) + " (" + std::to_string(b.rect.left) + "," + std::to_string(b.rect.top) +
           "," + std::to_string(b.rect.right) + "," + std::to_string(b.rect.bottom) + ")";
}

// Each rectangle is 23 wide and the next starts 25 further left: close ends at 796 - 2 = 794 and
// starts at 771, its neighbour covers 746 to 769. A hidden button takes up no room, so without a
// maximise box the minimise button moves from 721 to 746. Without the sizing frame the close
// button shifts one pixel right and one up.
TEST(SkinCaption, ButtonsLineUpLeftwardsFromTheCloseButtonAsTheStyleHasThem)
{
    // An 800-pixel window: the caption bar runs from 4 to 796 and from 4 to
    // 28; buttons are 25 wide, 2 pixels in from the bar's top, right and bottom.
    struct Case {
        const char* name;
        WindowState window;
        // Indexed like GetButtons(); the first two entries are hidden in all these cases.
        std::string expected[kButtonCount];
    };
    const Case cases[] = {
        {"all three",
         Window(800, 600),
         {"hidden", "hidden", "glyph 0 (721,6,744,26)", "glyph 1 (746,6,769,26)", "glyph 3 (771,6,794,26)"}},
        {"maximised shows restore",
         Window(800, 600, kFullStyle, true),
         {"hidden", "hidden", "glyph 0 (721,6,744,26)", "glyph 2 (746,6,769,26)", "glyph 3 (771,6,794,26)"}},
        {"no maximise box",
         Window(800, 600, kFullStyle & ~WS_MAXIMIZEBOX),
         {"hidden", "hidden", "glyph 0 (746,6,769,26)", "hidden", "glyph 3 (771,6,794,26)"}},
        {"fixed frame",
         Window(800, 600, WS_CAPTION),
         {"hidden", "hidden", "hidden", "hidden", "glyph 3 (772,5,795,25)"}},
        {"no full caption", Window(800, 600, (kFullStyle & ~WS_CAPTION) | 0x00800000), {"hidden", "hidden", "hidden", "hidden", "hidden"}},
    };
    // One Caption serves all the cases, so each layout must also undo the one before: the maximise
    // button shown in the second case has to be hidden in the third, and the close button in the
    // last.
    Caption caption;
    for (const Case& c : cases) {
        caption.LayoutButtons(c.window);
        for (int i = 0; i < kButtonCount; ++i)
            EXPECT_EQ(Describe(caption.GetButtons()[i]), c.expected[i]) << c.name << ", button " << i;
    }
}

TEST(SkinCaption, HitTestFindsButtonsSizingBordersCaptionAndClient)
{
    struct Case {
        const char* name;
        bool maximized;
        // Relative to the window's top left corner, with right and bottom edges exclusive: x = -1
        // is outside, and (799,599) is the last pixel of the 800 by 600 window.
        POINT point;
        int expected;
    };
    // Corner zones are larger than the border is thick: (2,24) still sizes the top left corner,
    // and (780,580) the bottom right one, though it lies 20 pixels in from both edges. The gap at
    // x = 745, between 744 and 746, belongs to the caption. A maximised window gives no sizing
    // codes: its top edge acts as caption and its other edges as plain border.
    const Case cases[] = {
        {"close", false, {782, 16}, HTCLOSE},
        {"maximise", false, {757, 16}, HTMAXBUTTON},
        {"minimise", false, {732, 16}, HTMINBUTTON},
        {"between two buttons", false, {745, 16}, HTCAPTION},
        {"caption", false, {400, 10}, HTCAPTION},
        {"top border", false, {400, 2}, HTTOP},
        {"top-left", false, {2, 2}, HTTOPLEFT},
        {"left border's top part", false, {2, 24}, HTTOPLEFT},
        {"left border", false, {2, 300}, HTLEFT},
        {"bottom-left", false, {2, 590}, HTBOTTOMLEFT},
        {"top-right", false, {797, 2}, HTTOPRIGHT},
        {"right border", false, {797, 300}, HTRIGHT},
        {"bottom-right square", false, {780, 580}, HTBOTTOMRIGHT},
        {"bottom border", false, {400, 598}, HTBOTTOM},
        {"client", false, {400, 300}, HTCLIENT},
        {"client's first pixel", false, {4, 28}, HTCLIENT},
        {"outside", false, {-1, 5}, HTNOWHERE},
        {"maximised: close", true, {782, 16}, HTCLOSE},
        {"maximised: top edge is caption", true, {400, 2}, HTCAPTION},
        {"maximised: left edge is border", true, {2, 300}, HTBORDER},
        {"maximised: bottom-right is border", true, {799, 599}, HTBORDER},
        {"maximised: client", true, {400, 300}, HTCLIENT},
    };
    Caption caption;
    for (const Case& c : cases) {
        const WindowState window = Window(800, 600, kFullStyle, c.maximized);
        // Lay out for the same window that is hit-tested, so that button rectangles and borders
        // agree on size and state.
        caption.LayoutButtons(window);
        EXPECT_EQ(caption.HitTest(c.point, window), c.expected) << c.name;
    }
}

// One step of the mouse over the frame.
struct Step {
    // Move and Down read `hit`; Up and Leave need neither of the other fields, so their steps can
    // leave them out.
    enum Kind { Move, Down, Up, Leave } kind;
    int hit = HTNOWHERE;
    // Whether the left button is still held during a Move. A move without it, after a press, shows
    // that the release happened elsewhere.
    bool leftDown = false;
};

// A press survives moving off the button while the mouse button stays held, so coming back and
// releasing still closes. Leaving the frame, or a move with the mouse button up, drops the press,
// and coming back does not revive it.
TEST(SkinCaption, AButtonActsOnlyWhenReleasedOnTheButtonItWasPressedOn)
{
    struct Case {
        const char* name;
        bool maximized;
        std::vector<Step> steps;
        UINT command;  // of the last step, a release
    };
    const Case cases[] = {
        {"click close", false, {{Step::Move, HTCLOSE}, {Step::Down, HTCLOSE}, {Step::Up}}, SC_CLOSE},
        {"click minimise", false, {{Step::Down, HTMINBUTTON}, {Step::Up}}, SC_MINIMIZE},
        {"click maximise", false, {{Step::Down, HTMAXBUTTON}, {Step::Up}}, SC_MAXIMIZE},
        {"click restore", true, {{Step::Down, HTMAXBUTTON}, {Step::Up}}, SC_RESTORE},
        {"press, move off, release", false,
         {{Step::Down, HTCLOSE}, {Step::Move, HTCAPTION, true}, {Step::Up}}, 0},
        {"press, move off and back, release", false,
         {{Step::Down, HTCLOSE}, {Step::Move, HTCAPTION, true}, {Step::Move, HTCLOSE, true}, {Step::Up}}, SC_CLOSE},
        {"press, over another button, release", false,
         {{Step::Down, HTCLOSE}, {Step::Move, HTMINBUTTON, true}, {Step::Up}}, 0},
        {"press, leave the frame, come back, release", false,
         {{Step::Down, HTCLOSE}, {Step::Leave}, {Step::Move, HTCLOSE, true}, {Step::Up}}, 0},
        {"press, released elsewhere unseen, back", false,
         {{Step::Down, HTCLOSE}, {Step::Move, HTCAPTION, false}, {Step::Move, HTCLOSE, false}, {Step::Up}}, 0},
        {"release without a press", false, {{Step::Move, HTCLOSE}, {Step::Up}}, 0},
    };
    for (const Case& c : cases) {
        // A new Caption for each case, so that no hover or press is carried over from the last
        // one.
        Caption caption;
        UINT command = 0;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Move: caption.OnNcMouseMove(step.hit, step.leftDown); break;
            case Step::Down: EXPECT_TRUE(caption.OnNcButtonDown(step.hit)) << c.name; break;
            // The release is passed on only while a button is pressed; otherwise it counts as no
            // command, 0. The maximised flag is what makes the same button give SC_RESTORE instead
            // of SC_MAXIMIZE.
            case Step::Up: command = caption.GetPressed() != kNoButton ? caption.OnNcButtonUp(c.maximized) : 0; break;
            case Step::Leave: caption.OnNcMouseLeave(); break;
            }
        }
        EXPECT_EQ(command, c.command) << c.name;
        // The press must be over after the release even when it gave no command, or a later
        // release could act on it.
        EXPECT_EQ(caption.GetPressed(), kNoButton) << c.name;
    }
}

// The move and leave calls answer whether the hover changed, which tells the caller whether to
// redraw; the button-down call answers whether a caption button was hit.
TEST(SkinCaption, HoverFollowsTheMouseAndOnlyButtonsArePressed)
{
    Caption caption;
    EXPECT_TRUE(caption.OnNcMouseMove(HTCLOSE, false));
    EXPECT_EQ(caption.GetHover(), kCloseButton);
    EXPECT_FALSE(caption.OnNcMouseMove(HTCLOSE, false));  // no change, no redraw
    EXPECT_TRUE(caption.OnNcMouseMove(HTMINBUTTON, false));
    EXPECT_EQ(caption.GetHover(), kMinimizeButton);
    EXPECT_TRUE(caption.OnNcMouseLeave());
    EXPECT_EQ(caption.GetHover(), kNoButton);
    EXPECT_FALSE(caption.OnNcMouseLeave());

    for (int hit : {HTCAPTION, HTCLIENT, HTLEFT, HTBOTTOMRIGHT, HTSYSMENU})
        EXPECT_FALSE(caption.OnNcButtonDown(hit)) << hit;
    EXPECT_EQ(caption.GetPressed(), kNoButton);
    EXPECT_TRUE(caption.OnNcButtonDown(HTMAXBUTTON));
    EXPECT_EQ(caption.GetPressed(), kMaximizeButton);
    // The hover was cleared by the leave above and no move followed, so the press itself must have
    // set it.
    EXPECT_EQ(caption.GetHover(), kMaximizeButton);
}

TEST(SkinCaption, ClientRectangleAndMaximisedGeometry)
{
    Caption caption;
    const int border = Platform::GetSystemMetrics(SM_CXFRAME);
    // The sums below rely on this border, so a mismatch ends the test here.
    ASSERT_EQ(caption.GetBorder(), border);
    const RECT client = caption.GetClientRect(RECT{100, 50, 900, 650});
    EXPECT_EQ(client.left, 100 + border);
    // The caption height is measured from the window's top edge and already holds the top border,
    // so no border is added.
    EXPECT_EQ(client.top, 50 + kCaptionHeight);
    EXPECT_EQ(client.right, 900 - border);
    EXPECT_EQ(client.bottom, 650 - border);

    MinMaxInfo proposed;
    proposed.maxPosition = POINT{-8, -8};
    proposed.maxSize = POINT{1936, 1096};
    proposed.minTrackSize = POINT{120, 40};
    // The area is 1920 wide and 1050 high. With a border of 4 the window starts at x = -4 and is
    // 1924 wide, so its right edge meets the area's, while 1054 in height puts the bottom border
    // below it. The area's own origin (1920,30) does not enter the position, the proposed position
    // and size are replaced, and the minimum size is kept.
    const MinMaxInfo info = caption.GetMinMaxInfo(RECT{1920, 30, 3840, 1080}, proposed);
    EXPECT_EQ(info.maxPosition.x, -border);
    EXPECT_EQ(info.maxPosition.y, 0);
    EXPECT_EQ(info.maxSize.x, 1920 + border);
    EXPECT_EQ(info.maxSize.y, 1050 + border);
    EXPECT_EQ(info.minTrackSize.x, 120);
    EXPECT_EQ(info.minTrackSize.y, 40);
}

class SkinCaptionPaint : public ::testing::Test {
protected:
    // Its red and blue differ, so swapped channels would show up as a mismatch.
    static constexpr uint32_t kSentinel = 0x00123456;
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 120;

    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so Paint does not meet an
        // image that was not loaded.
        ASSERT_TRUE(QV::LoadBitmapResource(QV::kCaptionBackgroundBitmap, background));
    }

    // The frame painted over a sentinel picture; pixels with blue in the low byte.
    std::vector<uint32_t> Paint(Caption& caption, const std::wstring& title)
    {
        QV::MemoryDrawTarget target(kWidth, kHeight);
        QV::CRender render;
        EXPECT_TRUE(render.Create(RECT{0, 0, kWidth, kHeight}, &target));
        // Fill takes red and blue the other way round from the pixels read back, hence the swap.
        render.Fill(nullptr, QV::SwapRedBlue(kSentinel));
        caption.Paint(render, Window(kWidth, kHeight), background.GetFirstPage(), title);
        // The pixels are read from the target, so the drawing must be copied there first.
        render.BlitToTarget();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(target.GetPixel(x, y) & 0xFFFFFF);
        return pixels;
    }
    // Pixels are stored row by row: (10,2) is at 2 * 300 + 10 = 610. There is no range check, so x
    // and y must lie inside the picture.
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[static_cast<std::size_t>(y) * kWidth + x]; }

    QV::Image background;
};

TEST_F(SkinCaptionPaint, BlackBordersTheStretchedCaptionTheTitleAndLitButtons)
{
    Caption caption;
    const int border = caption.GetBorder();
    const std::vector<uint32_t> untitled = Paint(caption, L"");
    for (int y = kCaptionHeight; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The top is left out because the rows start below the caption. Inside the borders the
            // sentinel must survive: painting the frame may not touch the client area.
            const bool inBorder = x < border || x >= kWidth - border || y >= kHeight - border;
            ASSERT_EQ(At(untitled, x, y), inBorder ? 0u : kSentinel) << x << "," << y;
        }

    // The caption strip is the background stretched, with the glyphs on it.
    QV::CRender plain;
    // Without a target the expected strip is read straight from the renderer's surface.
    ASSERT_TRUE(plain.Create(RECT{0, 0, kWidth, kCaptionHeight}, nullptr));
    plain.DrawStretchedBitmap(background.GetFirstPage(), 0, 0, kWidth, kCaptionHeight);
    // Read after painting, as this test does not lay out the buttons itself. The strip is compared
    // only left of this button, where no glyph covers the background.
    const RECT minimize = caption.GetButtons()[kMinimizeButton].rect;
    for (int y = 0; y < kCaptionHeight; ++y)
        for (int x = 0; x < minimize.left; ++x)
            ASSERT_EQ(At(untitled, x, y), plain.GetSurface().GetRow(y)[x] & 0xFFFFFF) << x << "," << y;

    // The title changes only its own rectangle, with white text.
    const std::vector<uint32_t> titled = Paint(caption, L"Holiday - Quorvandale");
    int changed = 0;
    int white = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (At(titled, x, y) == At(untitled, x, y))
                continue;
            ++changed;
            white += At(titled, x, y) == 0xFFFFFF;
            ASSERT_TRUE(x >= kTitleInset && x < kWidth - kTitleInset && y < kCaptionHeight) << x << "," << y;
        }
    // Without these counts a title that drew nothing would pass, since the position check runs for
    // changed pixels alone.
    EXPECT_GT(changed, 20);
    EXPECT_GT(white, 0);

    // Hovering the close button lights its glyph and nothing else.
    caption.OnNcMouseMove(HTCLOSE, false);
    // Painted without a title again, so that the hover is the one difference from the first
    // picture.
    const std::vector<uint32_t> hovered = Paint(caption, L"");
    const RECT close = caption.GetButtons()[kCloseButton].rect;
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (At(hovered, x, y) == At(untitled, x, y))
                continue;
            ++lit;
            ASSERT_TRUE(x >= close.left && x < close.right && y >= close.top && y < close.bottom) << x << "," << y;
        }
    EXPECT_GT(lit, 0);
}

} // namespace
