/*
 * Computes where the items of a folder window lie, how far it scrolls and which item is under a
 * point, for grid, detail and matrix layouts. The measuring functions give the cell size;
 * UpdateExtent derives columns, rows and extent from it, the item count and the client size, so
 * those must be set first. CellRect, HitTest and IndexAt work in content coordinates, where item 0
 * starts at the origin, and CellToClient takes the scroll offset away. The functions at the end
 * decide what a cell has room for and place and animate the enlarged thumbnail.
 */
#include "browser/folder_geometry.h"

#include <algorithm>

namespace QV {

namespace {

// The margin round a grid or detail thumbnail, and round a matrix thumbnail.
constexpr int kCellMargin = 8;
constexpr int kMatrixMargin = 2;
// Matrix cells are never searched below this side; the fallback is one less.
constexpr int kSmallestMatrixCell = 19;

// A minimised window reports no client area: every division below needs a cell
// and a column count of at least one.
int AtLeastOne(int value)
{
    return std::max(1, value);
}

// Only raises the cell's sides to at least 1, so that later divisions by them work; the half sizes
// stay as the caller set them.
FolderCellSize WithHalves(FolderCellSize cell)
{
    cell.cellWidth = AtLeastOne(cell.cellWidth);
    cell.cellHeight = AtLeastOne(cell.cellHeight);
    return cell;
}

}  // namespace

FolderLayoutType ToFolderLayoutType(int type)
{
    // A number that is no known layout, such as a stale stored one, becomes the matrix layout.
    return type == kFolderLayoutNormal || type == kFolderLayoutDetail ? static_cast<FolderLayoutType>(type)
                                                                       : kFolderLayoutMatrix;
}

FolderCellSize MeasureNormalCells(SIZE thumbnail, int annotationLines, int lineHeight)
{
    FolderCellSize cell;
    cell.textHeight = std::max(0, annotationLines) * std::max(0, lineHeight);
    cell.cellWidth = thumbnail.cx + kCellMargin;
    // The first text line adds no height, only the further ones do: a thumbnail 80 high with 3
    // lines of 16 gives 80 + 8 + 48 - 16 = 120. Without text the cell is 88 high, the same as with
    // one line.
    cell.cellHeight = thumbnail.cy + kCellMargin + cell.textHeight - (cell.textHeight > 0 ? lineHeight : 0);
    cell.boxWidth = thumbnail.cx;
    cell.boxHeight = thumbnail.cy;
    cell.halfWidth = (thumbnail.cx + kCellMargin) / 2;
    // The halves cover the thumbnail and its margin, not the text: 44 in a cell 120 high with a
    // thumbnail of 80.
    cell.halfHeight = (thumbnail.cy + kCellMargin) / 2;
    return WithHalves(cell);
}

FolderCellSize MeasureDetailCells(SIZE thumbnail)
{
    FolderCellSize cell;
    cell.cellWidth = thumbnail.cx + kCellMargin;
    cell.cellHeight = thumbnail.cy + kCellMargin;
    cell.boxWidth = thumbnail.cx;
    cell.boxHeight = thumbnail.cy;
    cell.halfWidth = (thumbnail.cx + kCellMargin) / 2;
    cell.halfHeight = (thumbnail.cy + kCellMargin) / 2;
    return WithHalves(cell);
}

FolderCellSize FitMatrixCells(SIZE thumbnail, int itemCount, SIZE client)
{
    const int n = std::max(0, itemCount);
    const int width = AtLeastOne(client.cx);
    const int height = AtLeastOne(client.cy);
    const int start = std::max(thumbnail.cx, thumbnail.cy) + kMatrixMargin;
    const int tallest = MulDiv(start, 3, 2);
    FolderCellSize cell;
    cell.cellWidth = kSmallestMatrixCell - 1;
    cell.cellHeight = kSmallestMatrixCell - 1;
    // Takes the largest square side at which all rows fit the window's height. With 96 x 96
    // thumbnails, 100 items and a window of 800 x 600 the search starts at 98; 67 gives 11 columns
    // and 10 rows, 670 high, but 66 gives 12 columns and 9 rows, 594 high. If no side down to 19
    // fits, the cells stay 18 x 18 and the rows run past the window.
    for (int k = start; k >= kSmallestMatrixCell; --k) {
        const int columns = AtLeastOne(width / k);
        // Fewer items than columns still count as two rows.
        const int rows = AtLeastOne(n / columns) + (n % columns != 0 ? 1 : 0);
        if (height >= k * rows) {
            // The cell is widened to share out the full width. It never gets narrower than k
            // unless the window itself is, so UpdateExtent's division finds the same column count
            // again.
            cell.cellWidth = width / columns;
            // The cap keeps a few items from being stretched: 3 items in 800 x 600 count as 2 rows
            // of 300, but the cells become 147 high.
            cell.cellHeight = std::min(tallest, height / rows);
            break;
        }
    }
    cell = WithHalves(cell);
    cell.boxWidth = cell.cellWidth - kMatrixMargin;
    cell.boxHeight = cell.cellHeight - kMatrixMargin;
    cell.halfWidth = cell.cellWidth / 2;
    cell.halfHeight = cell.cellHeight / 2;
    return cell;
}

RECT FolderGeometry::CellRect(int index) const
{
    // The index must not be negative; it is not checked against the item count. The detail layout
    // has one column, so there the row is the index.
    const int columns = AtLeastOne(scroll.columns);
    const int column = index % columns;
    const int row = index / columns;
    const int left = column * cell.cellWidth;
    const int top = row * cell.cellHeight;
    return RECT{left, top, left + cell.cellWidth, top + cell.cellHeight};
}

RECT FolderGeometry::CellToClient(const RECT& rect) const
{
    // A negative offset moves the cells to the right: with -25 a centred grid's first cell starts
    // at x = 25.
    const int left = rect.left - scroll.offset.x;
    const int top = rect.top - scroll.offset.y;
    if (type == kFolderLayoutDetail) {
        const int width = std::max(scroll.client.cx, static_cast<int>(scroll.extent.cx));
        return RECT{left, top, left + width, top + cell.cellHeight};
    }
    return RECT{left, top, left + (rect.right - rect.left), top + (rect.bottom - rect.top)};
}

RECT FolderGeometry::DetailRowRect(int index) const
{
    const RECT rect = CellRect(index);
    // The same width as in CellToClient, so that a row covers the same area in content and client
    // coordinates; change both together.
    const int width = std::max(scroll.client.cx, static_cast<int>(scroll.extent.cx));
    return RECT{rect.left, rect.top, rect.left + width, rect.top + cell.cellHeight};
}

// The strict search: a point beside the items gives -1, where IndexAt gives the nearest item. The
// point is in content coordinates, so the caller has already added the scroll offset.
int FolderGeometry::HitTest(POINT point) const
{
    // A point above the grid is outside every item (integer division would put
    // the last pixels above it in the first row).
    if (point.y < 0)
        return -1;
    if (type == kFolderLayoutDetail) {
        if (point.x < 0 || point.x > scroll.client.cx)
            return -1;
        const int row = point.y / cell.cellHeight;
        return row < itemCount ? row : -1;
    }
    const int columns = AtLeastOne(scroll.columns);
    if (point.x < 0 || point.x >= columns * cell.cellWidth)
        return -1;
    // With 4 columns of 100 x 100 cells, point (250, 130) is row 1, column 2, so index 4 + 2 = 6.
    // With only 6 items that place is empty and gives -1.
    const int index = columns * (point.y / cell.cellHeight) + point.x / cell.cellWidth;
    return index >= 0 && index < itemCount ? index : -1;
}

int FolderGeometry::IndexAt(POINT point) const
{
    if (itemCount <= 0)
        return -1;
    int index;
    if (type == kFolderLayoutDetail) {
        index = point.y / cell.cellHeight;
    } else {
        const int columns = AtLeastOne(scroll.columns);
        int column = point.x / cell.cellWidth;
        // The column is limited before the row is added; otherwise a point right of the last
        // column would count as an item of the next row.
        column = column < 0 ? 0 : std::min(column, columns - 1);
        index = column + columns * (point.y / cell.cellHeight);
    }
    return std::max(0, std::min(itemCount - 1, index));
}

POINT FolderGeometry::ClampScrollOffset(POINT offset) const
{
    // Grid columns narrower than the window stay centred (a negative offset);
    // detail rows always start at the left edge, where the thumbnail is.
    const int low =
        type == kFolderLayoutDetail ? 0 : (AtLeastOne(scroll.columns) * cell.cellWidth - scroll.client.cx) / 2;
    // Four columns of 100 in a window 450 wide give low = -25 and would give high = -50. Raising
    // high to low fixes the grid at its centred place and keeps the ordered bounds std::clamp
    // requires.
    const int high = std::max(low, static_cast<int>(scroll.extent.cx - scroll.client.cx));
    const int bottom = std::max(0, static_cast<int>(scroll.extent.cy - scroll.client.cy));
    return POINT{std::clamp(static_cast<int>(offset.x), low, high), std::clamp(static_cast<int>(offset.y), 0, bottom)};
}

// With resetOffset true the offset is left alone, not cleared: the caller sets it next. Otherwise
// it is brought into the new extent's range.
void FolderGeometry::SetExtent(SIZE extent, bool resetOffset)
{
    scroll.extent = SIZE{AtLeastOne(extent.cx), AtLeastOne(extent.cy)};
    // Steps are a hundredth and a tenth of the extent; the lower bound of 1 keeps an extent under
    // 100 from having a line step of 0.
    scroll.lineStep = SIZE{AtLeastOne(scroll.extent.cx / 100), AtLeastOne(scroll.extent.cy / 100)};
    scroll.pageStep = SIZE{AtLeastOne(scroll.extent.cx / 10), AtLeastOne(scroll.extent.cy / 10)};
    if (!resetOffset)
        scroll.offset = ClampScrollOffset(scroll.offset);
}

void FolderGeometry::UpdateExtent(bool scrollToFit, SIZE thumbnail)
{
    const POINT before = scroll.offset;
    if (type == kFolderLayoutDetail) {
        scroll.columns = 1;
        scroll.rows = std::max(1, itemCount);
        // The extent is never narrower than the cell width plus 200: with cells 104 wide, a window
        // of 250 gets an extent of 304 and scrolls sideways.
        const SIZE extent = itemCount > 0
                                ? SIZE{std::max(static_cast<int>(scroll.client.cx), cell.cellWidth + 200),
                                       itemCount * cell.cellHeight}
                                : scroll.client;
        SetExtent(extent, scrollToFit);
        if (scrollToFit)
            SetScrollOffset(before);
        return;
    }
    // Matrix cells depend on the window and the item count, so they are fitted anew before
    // columns, rows and extent are derived from them.
    if (type == kFolderLayoutMatrix)
        cell = FitMatrixCells(thumbnail, itemCount, scroll.client);
    if (itemCount > 0) {
        scroll.columns = scroll.client.cx < cell.cellWidth ? 1 : scroll.client.cx / cell.cellWidth;
        // Rounds up: 10 items in 4 columns give 9 / 4 + 1 = 3 rows.
        scroll.rows = (itemCount - 1) / scroll.columns + 1;
        SetExtent(SIZE{scroll.columns * cell.cellWidth, scroll.rows * cell.cellHeight}, scrollToFit);
    } else {
        SetExtent(scroll.client, scrollToFit);
    }
    // Centres the columns and keeps the vertical position: 4 columns of 100 in 450 give -25, the
    // lower limit in ClampScrollOffset.
    if (scrollToFit)
        SetScrollOffset(POINT{-(scroll.client.cx - scroll.columns * cell.cellWidth) / 2, before.y});
}

void FolderGeometry::OnSize(SIZE thumbnail)
{
    if (type == kFolderLayoutDetail) {
        const int columns = scroll.columns;
        UpdateExtent(true, thumbnail);
        if (itemCount <= 0)
            return;
        const int top = IndexAt(scroll.offset);
        POINT offset = scroll.offset;
        // UpdateExtent always sets one column here, so the count differs only when another layout
        // was in use before; the view then starts at the top of a row.
        if (columns != scroll.columns)
            offset.y = CellRect(top).top;
        SetScrollOffset(offset);
        return;
    }
    const int rows = scroll.rows;
    UpdateExtent(true, thumbnail);
    const int top = IndexAt(scroll.offset);
    if (top < 0)
        return;
    // A new row count means the items have moved to other rows, so the view is set to the start of
    // a cell instead of somewhere inside one. With an unchanged count the offset from UpdateExtent
    // stays.
    if (rows != scroll.rows) {
        const RECT rect = CellRect(top);
        SetScrollOffset(POINT{rect.left, rect.top});
    }
}

void FolderGeometry::EnsureVisible(const RECT& itemRect)
{
    POINT offset = scroll.offset;
    // Moves by the least needed: at offset 100 in a window 300 high, an item from 380 to 480 ends
    // below 400, so the offset becomes 180. An item fully in view changes nothing.
    const auto axis = [](LONG& position, LONG start, LONG end, LONG size) {
        if (start < position)
            position = start;
        else if (end > position + size)
            position = end - size;
    };
    // Detail rows keep their sideways position; only the vertical one follows the item.
    if (type != kFolderLayoutDetail)
        axis(offset.x, itemRect.left, itemRect.right, scroll.client.cx);
    axis(offset.y, itemRect.top, itemRect.bottom, scroll.client.cy);
    SetScrollOffset(offset);
}

int FolderGeometry::RowExtentHeight() const
{
    if (itemCount <= 0)
        return 1;
    return AtLeastOne(((itemCount - 1) / AtLeastOne(scroll.columns) + 1) * cell.cellHeight);
}

namespace {

int SmallerSide(const RECT& rect)
{
    return std::min(rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace

bool MatrixShowsName(const RECT& cell, bool isImage)
{
    return !isImage && SmallerSide(cell) >= kFolderLargeCellSide;
}

bool ShowsAnnotationBox(FolderLayoutType type, const RECT& cell, bool markers)
{
    if (type == kFolderLayoutDetail)
        return true;
    // The inset takes 4 from each side length, so outside the detail layout the box needs a cell
    // at least kFolderLargeCellSide + 4 wide and high.
    const RECT area{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    return markers && SmallerSide(area) >= kFolderLargeCellSide;
}

int FolderIconSize(const FolderCellSize& cell)
{
    return std::min(cell.cellWidth, cell.cellHeight) < kFolderLargeCellSide ? 16 : 32;
}

RECT MoveRectInside(const RECT& rect, const RECT& area)
{
    RECT moved = rect;
    const auto axis = [](LONG& low, LONG& high, LONG areaLow, LONG areaHigh) {
        if (high > areaHigh) {
            low -= high - areaHigh;
            high = areaHigh;
        }
        // Tested last, so the low edge wins when the rectangle is larger than the area: 0 to 150
        // in 0 to 100 first becomes -50 to 100, then 0 to 150 again. The size never changes.
        if (low < areaLow) {
            high += areaLow - low;
            low = areaLow;
        }
    };
    axis(moved.left, moved.right, area.left, area.right);
    axis(moved.top, moved.bottom, area.top, area.bottom);
    return moved;
}

RECT MatrixZoomRect(const RECT& cell, SIZE imageSize, const RECT& visible)
{
    const int centreX = (cell.left + cell.right) / 2;
    const int centreY = (cell.top + cell.bottom) / 2;
    // The far edges are the near ones plus the size, so an odd size survives the halving: 101
    // reaches from 50 before the centre to 51 after it.
    const RECT full{centreX - imageSize.cx / 2, centreY - imageSize.cy / 2, centreX - imageSize.cx / 2 + imageSize.cx,
                    centreY - imageSize.cy / 2 + imageSize.cy};
    const RECT inside{visible.left + 1, visible.top + 1, visible.right - 1, visible.bottom - 1};
    RECT zoom = MoveRectInside(full, inside);
    // The border is added after the move, so at an edge the result can reach one pixel past the
    // visible area.
    zoom.left -= 2;
    zoom.top -= 2;
    zoom.right += 2;
    zoom.bottom += 2;
    return zoom;
}

void FolderZoom::Start(int hoverIndex)
{
    index = hoverIndex;
    zoom = kMinimum;
    velocity = 2 * kStep;
    // The first step is taken at once, so the zoom has already left its minimum when Start
    // returns.
    Step();
}

// The velocity's sign is the direction. The step that reaches a limit still returns true and
// clears the velocity; later steps return false, which tells the caller that the movement is over.
bool FolderZoom::Step()
{
    const int before = zoom;
    if (velocity > 0) {
        zoom = std::min(zoom + velocity, kMaximum);
        if (zoom == kMaximum)
            velocity = 0;
    } else if (velocity < 0) {
        zoom = std::max(zoom + velocity, kMinimum);
        if (zoom == kMinimum)
            velocity = 0;
    }
    return zoom != before;
}

bool FolderZoom::Animate(int itemCount)
{
    // The list may have shrunk since the zoom started, so the index falls back to the last item,
    // or to -1 when none is left. The zoom still advances then, but false is returned.
    if (index >= itemCount)
        index = itemCount - 1;
    const bool changed = Step();
    return changed && index != -1;
}

}  // namespace QV
