/*
 * Draws menu items, menu text, toolbar buttons, arrows and gradients into memory pictures and
 * checks single pixels. The fixture replaces the shared RenderColors with known values, so a
 * probed colour tells which part was painted there. Text cannot be compared pixel by pixel, so it
 * is judged by the columns it touches or by its darkest pixel. Colours are compared as COLORREF,
 * into which At converts the surface's pixels.
 */
#include "imaging/wx/menu_draw.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/image.h>
#include <wx/imaglist.h>

#include "base/color_helpers.h"
#include "imaging/pixel_format.h"
#include "imaging/render.h"
#include "platform/text_canvas.h"

namespace {

using namespace QV;

// The toolkit runs for the whole test program (wx_environment_test.cpp).

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Known scheme colours for every test, the process's own put back after.
class MenuDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RenderColors is shared by the process, so what SetUp overwrites has to be put back in
        // TearDown.
        m_saved = RenderColors;
        RenderColors.Window = RGB(250, 250, 250);
        RenderColors.WindowText = RGB(10, 20, 30);
        RenderColors.Highlight = RGB(50, 100, 200);
        RenderColors.HighlightText = RGB(255, 255, 240);
        RenderColors.WindowShade = RGB(200, 200, 190);
        RenderColors.HighlightFrameBrush = Brush{RGB(20, 70, 170)};
    }
    void TearDown() override { RenderColors = m_saved; }

    // A picture of the size, filled with the colour.
    static std::unique_ptr<CRender> Picture(int width, int height, COLORREF fill = kWhite)
    {
        auto render = std::make_unique<CRender>();
        EXPECT_TRUE(render->Create(RECT{0, 0, width, height}, nullptr));
        render->Fill(nullptr, fill);
        return render;
    }
    // An image list of opaque 16 x 16 squares in the colours.
    static std::unique_ptr<wxImageList> Squares(std::initializer_list<COLORREF> colours)
    {
        auto list = std::make_unique<wxImageList>(16, 16, false, 0);
        for (const COLORREF colour : colours) {
            wxImage image(16, 16);
            image.SetRGB(wxRect(0, 0, 16, 16), GetRValue(colour), GetGValue(colour), GetBValue(colour));
            // Adds an alpha channel; as the image has no mask, it is opaque throughout.
            image.InitAlpha();
            list->Add(wxBitmap(image));
        }
        return list;
    }

private:
    SharedColors m_saved;
};

COLORREF At(CRender& render, int x, int y)
{
    // The coordinates are those of the render's rectangle, whose corner need not be (0, 0), while
    // rows and columns of the surface count from 0.
    const RECT& r = render.GetRect();
    // The surface has red in the third byte and COLORREF in the lowest. The mask drops the top
    // byte, which would spoil the comparison.
    return SwapRedBlue(render.GetSurface().GetRow(y - r.top)[x - r.left]) & 0xFFFFFF;
}

bool IsGrey(COLORREF c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }

// The darkest pixel of the area: the full text colour where the strokes of a
// large bold font are wider than the edge smoothing.
COLORREF Darkest(CRender& render, const RECT& area)
{
    COLORREF darkest = kWhite;
    // Darkness is the plain sum of the three channels. An empty area, or one that is white
    // throughout, gives white.
    auto sum = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
    for (LONG x = area.left; x < area.right; ++x)
        for (LONG y = area.top; y < area.bottom; ++y)
            if (sum(At(render, x, y)) < sum(darkest))
                darkest = At(render, x, y);
    return darkest;
}

constexpr int kLargeBoldFont = 3;

// Columns of the row band [top, bottom) holding any pixel other than `background`.
std::vector<int> InkColumns(CRender& render, const RECT& band, COLORREF background)
{
    std::vector<int> columns;
    for (LONG x = band.left; x < band.right; ++x) {
        for (LONG y = band.top; y < band.bottom; ++y) {
            if (At(render, x, y) != background) {
                // One differing pixel is enough, so a column enters once. The columns come in
                // ascending order: front() is the leftmost ink and back() the rightmost.
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

TEST_F(MenuDrawTest, MenuItemBackgroundCellAndPicture)
{
    // Red for commands and blue for the shell, so the colour of the picture tells which list it
    // came from.
    const auto commands = Squares({kRed, kRed});
    const auto shellIcons = Squares({kBlue, kBlue});
    const RECT item{0, 0, 160, 24};
    // The cell is (0, 1)-(22, 23); its picture (3, 4)-(19, 20).
    const COLORREF shade = RenderColors.WindowShade;
    const COLORREF frame = RenderColors.HighlightFrameBrush.Color;
    // Neither the window colour nor the highlight, so the mixed background can be told from a
    // plain selection.
    const COLORREF mixed = AverageColor(RenderColors.Window, RenderColors.Highlight);
    // The last number of the item's data is the picture's index, -1 for none. Several probes sit
    // just past an edge: the separator fills rows 11 and 12 of 24, so row 13 must show the shade
    // again, and the checked square ends before column 19.
    const struct {
        const char* name;
        UINT state;
        MenuItemData data;
        POINT probe;
        COLORREF expected;
    } cases[] = {
        {"plain background", 0, {0, L"", 0, 0, -1}, {150, 2}, shade},
        {"selected background", ODS_SELECTED, {0, L"", 0, 0, -1}, {150, 2}, RenderColors.Highlight},
        {"selected frame", ODS_SELECTED, {0, L"", 0, 0, -1}, {0, 0}, frame},
        {"separator band", 0, {0, L"", MFT_SEPARATOR, 0, -1}, {80, 11}, ContrastColor(shade, 64)},
        {"separator band is 2 high", 0, {0, L"", MFT_SEPARATOR, 0, -1}, {80, 13}, shade},
        {"separator inset", 0, {0, L"", MFT_SEPARATOR, 0, -1}, {1, 12}, shade},
        {"command picture", 0, {0, L"", 0, 0, 1}, {10, 12}, kRed},
        {"shell picture", 0, {kShellMenuItemMagic, L"", 0, 0, 1}, {10, 12}, kBlue},
        {"checked without picture: square", ODS_CHECKED, {0, L"", 0, 0, -1}, {10, 12}, mixed},
        {"checked square is 16 wide", ODS_CHECKED, {0, L"", 0, 0, -1}, {19, 12}, shade},
        {"checked with picture: cell frame", ODS_CHECKED, {0, L"", 0, 0, 0}, {1, 2}, frame},
        {"checked with picture: the picture", ODS_CHECKED, {0, L"", 0, 0, 0}, {10, 12}, kRed},
        {"unchecked: no cell frame", 0, {0, L"", 0, 0, 0}, {1, 2}, shade},
    };
    for (const auto& c : cases) {
        const auto render = Picture(160, 24);
        // Both lists are passed each time; the magic number in the item's data makes the index
        // count in the shell's list.
        DrawMenuItem(MenuDrawItem{40001, c.state, item, &c.data}, *render, commands.get(), shellIcons.get());
        EXPECT_EQ(At(*render, c.probe.x, c.probe.y), c.expected) << c.name << std::hex << " got " << At(*render, c.probe.x, c.probe.y);
    }
}

TEST_F(MenuDrawTest, GrayedMenuItemShowsItsPictureWithoutColourAndDimText)
{
    const auto commands = Squares({RGB(200, 30, 60)});
    const MenuItemData data{0, L"Rotate", 0, 0, 0};
    const auto render = Picture(160, 24);
    // With thin strokes, smoothing would leave no pixel in the full text colour, and the darkest
    // pixel would prove nothing.
    render->GetSurface().GetTextCanvas().SelectFont(CRender::GetFont(kLargeBoldFont));
    DrawMenuItem(MenuDrawItem{40452, ODS_GRAYED, RECT{0, 0, 160, 24}, &data}, *render, commands.get(), nullptr);
    const COLORREF picture = At(*render, 10, 12);
    // The source square is clearly reddish, so equal channels mean that its colour was taken out.
    // The shade has 190 blue against 200 red, so a bare background would not pass as grey.
    EXPECT_TRUE(IsGrey(picture)) << std::hex << picture;
    EXPECT_NE(picture, RenderColors.WindowShade);

    // The area starts to the right of the picture cell, which ends at column 22, so only the text
    // and its background are measured.
    EXPECT_EQ(Darkest(*render, RECT{25, 0, 138, 24}), ContrastColor(RenderColors.WindowShade, 100)) << "dim text";
}

TEST_F(MenuDrawTest, MenuTextSplitsAtTheTab)
{
    const RECT rect{0, 0, 200, 20};
    {
        const auto render = Picture(200, 20);
        DrawMenuText(L"Copy\tCtrl+C", *render, rect, 0);
        // The text is drawn straight on the white fill, so whatever is not white is ink.
        const std::vector<int> ink = InkColumns(*render, rect, kWhite);
        ASSERT_FALSE(ink.empty());
        EXPECT_LT(ink.front(), 5) << "Copy on the left";
        EXPECT_GT(ink.back(), 194) << "Ctrl+C on the right";
        // The 80 columns in the middle are empty, so the two parts are placed at opposite edges
        // and not drawn as one run.
        EXPECT_TRUE(InkColumns(*render, RECT{60, 0, 140, 20}, kWhite).empty()) << "nothing between";
    }
    {
        const auto render = Picture(200, 20);
        DrawMenuText(L"Copy", *render, rect, 0);
        const std::vector<int> ink = InkColumns(*render, rect, kWhite);
        ASSERT_FALSE(ink.empty());
        EXPECT_LT(ink.front(), 5);
        EXPECT_LT(ink.back(), 60) << "a text without a tab stays on the left";
    }
}

TEST_F(MenuDrawTest, ToolbarButtonBackgroundAndTextColourByState)
{
    const COLORREF mixed = AverageColor(RenderColors.Window, RenderColors.Highlight);
    const COLORREF frame = RenderColors.HighlightFrameBrush.Color;
    // Unlike the scheme colours, so finding it again means that nothing was painted there.
    const COLORREF untouched = RGB(1, 2, 3);
    // The first case is hot but lacks TBSTATE_ENABLED, and the missing state wins: no background
    // and grey text. The edge is probed at (0, 0) and the inside at (2, 2); for a checked button
    // both are the mixed colour, so it has no frame.
    const struct {
        const char* name;
        BYTE state;
        UINT itemState;
        COLORREF edge;
        COLORREF inside;
        COLORREF text;
    } cases[] = {
        {"disabled: no background", 0, CDIS_HOT, untouched, untouched, 0x808080},
        {"pressed", TBSTATE_ENABLED | TBSTATE_PRESSED, 0, frame, RenderColors.Highlight, RenderColors.HighlightText},
        {"hot", TBSTATE_ENABLED, CDIS_HOT, frame, mixed, RenderColors.HighlightText},
        {"checked", TBSTATE_ENABLED | TBSTATE_CHECKED, 0, mixed, mixed, RenderColors.WindowText},
        {"plain", TBSTATE_ENABLED, 0, untouched, untouched, RenderColors.WindowText},
    };
    for (const auto& c : cases) {
        const auto render = Picture(80, 22, untouched);
        ToolbarCustomDraw draw;
        draw.rc = RECT{0, 0, 80, 22};
        draw.itemState = c.itemState;
        draw.state = c.state;
        draw.text = L"Print";
        DrawToolbarButton(draw, *render, nullptr, SIZE{16, 16}, false);
        // The text colour is handed back in the draw structure, so it can be checked without
        // measuring the smoothed text.
        EXPECT_EQ(draw.clrText, c.text) << c.name;
        EXPECT_EQ(At(*render, 0, 0), c.edge) << c.name;
        EXPECT_EQ(At(*render, 2, 2), c.inside) << c.name;
    }

    // The disabled button's text is grey.
    const auto render = Picture(80, 22, kWhite);
    ToolbarCustomDraw draw;
    draw.rc = RECT{0, 0, 80, 22};
    draw.state = 0;
    draw.text = L"Print";
    draw.font = CRender::GetFont(kLargeBoldFont);
    DrawToolbarButton(draw, *render, nullptr, SIZE{16, 16}, false);
    EXPECT_EQ(Darkest(*render, draw.rc), 0x808080u);
}

// The first column of the button's picture (red squares) for an image index.
int PictureLeft(CRender& render)
{
    // Row 11 is the middle of a button 22 high, where a centred picture 16 high is certain to be
    // crossed. Without any red the result is -1.
    for (int x = 0; x < 120; ++x)
        if (At(render, x, 11) == kRed)
            return x;
    return -1;
}

TEST_F(MenuDrawTest, ToolbarButtonCentresPictureAndTextTogetherButImageZeroAsTextAlone)
{
    const auto pictures = Squares({kRed, kRed});
    int left[2];
    for (const int image : {0, 1}) {
        const auto render = Picture(120, 22);
        ToolbarCustomDraw draw;
        draw.rc = RECT{0, 0, 120, 22};
        draw.image = image;
        draw.text = L"Web";
        DrawToolbarButton(draw, *render, pictures.get(), SIZE{16, 16}, false);
        left[image] = PictureLeft(*render);
    }
    // With a text 30 wide, picture 1 starts at (120 - 16 - 2 - 30) / 2 = 36 and picture 0 at (120
    // - 30) / 2 = 45. The difference of 9 does not depend on the width of the text.
    EXPECT_EQ(left[0] - left[1], (16 + 2) / 2) << "image 0 left out of the width that is centred";

    const auto render = Picture(120, 22);
    ToolbarCustomDraw draw;
    draw.rc = RECT{0, 0, 120, 22};
    draw.image = 1;
    DrawToolbarButton(draw, *render, pictures.get(), SIZE{16, 16}, false);
    // (120 - 16) / 2 = 52: without text, the gap of 2 is not counted either.
    EXPECT_EQ(PictureLeft(*render), (120 - 16) / 2) << "a picture alone is centred";
}

TEST_F(MenuDrawTest, DropDownButtonsGetAnArrowAndTheSplitPartItsFrame)
{
    const COLORREF frame = RenderColors.HighlightFrameBrush.Color;
    const auto render = Picture(40, 22, kWhite);
    ToolbarCustomDraw draw;
    draw.rc = RECT{0, 0, 40, 22};
    draw.style = BTNS_DROPDOWN;
    // The last argument asks for the arrow parts; the same button is drawn without them at the
    // end.
    DrawToolbarButton(draw, *render, nullptr, SIZE{16, 16}, true);
    EXPECT_EQ(At(*render, 30, 5), kWhite) << "not hot: no frame around the arrow part";
    EXPECT_EQ(At(*render, 34, 10), RenderColors.WindowText) << "the arrow in the rightmost 10 pixels";

    const auto hot = Picture(40, 22, kWhite);
    // The structure is used again with only the state changed, so the frame can come from nothing
    // but CDIS_HOT.
    draw.itemState = CDIS_HOT;
    DrawToolbarButton(draw, *hot, nullptr, SIZE{16, 16}, true);
    // Column 30 is the left edge of the arrow part, 40 - 10.
    EXPECT_EQ(At(*hot, 30, 5), frame) << "hot: the arrow part framed";

    const auto noArrows = Picture(40, 22, kWhite);
    draw.itemState = 0;
    DrawToolbarButton(draw, *noArrows, nullptr, SIZE{16, 16}, false);
    // The same pixel that held the arrow above: the drop-down style alone does not draw one.
    EXPECT_EQ(At(*noArrows, 34, 10), kWhite);
}

TEST_F(MenuDrawTest, DropDownArrowIsAFilledOutlinedTriangle)
{
    const auto render = Picture(10, 10, kWhite);
    DrawDropDownArrow(RECT{0, 0, 10, 10}, *render);
    // x = 4, y = 5: corners (2, 3), (6, 3) and (4, 6).
    const COLORREF outline = ContrastColor(RenderColors.WindowText, 32);
    EXPECT_EQ(At(*render, 2, 3), outline);
    EXPECT_EQ(At(*render, 6, 3), outline);
    EXPECT_EQ(At(*render, 4, 6), outline);
    EXPECT_EQ(At(*render, 4, 4), RenderColors.WindowText);
    // This probe and the two after it lie one pixel outside the triangle: left of its corner,
    // below its tip and above its top edge.
    EXPECT_EQ(At(*render, 1, 3), kWhite);
    EXPECT_EQ(At(*render, 4, 7), kWhite);
    EXPECT_EQ(At(*render, 4, 2), kWhite);
}

TEST_F(MenuDrawTest, GradientRunsFromTopToBottomColour)
{
    const auto render = Picture(4, 12, kWhite);
    // The bottom colour is passed first and the top colour second. Rows 1 to 11 are filled, as the
    // rectangle's bottom is exclusive.
    DrawGradient(RGB(0, 100, 250), RGB(200, 0, 50), RECT{1, 1, 3, 12}, *render);
    EXPECT_EQ(At(*render, 1, 1), RGB(200, 0, 50));
    EXPECT_EQ(At(*render, 2, 11), RGB(0, 100, 250));
    // Row 6 is 5 of the 10 steps from top to bottom, hence the averages: (200 + 0) / 2, (0 + 100)
    // / 2 and (50 + 250) / 2.
    EXPECT_EQ(At(*render, 1, 6), RGB(100, 50, 150));
    // Column 0 and row 0 lie outside the rectangle and keep the white fill.
    EXPECT_EQ(At(*render, 0, 6), kWhite);
    EXPECT_EQ(At(*render, 1, 0), kWhite);
}

} // namespace
