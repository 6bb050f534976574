/*
 * Checks text measuring and drawing on a canvas that writes into a plain pixel array. The fixture
 * selects a font, Measure asks for sizes without drawing, and Ink finds what a drawing call left
 * on the white picture. Expected sizes are mostly relative to one measured line, so that the tests
 * do not depend on the exact font the machine has. Tests that draw more than once paint the array
 * white in between, as Ink cannot tell old marks from new.
 */
#include "platform/text_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/font.h"
#include "support/test_labels.h"

namespace {

using namespace QV::Platform;

// A negative height asks for that character size, without the extra space of a line: -14 gives
// lines of 14 to 20 pixels in the tests below.
LOGFONTW ArialFont(LONG height)
{
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfQuality = ANTIALIASED_QUALITY;
    SetFaceName(font, L"Arial");
    return font;
}

// A white picture with text drawn in black (or measured) in a 14-pixel Arial.
class TextCanvasTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 100;

    // The canvas's top left pixel is the logical point (10, 20), so the picture covers x from 10
    // up to 210 and y from 20 up to 120.
    TextCanvasTest() : pixels(kWidth * kHeight, 0x00FFFFFF), canvas(pixels.data(), kWidth, kHeight, 10, 20)
    {
        canvas.SelectFont(&font);
    }

    // The bounds are taken by value because DrawText writes the measured size into them; the
    // default is 100 by 100 pixels at the picture's corner.
    RECT Measure(const std::wstring& text, UINT format, RECT bounds = RECT{10, 20, 110, 120})
    {
        canvas.DrawText(text, bounds, format | DT_CALCRECT);
        return bounds;
    }
    static LONG Width(const RECT& r) { return r.right - r.left; }
    static LONG Height(const RECT& r) { return r.bottom - r.top; }

    // The box around every pixel that is not white, in logical coordinates;
    // empty when nothing was drawn.
    RECT Ink() const
    {
        // Starts inside out, so the first marked pixel sets all four sides.
        RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // The top byte is masked off, as it is no part of the colour.
                if ((pixels[static_cast<std::size_t>(y * kWidth + x)] & 0xFFFFFF) != 0xFFFFFF) {
                    box.left = std::min<LONG>(box.left, x + 10);
                    box.top = std::min<LONG>(box.top, y + 20);
                    // One past the pixel, because a rectangle's right and bottom edges are outside
                    // it: a mark at array column 0 alone gives left 10 and right 11.
                    box.right = std::max<LONG>(box.right, x + 11);
                    box.bottom = std::max<LONG>(box.bottom, y + 21);
                }
            }
        }
        return box.left == INT32_MAX ? RECT{} : box;
    }

    // The order of these members matters: the canvas is built from the pixel array and uses the
    // font, so both are made before it and destroyed after it.
    Font font{ArialFont(-14)};
    std::vector<uint32_t> pixels;
    TextCanvas canvas;
};

QV_SUITE_STARTS_THREADS(TextCanvasTest);

TEST_F(TextCanvasTest, MeasuringKeepsTheCornerAndGivesTheNeededSize)
{
    const RECT x = Measure(L"X", 0);
    EXPECT_EQ(x.left, 10);
    EXPECT_EQ(x.top, 20);
    EXPECT_GT(Width(x), 4);
    EXPECT_GE(Height(x), 14);
    EXPECT_LE(Height(x), 20);
    const RECT empty = Measure(L"", DT_WORDBREAK);
    EXPECT_EQ(Width(empty), 0);
    EXPECT_EQ(Height(empty), 0);
    RECT bounds{10, 20, 110, 120};
    // The return value is the text's height, the same as the measured rectangle's.
    EXPECT_EQ(canvas.DrawText(L"X", bounds, DT_CALCRECT), Height(x));
    // A larger font needs more room.
    Font large(ArialFont(-28));
    canvas.SelectFont(&large);
    // Twice the font size should give about twice the height; half as much again leaves room for
    // rounding.
    EXPECT_GT(Height(Measure(L"X", 0)), Height(x) * 3 / 2);
}

TEST_F(TextCanvasTest, LinesBreakAsTheFlagsSay)
{
    const LONG line = Height(Measure(L"X", 0));
    const std::wstring words = L"one two three four five six seven eight nine ten";
    const std::wstring lines = L"first\nsecond\r\nthird";
    struct Case {
        const char* name;
        std::wstring text;
        UINT format;
        // 0 where the count depends on the font's widths; such rows only have to take more than
        // two lines.
        int lines;
        bool fitsWidth;  // no wider than the 100-pixel bounds
    };
    const Case cases[] = {
        {"word breaks wrap", words, DT_WORDBREAK, 0, true},
        {"without word breaks one long line", words, 0, 1, false},
        {"ellipsis cuts the line", words, DT_WORD_ELLIPSIS, 1, true},
        {"line feeds break", lines, 0, 3, true},
        {"a single line ignores line feeds", lines + L" and more words", DT_SINGLELINE, 1, false},
        {"ellipsis per line", lines + L" and a good many more words", DT_WORD_ELLIPSIS, 3, true},
        {"a long word breaks in an edit control", std::wstring(40, L'm'), DT_WORDBREAK | DT_EDITCONTROL, 0, true},
    };
    for (const Case& c : cases) {
        const RECT r = Measure(c.text, c.format);
        if (c.lines > 0)
            EXPECT_EQ(Height(r), c.lines * line) << c.name;
        else
            EXPECT_GT(Height(r), 2 * line) << c.name;
        // Wrapped text must be a whole number of lines high, whatever their count.
        EXPECT_EQ(Height(r) % line, 0) << c.name;
        EXPECT_EQ(Width(r) <= 100, c.fitsWidth) << c.name << " width " << Width(r);
    }
}

TEST_F(TextCanvasTest, PrefixesAreHiddenUnlessTurnedOff)
{
    EXPECT_EQ(Width(Measure(L"&File", 0)), Width(Measure(L"File", 0)));
    // A doubled ampersand shows as one, so "R&&D" is as wide as a literal "R&D".
    EXPECT_EQ(Width(Measure(L"R&&D", 0)), Width(Measure(L"R&D", DT_NOPREFIX)));
    EXPECT_GT(Width(Measure(L"&File", DT_NOPREFIX)), Width(Measure(L"File", 0)));
}

TEST_F(TextCanvasTest, TextIsDrawnAlignedInsideTheRectangleAndClippedToIt)
{
    canvas.SetTextColor(0x000000);
    struct Case {
        const char* name;
        UINT format;
        RECT rect;
        // What the alignment adds to the checks made on every row: that the ink lies inside the
        // rectangle.
        bool (*placed)(const RECT& ink, const RECT& rect);
    };
    const Case cases[] = {
        {"left", DT_SINGLELINE, {20, 30, 200, 60}, [](const RECT& i, const RECT& r) { return i.left < r.left + 4; }},
        {"right", DT_RIGHT | DT_SINGLELINE, {20, 30, 200, 60},
         [](const RECT& i, const RECT& r) { return i.right > r.right - 4 && i.left > r.left + 40; }},
        {"centred", DT_CENTER | DT_VCENTER | DT_SINGLELINE, {20, 30, 200, 100},
         [](const RECT& i, const RECT& r) {
             // Sums of opposite edges are twice the centre, so under 6 means centres less than 3
             // pixels apart, and under 8 vertically less than 4.
             return std::abs((i.left + i.right) - (r.left + r.right)) < 6 &&
                    std::abs((i.top + i.bottom) - (r.top + r.bottom)) < 8;
         }},
        {"clipped", DT_SINGLELINE, {20, 30, 40, 36},
         [](const RECT& i, const RECT& r) { return i.right <= r.right && i.bottom <= r.bottom; }},
    };
    for (const Case& c : cases) {
        std::fill(pixels.begin(), pixels.end(), 0x00FFFFFF);
        // A copy, since DrawText may change the rectangle it is given; the checks use the row's
        // own.
        RECT rect = c.rect;
        canvas.DrawText(L"Wxyz", rect, c.format);
        const RECT ink = Ink();
        // Without ink the box is all zeros and the checks below would mean nothing.
        ASSERT_GT(ink.right, ink.left) << c.name << ": nothing drawn";
        EXPECT_GE(ink.left, c.rect.left) << c.name;
        EXPECT_GE(ink.top, c.rect.top) << c.name;
        EXPECT_LE(ink.right, c.rect.right) << c.name;
        EXPECT_LE(ink.bottom, c.rect.bottom) << c.name;
        EXPECT_TRUE(c.placed(ink, c.rect)) << c.name;
    }
}

TEST_F(TextCanvasTest, AnEditControlShowsNoPartlyVisibleLastLine)
{
    const LONG line = Height(Measure(L"X", 0));
    canvas.SetTextColor(0x000000);
    // Room for one and a half lines: a 16-pixel line gives 24 pixels, which cuts the second line
    // in half.
    RECT rect{10, 20, 110, 20 + line * 3 / 2};
    canvas.DrawText(L"Xg\nXg\nXg", rect, DT_EDITCONTROL);
    EXPECT_LE(Ink().bottom, 20 + line);
    std::fill(pixels.begin(), pixels.end(), 0x00FFFFFF);
    // Without the edit control flag the half line is drawn, which shows that the flag made the
    // difference above.
    canvas.DrawText(L"Xg\nXg\nXg", rect, 0);
    EXPECT_GT(Ink().bottom, 20 + line);
}

TEST_F(TextCanvasTest, DrawsInTheTextColourAndNothingWithoutAFont)
{
    // RGB keeps red in the lowest byte, while the pixels keep it in the third, hence the
    // comparison with 0xFF0000.
    canvas.SetTextColor(RGB(0xFF, 0, 0));
    RECT rect{10, 20, 210, 120};
    canvas.DrawText(L"\u2588\u2588\u2588", rect, 0);  // full blocks: solid ink
    bool red = false;
    for (uint32_t p : pixels)
        red = red || (p & 0xFFFFFF) == 0xFF0000;
    EXPECT_TRUE(red);

    std::fill(pixels.begin(), pixels.end(), 0x00FFFFFF);
    canvas.SelectFont(nullptr);
    EXPECT_EQ(canvas.DrawText(L"X", rect, 0), 0);
    // Ink gives an empty rectangle for a white picture, so a right edge of 0 means nothing was
    // drawn.
    EXPECT_EQ(Ink().right, 0);
}

TEST(FontTest, FaceNamesAreCutToTheirField)
{
    LOGFONTW font{};
    SetFaceName(font, L"Arial");
    EXPECT_EQ(GetFaceName(font), L"Arial");
    // The field holds 32 characters with its terminator, so 31 of the 40 remain.
    SetFaceName(font, std::wstring(40, L'a'));
    EXPECT_EQ(GetFaceName(font), std::wstring(31, L'a'));
    SetFaceName(font, L"\u00C9cole");
    EXPECT_EQ(GetFaceName(font), L"\u00C9cole");
}

} // namespace
