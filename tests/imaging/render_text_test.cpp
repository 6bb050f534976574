/*
 * Checks how text is set up, measured and drawn: style numbers become DrawText flags, kind numbers
 * become variations of the interface font, and CRender uses both when it measures or draws. Exact
 * values are expected for flags and font fields. Measured sizes are compared with the height of
 * one line or with a range, since they depend on the font actually found.
 */
#include <gtest/gtest.h>

#include <string>

#include "imaging/render.h"
#include "platform/text_canvas.h"
#include "support/test_labels.h"

namespace {

using namespace QV;

// The fonts are made from a fixed interface font: 11 pixels, normal weight.
class CRenderTextTest : public ::testing::Test {
protected:
    // The font heights and weights expected below are changes to this interface font, so it has to
    // be in place before the first test asks for a font.
    static void SetUpTestSuite() { SetSystemAppearance(DefaultSystemAppearance()); }

    static LONG Height(const RECT& r) { return r.bottom - r.top; }
    static LONG Width(const RECT& r) { return r.right - r.left; }
};

TEST_F(CRenderTextTest, TextStylesMapToDrawTextFlags)
{
    const UINT wrapped = DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
    const UINT expected[] = {
        DT_CENTER | DT_NOPREFIX | DT_EDITCONTROL | DT_WORD_ELLIPSIS,  // 0
        DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL,      // 1
        DT_SINGLELINE | DT_WORD_ELLIPSIS,                             // 2
        DT_NOPREFIX | DT_EDITCONTROL | DT_WORD_ELLIPSIS,              // 3
        DT_RIGHT | DT_NOPREFIX | DT_EDITCONTROL | DT_WORD_ELLIPSIS,   // 4
        wrapped,                                                      // 5
        DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL,      // 6
        DT_RIGHT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL,       // 7
        DT_SINGLELINE,                                                // 8
        DT_RIGHT | DT_SINGLELINE,                                     // 9
        DT_CENTER | DT_VCENTER | DT_SINGLELINE,                       // 10
        DT_RIGHT | DT_WORDBREAK,                                      // 11
    };
    for (int style = 0; style < 12; ++style)
        EXPECT_EQ(TextStyleToDrawTextFormat(style), expected[style]) << "style " << style;
    // Numbers outside the table, on either side, fall back to plain wrapped text, the same flags
    // as style 5.
    EXPECT_EQ(TextStyleToDrawTextFormat(99), wrapped);
    EXPECT_EQ(TextStyleToDrawTextFormat(-1), wrapped);
}

TEST_F(CRenderTextTest, FontKindsChangeTheInterfaceFont)
{
    struct Case {
        int kind;
        LONG height, weight, escapement;
        BYTE underline;
    };
    // Negative heights give the character height without internal leading. The kinds add to or
    // take from the interface font's 11 pixels: kind 1 is 4 smaller, kind 2 is 4 larger and kind 3
    // is 8 larger. Escapement counts tenths of a degree, so kind 7 is tilted by 33 degrees. Kinds
    // 8 and -3 are out of range and get kind 0.
    const Case cases[] = {
        {0, -11, 400, 0, 0}, {1, -7, 400, 0, 0},  {2, -15, 700, 0, 0},  {3, -19, 700, 0, 0},
        {4, -19, 800, 0, 1}, {5, -11, 400, 0, 0}, {6, -11, 400, 0, 1},  {7, -72, 900, 330, 0},
        {8, -11, 400, 0, 0}, {-3, -11, 400, 0, 0},
    };
    for (const Case& c : cases) {
        LOGFONTW font;
        CRender::GetLogFont(font, c.kind);
        EXPECT_EQ(font.lfHeight, c.height) << "kind " << c.kind;
        EXPECT_EQ(font.lfWeight, c.weight) << "kind " << c.kind;
        EXPECT_EQ(font.lfEscapement, c.escapement) << "kind " << c.kind;
        EXPECT_EQ(font.lfUnderline, c.underline) << "kind " << c.kind;
        EXPECT_EQ(Platform::GetFaceName(font), L"Arial");
        EXPECT_EQ(font.lfQuality, CLEARTYPE_QUALITY);
    }
    EXPECT_EQ(CRender::CreateFont(4)->GetLogFont().lfHeight, -19);
}

TEST_F(CRenderTextTest, FontsPensAndBrushesAreMadeOncePerKindOrColour)
{
    EXPECT_EQ(CRender::GetFont(3), CRender::GetFont(3));
    EXPECT_NE(CRender::GetFont(3), CRender::GetFont(2));
    // Kinds out of range share the entry of kind 0. Kind 5 has an entry of its own, although the
    // fields checked above are equal to those of kind 0, and CreateFont makes a new font outside
    // the cache.
    EXPECT_EQ(CRender::GetFont(8), CRender::GetFont(0));
    EXPECT_EQ(CRender::GetFont(-1), CRender::GetFont(0));
    EXPECT_NE(CRender::GetFont(5), CRender::GetFont(0));
    EXPECT_NE(CRender::CreateFont(0).get(), CRender::GetFont(0));

    EXPECT_EQ(CRender::GetPen(0x123456), CRender::GetPen(0x123456));
    EXPECT_NE(CRender::GetPen(0x123456), CRender::GetPen(0x123457));
    EXPECT_EQ(CRender::GetPen(0x123456)->Color, 0x123456u);
    EXPECT_EQ(CRender::GetBrush(0xA0A0A0), CRender::GetBrush(0xA0A0A0));
    EXPECT_EQ(CRender::GetBrush(0xA0A0A0)->Color, 0xA0A0A0u);
}

QV_TEST_STARTS_THREADS(CRenderTextTest, MeasuringFollowsFontAndStyle);

TEST_F(CRenderTextTest, MeasuringFollowsFontAndStyle)
{
    CRender render;
    ASSERT_TRUE(render.Create(RECT{0, 0, 100, 100}, nullptr));
    const RECT bounds{5, 6, 105, 1006};
    // The result keeps the left and top of the bounds and only pulls in the right and bottom to
    // fit the text. The height of this one line is the unit for the checks that follow.
    const RECT x = render.MeasureText(bounds, L"X", 0, 0);
    EXPECT_EQ(x.left, 5);
    EXPECT_EQ(x.top, 6);
    const LONG line = Height(x);
    EXPECT_GE(line, 11);
    EXPECT_EQ(MeasureStartupTextHeight(), line);

    // Kind 4 is 8 pixels taller in character height.
    const LONG tall = Height(render.MeasureText(bounds, L"X", 4, 0));
    EXPECT_GE(tall, line + 7);
    EXPECT_LE(tall, line + 12);

    const std::wstring words = L"several words that do not fit on one line of a hundred pixels";
    const RECT wrapped = render.MeasureText(bounds, words, 0, 1);
    // Style 1 wraps within the 100 pixels, so the height must be a whole number of lines.
    EXPECT_GE(Height(wrapped), 3 * line);
    EXPECT_EQ(Height(wrapped) % line, 0);
    EXPECT_LE(Width(wrapped), 100);
    // Style 0 stays on one line and shortens the text with an ellipsis to fit. Style 8, measured
    // next, has neither wrapping nor ellipsis, so its width runs past the bounds.
    const RECT cut = render.MeasureText(bounds, words, 0, 0);
    EXPECT_EQ(Height(cut), line);
    EXPECT_LE(Width(cut), 100);
    const RECT single = render.MeasureText(bounds, words, 0, 8);
    EXPECT_EQ(Height(single), line);
    EXPECT_GT(Width(single), 100);
    const RECT empty = render.MeasureText(bounds, L"", 0, 5);
    EXPECT_EQ(Width(empty), 0);
    EXPECT_EQ(Height(empty), 0);

    CRender none;
    EXPECT_EQ(none.MeasureText(bounds, L"X", 0, 0).bottom, bounds.bottom) << "without a picture: the bounds";
}

QV_TEST_STARTS_THREADS(CRenderTextTest, DrawTextStaysInItsRectangle);

TEST_F(CRenderTextTest, DrawTextStaysInItsRectangle)
{
    CRender render;
    ASSERT_TRUE(render.Create(RECT{10, 10, 70, 40}, nullptr));
    // The box is 30 by 15 pixels, too narrow for the text and lower than the 19 pixel characters
    // of kind 3. With style 8 nothing shortens the text, so only clipping can keep it inside.
    const RECT rect{20, 15, 50, 30};
    render.DrawText(rect, L"Wide text well beyond the box", 3, 8, 0xFF00FFFF);
    bool inside = false;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            const uint32_t pixel = render.GetSurface().GetRow(y)[x];
            // The picture starts at (10, 10), so 10 is added to the buffer position before
            // comparing it with the box.
            const bool inRect = x + 10 >= rect.left && x + 10 < rect.right && y + 10 >= rect.top && y + 10 < rect.bottom;
            if (!inRect)
                ASSERT_EQ(pixel & 0xFFFFFF, 0u) << "x=" << x + 10 << " y=" << y + 10;
            else if ((pixel & 0xFFFFFF) == 0xFFFF00)  // yellow, the colour's low 24 bits
                inside = true;
        }
    }
    EXPECT_TRUE(inside);
}

} // namespace
