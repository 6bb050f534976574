/*
 * Checks the pixel arithmetic that places a folder's items in a window for three layouts: grid,
 * detail rows and the fitted matrix. Geometry() builds a FolderGeometry from a layout type, an
 * item count and a client size, and its UpdateExtent call derives columns, rows, extent and
 * starting offset, which the hit, scroll, resize and rectangle tests then read or change. Cells
 * and hit points are in extent coordinates; subtracting the scroll offset gives client
 * coordinates, and a negative offset centres a narrow grid. Measuring, decoration and hover zoom
 * are tested through free functions and FolderZoom, with no window.
 */
#include "browser/folder_geometry.h"

#include <gtest/gtest.h>

namespace {

using QV::FolderGeometry;

// With this size a grid cell without text lines is 108 pixels square, the figure behind the row
// and column sums below.
const SIZE kThumb{100, 100};

// Grid and detail cells are measured here, but a matrix cell is left for UpdateExtent, since its
// size depends on the item count and the client area as well. The inputs have to be in place
// before that call, because extent and offset are derived from them.
FolderGeometry Geometry(QV::FolderLayoutType type, int count, SIZE client)
{
    FolderGeometry geometry;
    geometry.type = type;
    geometry.itemCount = count;
    geometry.scroll.client = client;
    if (type == QV::kFolderLayoutNormal)
        geometry.cell = QV::MeasureNormalCells(kThumb, 0, 13);
    else if (type == QV::kFolderLayoutDetail)
        geometry.cell = QV::MeasureDetailCells(kThumb);
    geometry.UpdateExtent(true, kThumb);
    return geometry;
}

TEST(FolderLayoutMeasureTest, CellSizesOfTheGridAndTheRows)
{
    struct Case {
        const char* name;
        QV::FolderCellSize cell;
        int width, height, halfWidth, halfHeight, textHeight;
    };
    // The grid adds 8 pixels to each thumbnail side, so 61 x 45 gives 69 x 53, and the halves
    // round down to 34 and 26. Only text beyond the first line adds height: two lines of 13 give
    // 108 + 26 - 13 = 121, while textHeight still reports the full 26.
    const Case cases[] = {
        {"grid, two lines", QV::MeasureNormalCells(kThumb, 2, 13), 108, 121, 54, 54, 26},
        {"grid, no lines", QV::MeasureNormalCells(kThumb, 0, 13), 108, 108, 54, 54, 0},
        {"grid, one line shares the margin", QV::MeasureNormalCells(kThumb, 1, 13), 108, 108, 54, 54, 13},
        {"grid, odd size", QV::MeasureNormalCells({61, 45}, 0, 13), 69, 53, 34, 26, 0},
        {"detail", QV::MeasureDetailCells(kThumb), 108, 108, 54, 54, 0},
    };
    for (const Case& c : cases) {
        // Names the table row in the message of a failed check, as the rows share one loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cell.cellWidth, c.width);
        EXPECT_EQ(c.cell.cellHeight, c.height);
        EXPECT_EQ(c.cell.halfWidth, c.halfWidth);
        EXPECT_EQ(c.cell.halfHeight, c.halfHeight);
        EXPECT_EQ(c.cell.textHeight, c.textHeight);
    }
}

TEST(FolderLayoutMeasureTest, MatrixFitsTheWholeFolderInTheWindow)
{
    struct Case {
        const char* name;
        SIZE thumb;
        int count;
        SIZE client;
        int width, height;
    };
    // The largest width tried is the thumbnail plus 2, so 102 here. Three items in 1000 pixels get
    // 1000 / 102 = 9 columns, each stretched to 1000 / 9 = 111. At 18 pixels, 5000 items need 22
    // columns and 228 rows, far over 300 high, so 18 is a floor and no promise that the folder
    // fits.
    const Case cases[] = {
        // 102 and 101 give 3 x 4, too tall; 100 gives 4 x 3.
        {"12 items", kThumb, 12, {400, 300}, 100, 100},
        // Fewer items than columns count as two rows; the height stops at 1.5 x 102.
        {"3 items in a wide window", kThumb, 3, {1000, 600}, 111, 153},
        {"nothing fits above 18", kThumb, 5000, {400, 300}, 18, 18},
        {"empty folder", kThumb, 0, {400, 300}, 133, 153},
        // A minimised window: no division by a zero client size.
        {"no client area", kThumb, 12, {0, 0}, 18, 18},
        {"no thumbnail size", {0, 0}, 4, {400, 300}, 18, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QV::FolderCellSize cell = QV::FitMatrixCells(c.thumb, c.count, c.client);
        EXPECT_EQ(cell.cellWidth, c.width);
        EXPECT_EQ(cell.cellHeight, c.height);
        // The box leaves 2 pixels of the cell free in each direction, even at the smallest size:
        // 18 gives 16.
        EXPECT_EQ(cell.boxWidth, c.width - 2);
        EXPECT_EQ(cell.boxHeight, c.height - 2);
        EXPECT_EQ(cell.halfWidth, c.width / 2);
        EXPECT_EQ(cell.textHeight, 0);
    }
}

TEST(FolderLayoutTypeTest, UnknownTypesAreTheMatrix)
{
    EXPECT_EQ(QV::ToFolderLayoutType(0), QV::kFolderLayoutNormal);
    EXPECT_EQ(QV::ToFolderLayoutType(1), QV::kFolderLayoutDetail);
    EXPECT_EQ(QV::ToFolderLayoutType(2), QV::kFolderLayoutMatrix);
    // Numbers past the enum on either side fall back to the matrix instead of becoming a value
    // that names no layout.
    EXPECT_EQ(QV::ToFolderLayoutType(5), QV::kFolderLayoutMatrix);
    EXPECT_EQ(QV::ToFolderLayoutType(-1), QV::kFolderLayoutMatrix);
}

TEST(FolderGeometryTest, ExtentColumnsAndCentring)
{
    struct Case {
        const char* name;
        QV::FolderLayoutType type;
        int count;
        SIZE client;
        int columns, rows;
        SIZE extent;
        POINT offset;
    };
    // A grid offset is half the columns' width less the client width: (324 - 400) / 2 = -38, and
    // (108 - 50) / 2 = 29. The empty grid still counts one column and one row, so it gives (108 -
    // 400) / 2 = -146 though its extent is the whole window. Detail rows start at 0 and are not
    // centred; they fill the window but keep a least width, 308 here. The minimised matrix is one
    // column of 18 pixel cells, hence 12 x 18 = 216 high.
    const Case cases[] = {
        // 3 columns of 108 in 400: 38 pixels each side.
        {"grid", QV::kFolderLayoutNormal, 10, {400, 300}, 3, 4, {324, 432}, {-38, 0}},
        // One column wider than the window: centred, both sides cut.
        {"grid in a narrow window", QV::kFolderLayoutNormal, 3, {50, 300}, 1, 3, {108, 324}, {29, 0}},
        {"grid, empty folder", QV::kFolderLayoutNormal, 0, {400, 300}, 1, 1, {400, 300}, {-146, 0}},
        {"grid, minimised", QV::kFolderLayoutNormal, 10, {0, 0}, 1, 10, {108, 1080}, {54, 0}},
        {"detail", QV::kFolderLayoutDetail, 10, {400, 300}, 1, 10, {400, 1080}, {0, 0}},
        {"detail in a narrow window", QV::kFolderLayoutDetail, 10, {100, 300}, 1, 10, {308, 1080}, {0, 0}},
        {"detail, empty", QV::kFolderLayoutDetail, 0, {400, 300}, 1, 1, {400, 300}, {0, 0}},
        {"detail, minimised", QV::kFolderLayoutDetail, 0, {0, 0}, 1, 1, {1, 1}, {0, 0}},
        {"matrix", QV::kFolderLayoutMatrix, 12, {400, 300}, 4, 3, {400, 300}, {0, 0}},
        {"matrix, minimised", QV::kFolderLayoutMatrix, 12, {0, 0}, 1, 12, {18, 216}, {9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderGeometry geometry = Geometry(c.type, c.count, c.client);
        EXPECT_EQ(geometry.scroll.columns, c.columns);
        EXPECT_EQ(geometry.scroll.rows, c.rows);
        EXPECT_EQ(geometry.scroll.extent.cx, c.extent.cx);
        EXPECT_EQ(geometry.scroll.extent.cy, c.extent.cy);
        EXPECT_EQ(geometry.scroll.offset.x, c.offset.x);
        EXPECT_EQ(geometry.scroll.offset.y, c.offset.y);
        // The steps stay at least 1 even when the client size is zero, so a scroll by a line or a
        // page is not a scroll by nothing.
        EXPECT_GE(geometry.scroll.lineStep.cx, 1);
        EXPECT_GE(geometry.scroll.pageStep.cy, 1);
    }
}

TEST(FolderGeometryTest, HitTestAndNearestIndex)
{
    FolderGeometry grid = Geometry(QV::kFolderLayoutNormal, 10, {400, 300});  // 3 columns of 108 x 108
    FolderGeometry detail = Geometry(QV::kFolderLayoutDetail, 10, {400, 300});
    struct Case {
        const char* name;
        const FolderGeometry* geometry;
        POINT point;
        int hit, nearest;
    };
    // Points are in extent coordinates, so {0, 0} is the first cell although the grid is drawn 38
    // pixels in. HitTest gives -1 off the items, while IndexAt picks the nearest column and row
    // and then limits the index: {250, 330} is column 2 of row 3, 3 x 3 + 2 = 11, which is cut to
    // the last item, 9. Right and bottom edges are outside a cell, so x = 323 hits and 324 does
    // not.
    const Case cases[] = {
        {"first cell", &grid, {0, 0}, 0, 0},
        {"second row, last column", &grid, {323, 108}, 5, 5},
        {"right edge of the grid", &grid, {324, 0}, -1, 2},
        {"far right", &grid, {5000, 120}, -1, 5},
        {"left of the grid", &grid, {-1, 120}, -1, 3},
        {"above the grid", &grid, {10, -5}, -1, 0},
        {"empty part of the last row", &grid, {250, 330}, -1, 9},
        {"far below", &grid, {0, 100000}, -1, 9},
        {"detail row", &detail, {399, 250}, 2, 2},
        {"detail, right of the window", &detail, {401, 250}, -1, 2},
        {"detail, left", &detail, {-1, 250}, -1, 2},
        {"detail, below", &detail, {10, 5000}, -1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.geometry->HitTest(c.point), c.hit);
        EXPECT_EQ(c.geometry->IndexAt(c.point), c.nearest);
    }
    // With no items there is no nearest one, so IndexAt gives -1 too, and a caller has to check
    // for that before using it as an index.
    const FolderGeometry empty = Geometry(QV::kFolderLayoutNormal, 0, {400, 300});
    EXPECT_EQ(empty.HitTest({0, 0}), -1);
    EXPECT_EQ(empty.IndexAt({0, 0}), -1);
}

TEST(FolderGeometryTest, NearestIndexIsValidEverywhereInEveryLayout)
{
    for (const auto type : {QV::kFolderLayoutNormal, QV::kFolderLayoutDetail, QV::kFolderLayoutMatrix})
        for (const SIZE client : {SIZE{400, 300}, SIZE{0, 0}, SIZE{50, 20}}) {
            const FolderGeometry geometry = Geometry(type, 7, client);
            // The sweep runs past the extent on all four sides. Steps of 37 and 41 do not divide
            // the cell size of 108, so the samples fall at varying places inside the cells.
            for (int y = -300; y <= 1500; y += 37)
                for (int x = -300; x <= 1500; x += 41) {
                    const int index = geometry.IndexAt({x, y});
                    // An assertion ends the test at the first bad point instead of repeating the
                    // failure for its neighbours; the message gives the layout and the point.
                    ASSERT_GE(index, 0) << type << " " << x << "," << y;
                    ASSERT_LT(index, 7) << type << " " << x << "," << y;
                    const int hit = geometry.HitTest({x, y});
                    ASSERT_GE(hit, -1);
                    ASSERT_LT(hit, 7);
                }
        }
}

TEST(FolderGeometryTest, ScrollClampKeepsANarrowGridCentred)
{
    FolderGeometry grid = Geometry(QV::kFolderLayoutNormal, 30, {400, 300});  // 3 x 10, extent 324 x 1080
    // The vertical limit is the extent less the client height, 1080 - 300 = 780. Sideways the
    // whole grid fits, so the offset is held at the centred -38 whatever is asked for.
    grid.SetScrollOffset({0, 5000});
    EXPECT_EQ(grid.scroll.offset.x, -38);
    EXPECT_EQ(grid.scroll.offset.y, 780);
    grid.SetScrollOffset({-500, -5});
    EXPECT_EQ(grid.scroll.offset.x, -38);
    EXPECT_EQ(grid.scroll.offset.y, 0);
    // A window narrower than the one column scrolls across it.
    FolderGeometry narrow = Geometry(QV::kFolderLayoutNormal, 3, {50, 300});
    // The right limit is the column less the window, 108 - 50 = 58.
    narrow.SetScrollOffset({100, 0});
    EXPECT_EQ(narrow.scroll.offset.x, 58);
    narrow.SetScrollOffset({0, 0});
    EXPECT_EQ(narrow.scroll.offset.x, 29);
}

TEST(FolderGeometryTest, EnsureVisibleScrollsOnlyAsFarAsNeeded)
{
    FolderGeometry grid = Geometry(QV::kFolderLayoutNormal, 30, {400, 300});
    // The bottom of the cell is brought to the bottom of the window: 1080 - 300 = 780.
    grid.EnsureVisible(grid.CellRect(29));  // row 9: 972 .. 1080
    EXPECT_EQ(grid.scroll.offset.y, 780);
    grid.EnsureVisible(grid.CellRect(25));  // row 8: 864 .. 972, already shown
    EXPECT_EQ(grid.scroll.offset.y, 780);
    // Item 4 is in row 1, above the view, so the top of its cell, 108, becomes the offset.
    grid.EnsureVisible(grid.CellRect(4));
    EXPECT_EQ(grid.scroll.offset.y, 108);
    EXPECT_EQ(grid.scroll.offset.x, -38);

    FolderGeometry detail = Geometry(QV::kFolderLayoutDetail, 10, {100, 300});
    // The bottom edge gives 648 - 300 = 348. The rectangle also lies to the right of the window,
    // yet in the detail layout only the vertical offset follows it.
    detail.EnsureVisible(RECT{500, 540, 700, 648});
    EXPECT_EQ(detail.scroll.offset.x, 0);
    EXPECT_EQ(detail.scroll.offset.y, 348);
}

TEST(FolderGeometryTest, ResizingSnapsToTheTopRowWhenRowsChange)
{
    FolderGeometry grid = Geometry(QV::kFolderLayoutNormal, 60, {400, 300});  // 3 columns, 20 rows
    // Stops 20 pixels into row 4, so that a snap to the top of the row, 432, can be told from an
    // offset left at 452.
    grid.SetScrollOffset({0, 4 * 108 + 20});
    grid.scroll.client = SIZE{600, 300};  // 5 columns, 12 rows: item 20 at the offset, in row 4
    // OnSize works from the client size set just before it. Five columns take 540 of the 600
    // pixels, so centring gives (540 - 600) / 2 = -30.
    grid.OnSize(kThumb);
    EXPECT_EQ(grid.scroll.columns, 5);
    EXPECT_EQ(grid.scroll.offset.x, -30);
    EXPECT_EQ(grid.scroll.offset.y, 4 * 108);
    grid.SetScrollOffset({-30, 4 * 108 + 20});
    grid.scroll.client = SIZE{600, 250};  // same rows: the offset stays
    grid.OnSize(kThumb);
    EXPECT_EQ(grid.scroll.offset.y, 4 * 108 + 20);
    grid.scroll.client = SIZE{0, 0};
    grid.OnSize(kThumb);
    EXPECT_EQ(grid.scroll.columns, 1);
    EXPECT_EQ(grid.RowExtentHeight(), 60 * 108);

    // No items and no client area together: the extent is held at 1 x 1, so neither side becomes
    // zero.
    FolderGeometry empty = Geometry(QV::kFolderLayoutMatrix, 0, {400, 300});
    empty.scroll.client = SIZE{0, 0};
    empty.OnSize(kThumb);
    EXPECT_EQ(empty.scroll.extent.cx, 1);
    EXPECT_EQ(empty.RowExtentHeight(), 1);
}

TEST(FolderGeometryTest, CellsInClientCoordinates)
{
    FolderGeometry grid = Geometry(QV::kFolderLayoutNormal, 10, {400, 300});
    // Item 4 is column 1 of row 1. Subtracting the offset of -38 moves it right, from 108 to 146.
    const RECT cell = grid.CellToClient(grid.CellRect(4));
    EXPECT_EQ(cell.left, 108 + 38);
    EXPECT_EQ(cell.top, 108);
    EXPECT_EQ(cell.right - cell.left, 108);

    FolderGeometry detail = Geometry(QV::kFolderLayoutDetail, 10, {100, 300});
    const RECT row = detail.CellToClient(detail.CellRect(2));
    EXPECT_EQ(row.left, 0);
    EXPECT_EQ(row.top, 216);
    EXPECT_EQ(row.right, 308);  // the whole extent, wider than the window
    EXPECT_EQ(row.bottom, 324);
}

TEST(FolderGeometryTest, ZoomRectStaysInsideTheVisibleArea)
{
    const RECT visible{0, 0, 400, 300};
    struct Case {
        const char* name;
        RECT cell;
        SIZE image;
        RECT zoom;
    };
    // A border of 2 pixels on each side makes 160 x 120 into 164 x 124, centred on the cell: the
    // centre 200, 150 gives 118 .. 282 and 88 .. 212. Near an edge the rectangle is shifted and
    // not shrunk, and may pass the visible area by one pixel: at the bottom right it ends at 401
    // and so starts at 401 - 164 = 237.
    const Case cases[] = {
        {"in the middle", {150, 100, 250, 200}, {160, 120}, {118, 88, 282, 212}},
        {"at the top-left corner", {0, 0, 100, 100}, {160, 120}, {-1, -1, 163, 123}},
        {"at the bottom-right corner", {300, 200, 400, 300}, {160, 120}, {237, 177, 401, 301}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT zoom = QV::MatrixZoomRect(c.cell, c.image, visible);
        EXPECT_EQ(zoom.left, c.zoom.left);
        EXPECT_EQ(zoom.top, c.zoom.top);
        EXPECT_EQ(zoom.right, c.zoom.right);
        EXPECT_EQ(zoom.bottom, c.zoom.bottom);
    }
}

TEST(FolderLayoutDecorationTest, SmallCellsShowNoNamesNorAnnotations)
{
    const RECT large{0, 0, 100, 100};
    const RECT matrixSmall{0, 0, 39, 60};     // under 40 one way
    const RECT boxSmall{0, 0, 43, 43};         // 39 once the border is taken
    const RECT tiny{0, 0, 18, 18};
    struct Case {
        const char* name;
        QV::FolderLayoutType type;
        RECT cell;
        bool markers, isImage;
        bool name_, box;
    };
    // The two questions measure differently: a name needs 40 pixels of cell, the box needs 40
    // inside the border, so 43 x 43 passes for a name but not for a box. Detail rows have the box
    // whatever the cell size or the marker setting. MatrixShowsName is not told the layout, so its
    // answer in the grid and detail cases rests on size and isImage alone.
    const Case cases[] = {
        {"large matrix folder", QV::kFolderLayoutMatrix, large, true, false, true, true},
        {"large matrix image has no name", QV::kFolderLayoutMatrix, large, true, true, false, true},
        {"markers off", QV::kFolderLayoutMatrix, large, false, false, true, false},
        {"matrix under 40", QV::kFolderLayoutMatrix, matrixSmall, true, false, false, false},
        {"box under 40 inside its border", QV::kFolderLayoutNormal, boxSmall, true, false, true, false},
        {"18 x 18", QV::kFolderLayoutMatrix, tiny, true, false, false, false},
        {"detail rows always", QV::kFolderLayoutDetail, tiny, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QV::MatrixShowsName(c.cell, c.isImage), c.name_);
        EXPECT_EQ(QV::ShowsAnnotationBox(c.type, c.cell, c.markers), c.box);
    }
    // So many items force the 18 pixel cell, which gets the 16 pixel icon; the 108 pixel cell gets
    // 32.
    EXPECT_EQ(QV::FolderIconSize(QV::FitMatrixCells(kThumb, 5000, {400, 300})), 16);
    EXPECT_EQ(QV::FolderIconSize(QV::MeasureNormalCells(kThumb, 0, 13)), 32);
}

TEST(FolderZoomTest, HoveredThumbnailGrowsInThreeTicks)
{
    // Each tick adds 40 and stops at 100. Animate tells whether to repaint: it is still true on
    // the tick that reaches 100, so the full size gets drawn, and false once nothing changes.
    QV::FolderZoom zoom;
    zoom.Start(4);
    EXPECT_EQ(zoom.zoom, 40);
    EXPECT_TRUE(zoom.Animate(10));
    EXPECT_EQ(zoom.zoom, 80);
    EXPECT_TRUE(zoom.Animate(10));
    EXPECT_EQ(zoom.zoom, 100);
    EXPECT_FALSE(zoom.Animate(10));
    EXPECT_EQ(zoom.zoom, 100);
    // The list shrank under the zoomed item.
    zoom.Start(9);
    // Animate takes the current item count and pulls the index back to the last item, 3 - 1 = 2.
    EXPECT_TRUE(zoom.Animate(3));
    EXPECT_EQ(zoom.index, 2);
    // Nothing hovered: the zoom runs but nothing is repainted.
    zoom.Start(-1);
    EXPECT_FALSE(zoom.Animate(3));
}

}  // namespace
