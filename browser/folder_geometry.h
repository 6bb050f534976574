// The arithmetic of the thumbnail control's three arrangements (grid, detail rows,
// packed matrix): cell sizes, columns and extent, the scroll clamp, hit-testing and
// item rectangles, as plain functions of counts and sizes. No window, no folder, no
// drawing; the folder layouts and the control feed it what they read.
#pragma once

#include "platform/win_types.h"

namespace QV {

enum FolderLayoutType : int {
    kFolderLayoutNormal = 0,
    kFolderLayoutDetail = 1,
    kFolderLayoutMatrix = 2,
};

// A stored or requested layout type: any value but 0, 1 or 2 is the matrix.
FolderLayoutType ToFolderLayoutType(int type);

// What a layout's measure step computes.
struct FolderCellSize {
    int cellWidth = 1;
    int cellHeight = 1;
    int boxWidth = 0;  // the thumbnail box
    int boxHeight = 0;
    int halfWidth = 0;  // the thumbnail's centre from the cell's top-left corner
    int halfHeight = 0;
    int textHeight = 0;  // reserved under the thumbnail
};

// The grid: the thumbnail plus an 8-pixel margin, and one line of text per
// annotation entry, the first sharing the margin under the thumbnail.
FolderCellSize MeasureNormalCells(SIZE thumbnail, int annotationLines, int lineHeight);
// One row per item: the thumbnail plus an 8-pixel margin.
FolderCellSize MeasureDetailCells(SIZE thumbnail);
// The largest square-ish cell, from the thumbnail size down to 19 pixels, at which
// every item fits the client area; stretched to fill the width exactly and the
// height up to one and a half times the thumbnail. 18 x 18 when none fits.
FolderCellSize FitMatrixCells(SIZE thumbnail, int itemCount, SIZE client);

// The control's side of the arrangement: what the layouts read and write.
struct FolderScrollState {
    POINT offset{0, 0};  // layout coordinates = client coordinates + offset
    SIZE extent{1, 1};
    SIZE client{0, 0};
    SIZE lineStep{1, 1};
    SIZE pageStep{1, 1};
    int columns = 1;
    int rows = 1;
};

class FolderGeometry {
public:
    FolderLayoutType type = kFolderLayoutMatrix;
    FolderCellSize cell;
    int itemCount = 0;
    FolderScrollState scroll;

    // The cell of an index in layout coordinates.
    RECT CellRect(int index) const;
    // A cell rectangle in client coordinates; a detail row spans the whole width.
    RECT CellToClient(const RECT& cell) const;
    // The whole detail row of an index (layout coordinates).
    RECT DetailRowRect(int index) const;
    // The item whose cell holds a layout point, -1 for none.
    int HitTest(POINT point) const;
    // The item nearest a layout point: valid whenever there are items, -1 otherwise.
    int IndexAt(POINT point) const;

    // Columns, rows and extent for the current count and client size; with
    // `scrollToFit` the grid is centred horizontally, otherwise the offset is
    // only clamped. The matrix re-measures first (its cell depends on both).
    void UpdateExtent(bool scrollToFit, SIZE thumbnail);
    // The client size changed (already stored): the extent follows, and when the
    // rows (detail: columns) changed the offset snaps to the top of the row of
    // the item at the top-left.
    void OnSize(SIZE thumbnail);
    // Keeps the offset within the extent, the grid centred when it is narrower
    // than the window.
    POINT ClampScrollOffset(POINT offset) const;
    void SetScrollOffset(POINT offset) { scroll.offset = ClampScrollOffset(offset); }
    // Scrolls a rectangle of layout coordinates into view (only vertically in the
    // detail layout).
    void EnsureVisible(const RECT& itemRect);
    // The height of the rows for the count; at least 1.
    int RowExtentHeight() const;

private:
    void SetExtent(SIZE extent, bool resetOffset);
};

// Cells whose smaller side is under this take small icons, and matrix cells
// show neither names nor annotation boxes.
constexpr int kFolderLargeCellSide = 40;

// The matrix writes a name only for what is not an image, in cells large
// enough to read it.
bool MatrixShowsName(const RECT& cell, bool isImage);
// The annotation box: always in the detail rows; in the grid and the matrix
// only with the "Markers" setting and a cell (less its 2-pixel border) large
// enough to read it.
bool ShowsAnnotationBox(FolderLayoutType type, const RECT& cell, bool markers);
// The icon side for a cell: 16 or 32.
int FolderIconSize(const FolderCellSize& cell);

// Where the hovered matrix thumbnail is shown zoomed: its full size centred on
// the cell's centre, moved (not clipped) into the visible area less one pixel,
// then grown by two pixels each way. All in layout coordinates.
RECT MatrixZoomRect(const RECT& cell, SIZE imageSize, const RECT& visible);

// Moves a rectangle (keeping its size) so that it lies inside `area` where it can.
RECT MoveRectInside(const RECT& rect, const RECT& area);

// The hovered matrix thumbnail's zoom: 0 to 100 percent in steps of 20, started
// at twice the step so the first tick already shows it.
class FolderZoom {
public:
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 100;
    static constexpr int kStep = 20;

    int zoom = kMinimum;
    int velocity = 0;
    int index = -1;

    void Start(int hoverIndex);
    // One step; true when the zoom changed.
    bool Step();
    // One idle tick: the index is pulled back into a shrunk list, then one step.
    // True when the zoomed item must be repainted.
    bool Animate(int itemCount);
};

}  // namespace QV
