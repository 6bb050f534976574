/*
 * Draws caption parts into small in-memory renders and compares the result pixel by pixel. Each
 * drawing test fills a render with one known colour, makes the call, then works out for every
 * pixel it visits whether a source pixel or the untouched fill should be there. The fixture
 * switches the MMX setting off around each of its tests, because the comparisons are exact or
 * allow one step per channel. Glyph expectations are read from the same bitmap resources that the
 * drawing uses, while the caption rectangle and tooltip tests need no render.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/application.h"
#include "base/process_globals.h"
#include "imaging/draw_target.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/render.h"
#include "platform/system_metrics.h"
#include "tests/imaging/heap_balance.h"
#include "tests/imaging/pixel_fixtures.h"

namespace {

using namespace QV;

// A pixel still holding this colour was not drawn on. Its three channels differ, so a red and blue
// mix-up would show as well.
constexpr uint32_t kSentinel = 0x00405060;

// The end caps' columns and the middle's one colour, each channel distinct.
constexpr uint32_t kLeftCap[3] = {0x00110000, 0x00220000, 0x00330000};
constexpr uint32_t kMiddle = 0x00008000;
constexpr uint32_t kRightCap[3] = {0x00000011, 0x00000022, 0x00000033};

// Exact engines: the MMX arithmetic rounds averages down by up to two.
class CaptionDrawingTest : public Test::HeapBalanced {
protected:
    void SetUp() override
    {
        HeapBalanced::SetUp();
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.MMX = false; });
    }
    void TearDown() override
    {
        // The settings are global to the process, so without this the next tests would run with
        // MMX off.
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.MMX = m_mmx; });
        HeapBalanced::TearDown();
    }

    // A 10 × 5 bitmap: three cap columns each side around four middle ones.
    // As high as the targets, so that rows are copied, not scaled.
    static Page MakeCapsBitmap(Image& image)
    {
        // Columns 0 to 2 are the left cap, 3 to 6 the middle and 7 to 9 the right cap, so column 7
        // takes kRightCap[0].
        return QV::Test::MakePage(image, RECT{0, 0, 10, 5}, PixelFormat32, [](int x, int) {
            return x < 3 ? kLeftCap[x] : x >= 7 ? kRightCap[x - 7] : kMiddle;
        });
    }

    // A render of width × height filled with the sentinel.
    static void Prepare(CRender& render, int width, int height)
    {
        // ASSERT_TRUE needs a function returning void, which is why the render comes in by
        // reference.
        ASSERT_TRUE(render.Create(RECT{0, 0, width, height}, nullptr));
        // Fill takes red and blue in the opposite order to the pixels read back: 0x00405060 is
        // passed as 0x00605040.
        render.Fill(nullptr, SwapRedBlue(kSentinel));
    }

    // Each channel within one of the other's.
    static bool Near(uint32_t a, uint32_t b)
    {
        // Channels are compared one at a time, so that a borrow cannot cross into the next:
        // 0x008000 is near 0x007F00 but not 0x007E00. The top byte is ignored.
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
                return false;
        return true;
    }
    static uint32_t At(CRender& render, int x, int y) { return QV::Test::PixelAt(render.GetSurface(), x, y) & 0xFFFFFF; }

private:
    // Initialised when the fixture is constructed, before SetUp changes the setting, so it holds
    // the value to restore.
    bool m_mmx = g_Application.Settings().MMX;
};

TEST_F(CaptionDrawingTest, StretchedBitmapKeepsThreePixelCapsAndStretchesOnlyTheMiddle)
{
    struct Case {
        int width;  // of the target rectangle
    };
    // The middle gets width - 6 columns from its four: none at 6, one at 7 and three at 9
    // (shrunk), then 34 and 294 (stretched).
    const Case cases[] = {{6}, {7}, {9}, {40}, {300}};
    Image image;
    const Page bitmap = MakeCapsBitmap(image);
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        CRender render;
        const int left = 2;
        const int top = 1;
        // Leaves two spare columns on each side and one spare row above and below, where any
        // overdraw would show.
        Prepare(render, c.width + 4, 7);
        render.DrawStretchedBitmap(bitmap, left, top, left + c.width, top + 5);
        for (int y = 0; y < 7; ++y) {
            const bool inside = y >= top && y < top + 5;
            for (int x = 0; x < c.width + 4; ++x) {
                const int d = x - left;
                // At width 6 this range is empty and the caps meet without a middle.
                if (inside && d >= 3 && d < c.width - 3) {
                    // The scaling engines' fixed-point weights may land one below.
                    ASSERT_TRUE(Near(At(render, x, y), kMiddle)) << "x " << x << " y " << y << ": " << At(render, x, y);
                    continue;
                }
                // Caps must match exactly, since they are copied and not scaled. The right one is
                // indexed from the right edge: at width 9, d = 6 gives kRightCap[0].
                uint32_t expected = kSentinel;
                if (inside && d >= 0 && d < c.width)
                    expected = d < 3 ? kLeftCap[d] : kRightCap[d - (c.width - 3)];
                ASSERT_EQ(At(render, x, y), expected) << "x " << x << " y " << y;
            }
        }
    }
}

TEST_F(CaptionDrawingTest, StretchedBitmapOfNothingOrIntoTooLittleRoomStaysInside)
{
    Image image;
    const Page bitmap = MakeCapsBitmap(image);
    CRender render;
    Prepare(render, 12, 5);
    render.DrawStretchedBitmap(Page(), 0, 0, 12, 5);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(At(render, x, 1), kSentinel) << x;

    // Four wide: the caps overlap, the right one drawn last; nothing outside.
    render.DrawStretchedBitmap(bitmap, 4, 0, 8, 5);
    // The left cap covers columns 4 to 6 and the right one 5 to 7, so only the first column of the
    // left cap survives.
    const uint32_t expected[12] = {kSentinel,    kSentinel,    kSentinel,    kSentinel,    kLeftCap[0], kRightCap[0],
                                   kRightCap[1], kRightCap[2], kSentinel,    kSentinel,    kSentinel,   kSentinel};
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(At(render, x, 1), expected[x]) << x;
}

TEST(CaptionRect, InsetByTheSizingOrTheFixedFrameDownToTheCaptionLessABorder)
{
    struct Case {
        const char* name;
        DWORD style;
        int width;
        RECT expected;
    };
    // Expectations come from the system metrics, so the cases follow the frame sizes in force.
    const int caption = Platform::GetSystemMetrics(SM_CYCAPTION) - Platform::GetSystemMetrics(SM_CYBORDER);
    const int sx = Platform::GetSystemMetrics(SM_CXSIZEFRAME);
    const int sy = Platform::GetSystemMetrics(SM_CYSIZEFRAME);
    const int fx = Platform::GetSystemMetrics(SM_CXFIXEDFRAME);
    const int fy = Platform::GetSystemMetrics(SM_CYFIXEDFRAME);
    // WS_THICKFRAME selects the sizing frame even when WS_CAPTION is set too. The narrow case
    // shows that the sides are not clamped: with a 4-pixel frame, left is 4 and right is 1.
    const Case cases[] = {
        {"sizing frame", WS_CAPTION | WS_THICKFRAME, 800, {sx, sy, 800 - sx, sy + caption}},
        {"fixed frame", WS_CAPTION, 800, {fx, fy, 800 - fx, fy + caption}},
        {"narrow", WS_THICKFRAME, 5, {sx, sy, 5 - sx, sy + caption}},
    };
    for (const Case& c : cases) {
        RECT rect{-1, -1, -1, -1};
        CRender::GetCaptionRect(CaptionWindow{c.style, c.width}, rect);
        EXPECT_EQ(rect.left, c.expected.left) << c.name;
        EXPECT_EQ(rect.top, c.expected.top) << c.name;
        EXPECT_EQ(rect.right, c.expected.right) << c.name;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.name;
    }
    // The skinned caption's own proportions: a 4-pixel frame and a bar ending 28 pixels down.
    RECT rect{};
    CRender::GetCaptionRect(CaptionWindow{WS_CAPTION | WS_THICKFRAME, 100}, rect);
    EXPECT_EQ(rect.bottom, 28);
}

// The glyph lists as the resources hold them, blue in the low byte.
std::vector<uint32_t> ReadGlyphList(UINT id, int& width, int& height)
{
    // A failed load is reported here and returns an empty list with width and height unchanged, so
    // callers set both to 0 first.
    Image image;
    EXPECT_TRUE(LoadBitmapResource(id, image));
    if (image.Pages.empty())
        return {};
    const Page page = image.GetFirstPage();
    width = page.GetWidth();
    height = page.GetHeight();
    // Rows are packed without padding, top row first, so pixel (x, y) is at y * width + x.
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    for (int y = 0; y < height; ++y)
        lock->RenderLine(pixels.data() + static_cast<std::size_t>(y) * width, y, 0, width);
    return pixels;
}

TEST_F(CaptionDrawingTest, TheCaptionBitmapsAreTwelvePixelGlyphListsAndACaptionHighBackground)
{
    for (const UINT id : {kCaptionGlyphsBitmap, kCaptionHotGlyphsBitmap}) {
        int width = 0;
        int height = 0;
        const std::vector<uint32_t> pixels = ReadGlyphList(id, width, height);
        EXPECT_EQ(width, 4 * kCaptionGlyphSize) << id;
        EXPECT_EQ(height, kCaptionGlyphSize) << id;
        // Each glyph has both mask and drawn pixels.
        for (int glyph = 0; glyph < 4; ++glyph) {
            // Counts the pixels in the mask colour 0xFF00FF, which drawing leaves out. A glyph
            // with none, or with nothing else, would fail.
            int masked = 0;
            for (int y = 0; y < height; ++y)
                for (int x = glyph * kCaptionGlyphSize; x < (glyph + 1) * kCaptionGlyphSize; ++x)
                    masked += (pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) == 0xFF00FF;
            EXPECT_GT(masked, 0) << id << " glyph " << glyph;
            EXPECT_LT(masked, kCaptionGlyphSize * kCaptionGlyphSize) << id << " glyph " << glyph;
        }
    }
    Image background;
    ASSERT_TRUE(LoadBitmapResource(kCaptionBackgroundBitmap, background));
    // The same 28 rows as the caption rectangle's bottom, so the background is copied in height
    // and not scaled.
    EXPECT_EQ(background.GetFirstPage().GetHeight(), 28);
    // Two three-pixel caps need six columns, and at least one more must remain to stretch.
    EXPECT_GT(background.GetFirstPage().GetWidth(), 6);
    Image none;
    EXPECT_FALSE(LoadBitmapResource(1, none));
    EXPECT_TRUE(none.Pages.empty());
}

TEST_F(CaptionDrawingTest, ButtonGlyphsAreCentredFromTheirListAndPushedInWhenHotAndPressed)
{
    // Pressed alone looks like normal; only hot and pressed together move the glyph, by two pixels
    // right and down.
    struct Case {
        const char* name;
        bool hot;
        bool pressed;
        UINT list;
        int shift;
    };
    const Case cases[] = {
        {"normal", false, false, kCaptionGlyphsBitmap, 0},
        {"pressed but not hot", false, true, kCaptionGlyphsBitmap, 0},
        {"hot", true, false, kCaptionHotGlyphsBitmap, 0},
        {"hot and pressed", true, true, kCaptionHotGlyphsBitmap, 2},
    };
    // The close button of an 800-pixel caption: 23 × 20, centre (784, 16).
    const RECT rect{773, 6, 796, 26};
    // (773 + 796) / 2 is 784 in whole numbers, so the glyph starts at column 778 and row 10, or at
    // 780 and 12 when pushed in.
    const int left = (rect.left + rect.right) / 2 - 6;
    const int top = (rect.top + rect.bottom) / 2 - 6;
    for (const Case& c : cases) {
        int listWidth = 0;
        int listHeight = 0;
        const std::vector<uint32_t> list = ReadGlyphList(c.list, listWidth, listHeight);
        // Stops the test before an empty or differently sized list is indexed below.
        ASSERT_EQ(listWidth, 48);
        for (int glyph : {CaptionGlyphMinimize, CaptionGlyphMaximize, CaptionGlyphRestore, CaptionGlyphClose}) {
            SCOPED_TRACE(std::string(c.name) + " glyph " + std::to_string(glyph));
            CRender render;
            Prepare(render, 800, 28);
            render.DrawCaptionButton(c.hot, CaptionButton{TRUE, glyph, rect}, c.pressed);
            for (int y = 0; y < 28; ++y) {
                for (int x = 760; x < 800; ++x) {
                    // Maps the target pixel back into the glyph: pushed in, column 780 gives gx =
                    // 0.
                    const int gx = x - left - c.shift;
                    const int gy = y - top - c.shift;
                    uint32_t expected = kSentinel;
                    if (gx >= 0 && gx < 12 && gy >= 0 && gy < 12) {
                        // Glyphs lie side by side, so glyph 3 at gx 5, gy 2 is entry 2 * 48 + 36 +
                        // 5 = 137.
                        const uint32_t p = list[static_cast<std::size_t>(gy) * listWidth + glyph * 12 + gx] & 0xFFFFFF;
                        if (p != 0xFF00FF)
                            expected = p;
                    }
                    ASSERT_EQ(At(render, x, y), expected) << "x " << x << " y " << y;
                }
            }
        }
    }
    // The normal and hot glyphs differ, so the states can be told apart.
    int w = 0;
    int h = 0;
    EXPECT_NE(ReadGlyphList(kCaptionGlyphsBitmap, w, h), ReadGlyphList(kCaptionHotGlyphsBitmap, w, h));

    // A glyph the lists do not have, or a button cut by the picture's edge.
    CRender render;
    Prepare(render, 30, 30);
    // The indices 4 and -1 lie just past either end of the four glyphs; both must draw nothing.
    render.DrawCaptionButton(false, CaptionButton{TRUE, 4, RECT{0, 0, 30, 30}}, false);
    render.DrawCaptionButton(false, CaptionButton{TRUE, -1, RECT{0, 0, 30, 30}}, false);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(At(render, x, y), kSentinel);
    // The centre is (-8, -8), so the pushed-in glyph would cover -12 to -1 both ways, all outside
    // the picture. No pixels are compared afterwards; the call has only to return.
    render.DrawCaptionButton(true, CaptionButton{TRUE, CaptionGlyphClose, RECT{-20, -20, 4, 4}}, true);
}

TEST(CaptionToolTipText, TheTextAfterTheFirstLineFeedOrTheWholeString)
{
    // These texts come from the string resources, so a change to one of them has to be repeated
    // here.
    EXPECT_EQ(CRender::LoadToolTipText(57607), L"Print");   // "Print the active document\nPrint"
    EXPECT_EQ(CRender::LoadToolTipText(219), L"Search");    // no line feed
    EXPECT_EQ(CRender::LoadToolTipText(169), L"Meta data such as description information will be lost.");
    EXPECT_EQ(CRender::LoadToolTipText(1), L"");
}

} // namespace
