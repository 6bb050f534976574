/*
 * Lays out print jobs for a folder's thumbnails, prints pages into a pixel buffer in memory and
 * checks the geometry and the pixels left there. The fixture's job holds both the options and the
 * result of the last layout, so a test sets its options first, then lays out, then measures. Print
 * runs that sequence on a freshly filled sheet; tests that expect a step to fail run the steps
 * themselves. At and Box read the buffer, and expected positions come mostly from the job's own
 * rectangles, bands and spacing.
 */
#include "tools/print_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "base/recording_message_box_host.h"
#include "base/recording_status.h"
#include "platform/cairo_dc.h"
#include "tools/print_folder_fixture.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// Pure green: it passes neither IsReddish nor IsBluish and is not white, so an untouched pixel
// can't be taken for part of a picture.
constexpr uint32_t kSentinel = 0x00FF00;  // what the page holds where nothing is drawn

// Right and bottom edges are exclusive, so a plain difference is the number of pixels and an empty
// box gives 0.
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A sheet of 1200 × 1600 pixels at 144 dots per inch, filled with the
// sentinel, that pages are printed onto.
class CPrintFolderTest : public fx::PrintFolderFixture {
protected:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 1600;
    // No unprintable edges: the printable size equals the sheet. At 144 dots per inch a point is 2
    // pixels, so the spacing of 4 points is 8 pixels, and margins of an inch leave 912 x 1312
    // pixels to print on.
    static constexpr PrintDeviceCaps kSheet{kWidth, kHeight, 0, 0, kWidth, kHeight, 144, 144};

    // Starts with pictures alone on the page. With the bands off, the cells share the whole
    // printable height; a test turns on just the parts it measures.
    CPrintFolderTest()
    {
        job.Annotations = {};
        job.ShowHeader = false;
        job.ShowFooter = false;
        job.ShowPageNumbers = false;
    }

    // Lays out for kSheet, then prints one page. Refilling the buffer each time lets a loop of
    // cases print again without traces of the previous one. The device context draws straight into
    // the vector's memory, so the vector must not be resized while it is in use. A failed ASSERT
    // here leaves this helper only; the calling test goes on.
    void Print(int page = 1)
    {
        ASSERT_TRUE(job.Layout(&kSheet));
        pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, kSentinel);
        Platform::CairoDC dc(pixels.data(), kWidth, kHeight);
        ASSERT_TRUE(job.PrePrintPage(page, dc));
        EXPECT_TRUE(job.PrintPage(page, dc));
        job.PostPrintPage(page, dc);
    }

    // Rows are stored one after another from the top. The mask drops the highest byte, so the
    // colour compares as 0xRRGGBB; there is no range check, so the point must lie on the sheet.
    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kWidth + x] & 0xFFFFFF; }

    // The box around the pixels inside the area for which the test holds; empty when there are none.
    RECT Box(const RECT& area, const std::function<bool(uint32_t)>& test) const
    {
        // Starts inside out, so the first matching pixel sets all four edges without a special
        // case.
        RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (test(At(x, y))) {
                    // The + 1 keeps right and bottom exclusive: a single match at (5, 7) gives {5,
                    // 7, 6, 8}.
                    box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                               std::max<LONG>(box.bottom, y + 1)};
                }
        // A left edge still at INT_MAX means that nothing matched. The zero rectangle has width 0,
        // which callers check before they trust the edges.
        return box.left == INT_MAX ? RECT{} : box;
    }
    // White is left out along with the sentinel, because a picture's transparent parts can come
    // out white. A test that has to see white must call Box with its own condition.
    RECT Ink(const RECT& area) const
    {
        return Box(area, [](uint32_t p) { return p != kSentinel && p != 0xFFFFFF; });
    }
    // The limits leave room for colours blended a little by scaling. They expect a value from At:
    // with a highest byte still set, the shift by 16 would not give red alone.
    static bool IsReddish(uint32_t p) { return (p >> 16) > 0xC0 && (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40; }
    static bool IsBluish(uint32_t p) { return (p & 0xFF) > 0xC0 && (p >> 16) < 0x40 && ((p >> 8) & 0xFF) < 0x40; }

    // Holds the last printed sheet until the next refill, so a test can copy it and compare two
    // printings.
    std::vector<uint32_t> pixels;
};

TEST_F(CPrintFolderTest, PageCounts)
{
    struct Case {
        const char* name;
        int items;
        int selected;  // the first so many items
        int columns;
        int rows;
        bool onePerPage;
        bool selectedOnly;
        int pages;
    };
    // Pages are the items divided by the cells, rounded up and at least 1: 10 items on 9 cells
    // need 2 pages, 5 selected ones on 2 cells need 3, and 0 columns by 3 rows count as 3 cells,
    // so 10 items need 4.
    const Case cases[] = {
        {"10 items at 3 x 3", 10, 0, 3, 3, false, false, 2},
        {"9 items at 3 x 3", 9, 0, 3, 3, false, false, 1},
        {"an empty folder", 0, 0, 3, 3, false, false, 1},
        {"selected only with nothing selected", 10, 0, 3, 3, false, true, 1},
        {"selected only counts the selection", 10, 5, 2, 1, false, true, 3},
        {"one per page overrides the grid", 10, 0, 3, 3, true, false, 10},
        {"0 columns count as 1", 10, 0, 0, 3, false, false, 4},
        {"negative rows count as 1", 10, 0, 3, -2, false, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolder(c.items);
        ForEachItem([&](int i, FolderItem& item) { item.Select(i < c.selected); });
        job.Columns = c.columns;
        job.Rows = c.rows;
        job.PrintOnePerPage = c.onePerPage;
        job.PrintSelected = c.selectedOnly;
        // The count follows the current options before any layout; Layout then stores the same
        // number for GetLastPageCount.
        EXPECT_EQ(job.GetPageCount(), c.pages);
        ASSERT_TRUE(job.Layout(nullptr));
        EXPECT_EQ(job.GetLastPageCount(), c.pages);
        // Pages are numbered from 1, so the last page equals the count, and both 0 and the count
        // plus one are refused.
        EXPECT_TRUE(job.IsValidPage(c.pages));
        EXPECT_FALSE(job.IsValidPage(c.pages + 1));
        EXPECT_FALSE(job.IsValidPage(0));
    }
}

TEST_F(CPrintFolderTest, FoldersAreNeverPrinted)
{
    // Nine images exactly fill the 3 x 3 grid. If the folder were counted as a tenth item, there
    // would be a second page.
    MakeFolder(9, fx::SolidThumbnail(40, 30, fx::kRedPixel), 1);
    EXPECT_EQ(job.GetPageCount(), 1) << "a folder flagged as an image is still a folder";
}

TEST_F(CPrintFolderTest, LayoutOfTheStoredPageAndOfADevice)
{
    job.ShowHeader = true;
    job.ShowFooter = true;
    ASSERT_TRUE(job.Layout(nullptr));
    EXPECT_FALSE(job.HasDevice());
    EXPECT_EQ(Width(job.GetPageRect()), 2878);
    // Inches of margin at 360 dots per inch; bands of 4, 16 and 32 points.
    EXPECT_EQ(job.GetPrintableRect().left, 360);
    // The printable rectangle still reaches the bottom margin although the footer is shown: the
    // bands are taken from the height shared by the cells, not from this rectangle.
    EXPECT_EQ(job.GetPrintableRect().bottom, 4123 - 360);
    EXPECT_EQ(job.Spacing, 20);
    EXPECT_EQ(job.FooterBand, 80);
    EXPECT_EQ(job.HeaderBand, 160);
    // Divisions drop the remainder: 2158 / 3 gives 719 and 3163 / 3 gives 1054. The image is then
    // 719 - 40 = 679 wide, one spacing of 20 less on each side.
    EXPECT_EQ(job.GetCellSize().cx, (2878 - 720) / 3);
    EXPECT_EQ(job.GetCellSize().cy, (4123 - 720 - 80 - 160) / 3);
    EXPECT_EQ(job.GetImageSize().cx, job.GetCellSize().cx - 40);

    // A printer's sheet less its unprintable edges, at the printer's resolution.
    const PrintDeviceCaps printer{5100, 6600, 75, 100, 4950, 6400, 600, 600};
    ASSERT_TRUE(job.Layout(&printer));
    EXPECT_TRUE(job.HasDevice());
    EXPECT_EQ(job.GetPageRect().right, 4950);
    EXPECT_EQ(job.GetPageRect().bottom, 6400);
    EXPECT_EQ(job.GetResolution().cy, 600);
    // 2400 / 72 is cut to 33 pixels.
    EXPECT_EQ(job.Spacing, 600 * 4 / 72);
    // A context without a sheet of its own: its whole area.
    const PrintDeviceCaps bitmap{0, 0, 0, 0, 800, 600, 96, 96};
    // The sheet size is 0 here, so the page comes from the 800 x 600 area instead.
    ASSERT_TRUE(job.Layout(&bitmap));
    EXPECT_EQ(job.GetPageRect().right, 800);
    // No device again: the page of the last device stays.
    ASSERT_TRUE(job.Layout(nullptr));
    EXPECT_FALSE(job.HasDevice());
    EXPECT_EQ(job.GetPageRect().right, 800);
}

TEST_F(CPrintFolderTest, TheOrientationTurnsThePrintersSheet)
{
    // Paper sizes are in tenths of a millimetre: 2100 is 210 mm, and 210 / 25.4 * 360 gives 2976
    // after dropping the fraction; 297 mm gives 4209 in the same way.
    job.SetDevMode(PrinterDevMode{L"", 2100, 2970, PrinterDevMode::DMORIENT_PORTRAIT, 360});
    ASSERT_TRUE(job.UpdateLayout());
    EXPECT_EQ(job.GetPageRect().right, 2976);  // 210 mm at 360 dots per inch
    EXPECT_EQ(job.GetPageRect().bottom, 4209);
    job.PrintLandscape = true;
    ASSERT_TRUE(job.UpdateLayout());
    EXPECT_EQ(job.GetPageRect().right, 4209);
    // The option wins over the orientation handed in: the layout swaps the sides and also writes
    // the new orientation back into the stored device mode.
    EXPECT_EQ(job.GetDevMode()->orientation, PrinterDevMode::DMORIENT_LANDSCAPE);
}

TEST_F(CPrintFolderTest, CellsOfNineUnitsFailAndKeepThePageCount)
{
    MakeFolder(10);
    ASSERT_TRUE(job.Layout(nullptr));
    // A known count of 2 is needed first. Ten items on a grid this wide would fit one page, so a 2
    // after the failure shows that the failed layout stored nothing.
    ASSERT_EQ(job.GetLastPageCount(), 2);
    // The printable width of 2158 units gives 239 columns, and 2158 / 239 leaves 9 units for each
    // cell.
    job.Columns = Width(job.GetPrintableRect()) / 9;
    EXPECT_FALSE(job.Layout(nullptr));
    EXPECT_EQ(job.GetLastPageCount(), 2);
    // Back to a width that works, so that the rows alone make the next layout fail.
    job.Columns = 3;
    job.Rows = 300;
    EXPECT_FALSE(job.Layout(nullptr)) << "cells 10 units high hold images of none";
    EXPECT_EQ(job.GetLastPageCount(), 2);
}

// 300 rows typed: the layout fails, and the page is still drawn on the last
// one (its grid, cells and images together), not with 300 rows of the old
// picture size piled onto one another.
TEST_F(CPrintFolderTest, AFailedLayoutKeepsTheLastOneWholeAndThePageDrawsAsBefore)
{
    MakeFolder(10);
    Print();
    // A copy, because the same buffer is filled again below.
    const std::vector<uint32_t> before = pixels;
    const SIZE cell = job.GetCellSize();
    const SIZE image = job.GetImageSize();
    job.Rows = 300;
    // Rows stays at 300 in the options from here on, so the drawing below must take its grid from
    // the last good layout and not from the options.
    EXPECT_FALSE(job.Layout(&kSheet));
    EXPECT_EQ(job.GetCellSize().cy, cell.cy);
    EXPECT_EQ(job.GetImageSize().cy, image.cy);
    // With 300 rows the 10 items would need a single page; 2 is the count of the 3 x 3 grid.
    EXPECT_EQ(job.GetLastPageCount(), 2);

    // Print can't be used here, as it requires a layout that succeeds. These are its remaining
    // steps, without the layout.
    pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, kSentinel);
    Platform::CairoDC dc(pixels.data(), kWidth, kHeight);
    ASSERT_TRUE(job.PrePrintPage(1, dc));
    EXPECT_TRUE(job.PrintPage(1, dc));
    job.PostPrintPage(1, dc);
    EXPECT_TRUE(pixels == before) << "page 1 of the 3 x 3 grid, as before";
}

TEST_F(CPrintFolderTest, NoColumnsLayOutAsOne)
{
    // Both values count as 1, so the single cell must cover the whole printable area; that holds
    // because the header and footer are off.
    job.Columns = 0;
    job.Rows = -1;
    ASSERT_TRUE(job.Layout(nullptr));
    EXPECT_EQ(job.GetCellSize().cx, Width(job.GetPrintableRect()));
    EXPECT_EQ(job.GetCellSize().cy, Height(job.GetPrintableRect()));
}

TEST_F(CPrintFolderTest, FitPageCentresThePagesShape)
{
    // FitPage takes its proportions from the page rectangle, so a layout has to come first.
    ASSERT_TRUE(job.Layout(nullptr));  // 2878 x 4123
    struct Case {
        const char* name;
        RECT target;
        RECT expected;
    };
    // Four different values, so that a write to any edge shows.
    const RECT untouched{1, 2, 3, 4};
    // The page's shape is scaled to the side that limits it and centred on the other. For the wide
    // target, 2878 * 412 / 4123 rounds to 288, and (1000 - 288) / 2 puts the left edge at 356. For
    // the tall one, 288 * 4123 / 2878 rounds to 413, and the 587 left over put the top at 10 + 293
    // = 303.
    const Case cases[] = {
        {"a wide target: full height", {0, 0, 1000, 412}, {356, 0, 644, 412}},
        {"a tall target: full width", {10, 10, 298, 1010}, {10, 303, 298, 716}},
        {"an empty target: nothing", {10, 10, 10, 30}, {10, 20, 10, 20}},
        {"a negative width: untouched", {10, 10, 5, 30}, untouched},
    };
    for (const Case& c : cases) {
        RECT result = untouched;
        job.FitPage(c.target, result);
        EXPECT_EQ(result.left, c.expected.left) << c.name;
        EXPECT_EQ(result.top, c.expected.top) << c.name;
        EXPECT_EQ(result.right, c.expected.right) << c.name;
        EXPECT_EQ(result.bottom, c.expected.bottom) << c.name;
    }
}

QV_TEST_STARTS_THREADS(CPrintFolderTest, FooterAndPageNumbersShareTheLineOrTakeItsMiddle);

TEST_F(CPrintFolderTest, FooterAndPageNumbersShareTheLineOrTakeItsMiddle)
{
    // Short enough to stay clear of both edges when it is centred; a text as wide as the line
    // would touch them and the cases could not be told apart.
    job.Footer = L"Footer text";
    struct Case {
        const char* name;
        bool footer;
        bool numbers;
        bool touchesLeft;
        bool touchesRight;
    };
    const Case cases[] = {
        {"both: footer left, numbers right", true, true, true, true},
        {"the footer alone: centred", true, false, false, false},
        {"the numbers alone: centred", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job.ShowFooter = c.footer;
        job.ShowPageNumbers = c.numbers;
        Print();
        const RECT printable = job.GetPrintableRect();
        // The rule lies one spacing below the top of the footer band: on this sheet the band is 32
        // pixels high, so the rule is 24 above the bottom of the printable area.
        const int lineY = printable.bottom - job.FooterBand + job.Spacing;
        EXPECT_NE(At(printable.left + job.Spacing + 5, lineY), kSentinel) << "the footer's line";
        // Starts 2 pixels under the rule, which would otherwise count as ink from edge to edge,
        // and goes 10 past the bottom to catch letters that reach below it.
        const RECT text = Ink(RECT{printable.left, lineY + 2, printable.right, printable.bottom + 10});
        ASSERT_GT(Width(text), 0);
        EXPECT_EQ(text.left < printable.left + 8, c.touchesLeft) << text.left;
        EXPECT_EQ(text.right > printable.right - 8, c.touchesRight) << text.right;
        if (!c.touchesLeft) {
            // Centred means equal gaps on both sides, give or take 3 pixels for the shapes of the
            // letters.
            EXPECT_NEAR(text.left - printable.left, printable.right - text.right, 3);
        }
    }
}

QV_TEST_STARTS_THREADS(CPrintFolderTest, HeaderIsCentredAboveItsLine);

TEST_F(CPrintFolderTest, HeaderIsCentredAboveItsLine)
{
    job.ShowHeader = true;
    job.Header = L"Header";
    Print();
    const RECT printable = job.GetPrintableRect();
    // The mirror of the footer: one spacing above the lower end of the header band. The search
    // below stops short of this row, so that the rule does not widen the text's box.
    const int lineY = printable.top + job.HeaderBand - job.Spacing;
    const RECT text = Ink(RECT{printable.left, printable.top, printable.right, lineY - 1});
    ASSERT_GT(Width(text), 0);
    // The ink, not the letters' boxes: their side bearings differ by a few pixels.
    EXPECT_NEAR(text.left - printable.left, printable.right - text.right, 8);
    EXPECT_GT(Height(text), 20) << "the large font";
}

QV_TEST_STARTS_THREADS(CPrintFolderTest, AnnotationsTakeAtMostHalfTheImageHeight);

TEST_F(CPrintFolderTest, AnnotationsTakeAtMostHalfTheImageHeight)
{
    // A square image that fills the height the annotations leave it.
    MakeFolder(1, fx::SolidThumbnail(100, 100, fx::kRedPixel));
    // Cells of 228 x 328 pixels: with half the height gone to text, a square picture is limited by
    // the height left and not by the width, so its size shows how much the text took.
    job.Columns = 4;
    job.Rows = 4;
    job.Annotations = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // the file name ten times
    Print();
    const RECT printable = job.GetPrintableRect();
    const SIZE cell = job.GetCellSize();
    const int limit = job.GetImageSize().cy / 2;
    // The first item goes to the top left cell.
    const RECT cellRect{printable.left, printable.top, printable.left + cell.cx, printable.top + cell.cy};
    const RECT red = Box(cellRect, IsReddish);
    EXPECT_EQ(red.top, cellRect.top + job.Spacing);
    EXPECT_NEAR(Height(red), job.GetImageSize().cy - limit, 1) << "the image gets the rest";
    // Anything drawn that is not red, white included, so this looks for more than Ink does. If no
    // text was drawn, the box is empty with its top at 0, and the next check fails as well.
    const RECT text = Box(cellRect, [](uint32_t p) { return p != kSentinel && !IsReddish(p); });
    EXPECT_GE(text.top, cellRect.bottom - limit);
    EXPECT_LE(text.bottom, cellRect.bottom);
}

QV_TEST_STARTS_THREADS(CPrintFolderTest, RotateForBestFit);

TEST_F(CPrintFolderTest, RotateForBestFit)
{
    // Left half red, right half blue; printed one per page, into a tall cell.
    const auto halves = [](int width, int height) {
        return fx::MakeThumbnail(width, height, [width](int x, int) { return x < width / 2 ? fx::kRedPixel : fx::kBluePixel; });
    };
    // Where the red half, on the left in the source, ends up: a clockwise quarter turn brings the
    // left side to the top, an anticlockwise one to the bottom.
    enum Where { RedLeft, RedTop, RedBottom };
    struct Case {
        const char* name;
        int width;
        int height;
        // A plain int rather than a named choice, because one case passes a bare 3.
        int rotate;
        Where red;
    };
    const Case cases[] = {
        {"not asked: not turned", 60, 20, CPrintOptions::DontRotate, RedLeft},
        {"1 turns anticlockwise", 60, 20, CPrintOptions::RotateLeft, RedBottom},
        {"2 turns clockwise", 60, 20, CPrintOptions::RotateRight, RedTop},
        {"3 turns clockwise too", 60, 20, 3, RedTop},
        {"a square is never turned", 30, 30, CPrintOptions::RotateLeft, RedLeft},
        {"an upright image fits already", 20, 60, CPrintOptions::RotateRight, RedLeft},
    };
    // One cell takes the whole printable area, 912 x 1312, so a wide picture gains from a turn and
    // an upright one does not.
    job.PrintOnePerPage = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolder(1, halves(c.width, c.height));
        job.PrintRotateBest = c.rotate;
        Print();
        const RECT image = Ink(RECT{0, 0, kWidth, kHeight});
        ASSERT_GT(Width(image), 0);
        const int cx = (image.left + image.right) / 2;
        const int cy = (image.top + image.bottom) / 2;
        // A quarter of the way in from each edge is the middle of a half, away from the blended
        // seam. Depending on the turn, either the top and bottom probes or the left one fall on
        // the seam, so each case reads only the probes that count for it.
        const uint32_t top = At(cx, image.top + Height(image) / 4);
        const uint32_t bottom = At(cx, image.bottom - Height(image) / 4);
        const uint32_t left = At(image.left + Width(image) / 4, cy);
        switch (c.red) {
        case RedLeft: EXPECT_TRUE(IsReddish(left)) << std::hex << left; break;
        case RedTop: EXPECT_TRUE(IsReddish(top) && IsBluish(bottom)) << std::hex << top << " " << bottom; break;
        case RedBottom: EXPECT_TRUE(IsReddish(bottom) && IsBluish(top)) << std::hex << top << " " << bottom; break;
        }
    }
}

QV_TEST_STARTS_THREADS(CPrintFolderTest, OnlyAColouredBackgroundIsDrawn);

TEST_F(CPrintFolderTest, OnlyAColouredBackgroundIsDrawn)
{
    // The right half of the image is transparent.
    Image image;
    fx::MakePage(image, RECT{0, 0, 40, 40}, PixelFormat32Alpha,
                 [](int x, int) { return x < 20 ? 0xFFFF0000u : 0x00000000u; });
    MakeFolder(1, image);
    job.PrintOnePerPage = true;
    struct Case {
        const char* name;
        COLORREF background;
        uint32_t printable;    // a pixel of the printable area outside the cell's image
        uint32_t transparent;  // a pixel of the image's transparent half
    };
    // A COLORREF keeps red in its lowest byte, while At returns red in the highest: 0x203040 must
    // be read back as 0x403020. Grey would look the same with the bytes swapped, hence the third
    // case. With white the printable area stays untouched, yet the transparent half still shows
    // white.
    const Case cases[] = {
        {"white draws nothing", 0xFFFFFF, kSentinel, 0xFFFFFF},
        {"grey fills the printable area", 0x808080, 0x808080, 0x808080},
        {"colours keep their order", 0x203040, 0x403020, 0x403020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job.ColorBackGround = c.background;
        Print();
        const RECT printable = job.GetPrintableRect();
        // Two pixels in from the corner is inside the spacing of 8 around the image, so the
        // picture can't cover this point.
        EXPECT_EQ(At(printable.left + 2, printable.top + 2), c.printable);
        EXPECT_EQ(At(printable.left - 2, printable.top - 2), kSentinel) << "the margin is never drawn";
        const RECT red = Box(printable, IsReddish);
        ASSERT_GT(Width(red), 0);
        // The transparent half is as wide as the red one, so half its width past the red edge is
        // its middle.
        EXPECT_EQ(At(red.right + Width(red) / 2, (red.top + red.bottom) / 2), c.transparent);
    }
}

QV_TEST_STARTS_THREADS(CPrintFolderTest, ALargeImageIsReducedToItsPlace);

TEST_F(CPrintFolderTest, ALargeImageIsReducedToItsPlace)
{
    // One-pixel stripes of black and white: reduced, every pixel mixes both.
    MakeFolder(1, fx::MakeThumbnail(3000, 2000, [](int x, int) { return x % 2 == 0 ? 0x000000u : 0xFFFFFFu; }));
    Print();
    const RECT printable = job.GetPrintableRect();
    const SIZE cell = job.GetCellSize();
    const SIZE image = job.GetImageSize();
    // Fitted to the image width, centred in the image height.
    const int height = MulDiv(2000, MulDiv(image.cx, 4096, 3000), 4096);
    const int top = printable.top + job.Spacing + (image.cy - height) / 2;
    const RECT drawn = Ink(RECT{printable.left, printable.top, printable.left + cell.cx, printable.top + cell.cy});
    EXPECT_EQ(drawn.left, printable.left + job.Spacing);
    EXPECT_EQ(drawn.top, top);
    EXPECT_EQ(Height(drawn), height);
    for (int x = drawn.left + 1; x < drawn.left + 30; ++x) {
        // Picking single source pixels would leave pure 0x00 or 0xFF here; a value in between
        // shows that neighbours were averaged. One byte is enough, since a mix of black and white
        // is grey.
        const uint32_t p = At(x, top + 40) & 0xFF;
        EXPECT_TRUE(p > 0x20 && p < 0xE0) << std::hex << p << " at " << std::dec << x;
    }
}

QV_TEST_STARTS_THREADS(CPrintFolderTest, PrintingFullImagesReadsTheFiles);

TEST_F(CPrintFolderTest, PrintingFullImagesReadsTheFiles)
{
    MakeFolder(2);  // red thumbnails
    // Blue in the files against red in the thumbnails, so the colour on the page tells which of
    // the two was printed. The content is BMP in spite of the names.
    fx::WriteText(folder / "image01.jpg", fx::BmpFile(30, 20, fx::kBluePixel));
    fx::WriteText(folder / "image02.jpg", fx::BmpFile(30, 20, fx::kBluePixel));
    job.LoadFullImages = true;
    job.ShowHeader = true;
    Print();
    const RECT printable = job.GetPrintableRect();
    EXPECT_GT(Width(Box(printable, IsBluish)), 0) << "the file's picture";
    EXPECT_EQ(Width(Box(printable, IsReddish)), 0) << "not the thumbnail";
}

QV_TEST_STARTS_THREADS(CPrintFolderTest, AFileThatCannotBeReadStopsThePage);

TEST_F(CPrintFolderTest, AFileThatCannotBeReadStopsThePage)
{
    MakeFolder(2);
    // The second item gets no file, so the first is drawn before the failure.
    fx::WriteText(folder / "image01.jpg", fx::BmpFile(30, 20, fx::kBluePixel));
    fx::RecordingMessageBoxHost boxes;
    job.LoadFullImages = true;
    job.ShowHeader = true;
    job.Header = L"Header";
    ASSERT_TRUE(job.Layout(&kSheet));
    pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, kSentinel);
    Platform::CairoDC dc(pixels.data(), kWidth, kHeight);
    // Called directly because Print expects success.
    EXPECT_FALSE(job.PrintPage(1, dc));
    // Must be an ASSERT: the next lines read the first entry, which does not exist in an empty
    // list.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Failed to load, possibly not an image or unsupported image type");
    EXPECT_EQ(boxes.shown[0].style, MB_ICONHAND | MB_HELP);
    const RECT printable = job.GetPrintableRect();
    EXPECT_GT(Width(Box(printable, IsBluish)), 0) << "the items before it are drawn";
    // No ink in the header band although the header is on: the items come before it, and the page
    // stops at the failed one.
    EXPECT_EQ(Width(Ink(RECT{printable.left, printable.top, printable.right, printable.top + job.HeaderBand})), 0)
        << "the header is not";
}

QV_TEST_STARTS_THREADS(CPrintFolderTest, CancellingStopsThePrintingWithoutABox);

TEST_F(CPrintFolderTest, CancellingStopsThePrintingWithoutABox)
{
    MakeFolder(3);
    fx::RecordingMessageBoxHost boxes;
    fx::RecordingStatus status;
    // Set before printing starts. No picture files are written in this test, so a run that ignored
    // the cancel would end with the error box that must not appear.
    status.cancelled = true;
    job.SetStatus(&status);
    job.LoadFullImages = true;
    ASSERT_TRUE(job.Layout(&kSheet));
    pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, kSentinel);
    Platform::CairoDC dc(pixels.data(), kWidth, kHeight);
    EXPECT_FALSE(job.PrintPage(1, dc));
    EXPECT_TRUE(boxes.shown.empty());
    // The job is a member of the fixture and outlives the local status, so it must not keep a
    // pointer to it.
    job.SetStatus(nullptr);
}

TEST_F(CPrintFolderTest, ACopyKeepsTheOptionsButNotThePage)
{
    job.Columns = 7;
    job.Header = L"Copied";
    // Given a device mode on purpose: without one, its absence in the copy would prove nothing.
    job.SetDevMode(PrinterDevMode{});
    ASSERT_TRUE(job.Layout(nullptr));
    const CPrintFolder copy(job);
    // Compared as the base type, which limits the check to the options; the page and the layout
    // results are looked at one by one below.
    EXPECT_EQ(static_cast<const CPrintOptions&>(copy), static_cast<const CPrintOptions&>(job));
    EXPECT_FALSE(copy.GetDevMode());
    EXPECT_EQ(copy.GetPageRect().right, 0);
    EXPECT_EQ(copy.GetCellSize().cx, job.GetCellSize().cx) << "the layout results come along";
}

} // namespace
