/*
 * Turns the state of a menu item or toolbar button into fills, frames, pictures and text on a
 * CRender. Menu items go through DrawMenuItem, which picks the picture list, paints the background
 * and then the picture cell, and hands the label to DrawMenuText. DrawToolbarButton lays out
 * arrow, picture and text itself and reports the text colour back in its record. Painting runs
 * from back to front. The font on the surface's text canvas is shared state: the menu path leaves
 * its choice selected, the button path puts the earlier font back.
 */
#include "imaging/wx/menu_draw.h"

#include <algorithm>
#include <cmath>

#include "base/color_helpers.h"
#include "base/wx/command_image_list.h"
#include "base/wx/system_image_list.h"
#include "imaging/render.h"
#include "imaging/wx/image_list_draw.h"
#include "platform/text_canvas.h"

namespace QV {
namespace {

constexpr int kIconCell = 22;       // the picture cell of a menu item
constexpr int kIconInset = 3;       // a 16 x 16 picture centred in the cell
constexpr int kIconSize = 16;
constexpr int kTextLeft = 25;       // the menu text after the cell
constexpr int kTextRightGap = 22;   // room for a submenu's arrow
constexpr int kArrowWidth = 10;     // the drop-down part of a toolbar button
constexpr std::size_t kMaxButtonText = 200;
constexpr COLORREF kDisabledButtonText = 0x808080;

// Selects the interface font only when the canvas has none, so a font the caller chose before
// drawing stays in use.
Platform::TextCanvas& CanvasWithFont(CRender& render)
{
    Platform::TextCanvas& canvas = render.GetSurface().GetTextCanvas();
    if (canvas.GetFont() == nullptr)
        canvas.SelectFont(CRender::GetFont(0));
    return canvas;
}

void Frame(CRender& render, const RECT& rect, COLORREF colour) { render.Rectangle(rect, CRender::GetPen(colour)); }

COLORREF MixedFill() { return AverageColor(RenderColors.Window, RenderColors.Highlight); }

} // namespace

void DrawMenuItem(const MenuDrawItem& item, CRender& render)
{
    DrawMenuItem(item, render, GetCommandImageList(), GetSystemImageList(true));
}

void DrawMenuItem(const MenuDrawItem& item, CRender& render, const wxImageList* commandImages,
                  const wxImageList* shellImages)
{
    if (!render.GetSurface().HasPixels())
        return;
    // An item without data still gets its background: the defaults give no type flag, image -1 and
    // an empty label.
    static const MenuItemData kNoData;
    const MenuItemData& data = item.itemData != nullptr ? *item.itemData : kNoData;
    const RECT& rc = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool grayed = (item.itemState & ODS_GRAYED) != 0;
    const bool checked = (item.itemState & ODS_CHECKED) != 0;

    if (selected) {
        render.Fill(&rc, RenderColors.Highlight);
        Frame(render, rc, RenderColors.HighlightFrameBrush.Color);
    } else {
        render.Fill(&rc, RenderColors.WindowShade);
    }

    if (data.type & MFT_SEPARATOR) {
        const LONG middle = (rc.top + rc.bottom) / 2;
        const RECT band{rc.left + 2, middle - 1, rc.right - 2, middle + 1};
        render.Fill(&band, ContrastColor(RenderColors.WindowShade, 64));
        return;
    }

    // An item 30 pixels high with its top at 100 puts the cell at 104 and the picture at 107.
    const LONG cellTop = rc.top + (rc.bottom - rc.top - kIconCell) / 2;
    const RECT cell{rc.left, cellTop, rc.left + kIconCell, cellTop + kIconCell};
    if (checked)
        Frame(render, RECT{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1},
              RenderColors.HighlightFrameBrush.Color);
    // The index is relative to one of the two lists, so the magic has to be looked at before the
    // image is used.
    const wxImageList* images = data.magic == kShellMenuItemMagic ? shellImages : commandImages;
    const int x = cell.left + kIconInset;
    const int y = cell.top + kIconInset;
    if (data.image >= 0) {
        if (grayed)
            DrawDisabledImage(render, images, x, y, data.image);
        else if (images != nullptr)
            DrawImageListImage(*images, data.image, render, x, y);
    } else if (checked) {
        const RECT square{x, y, x + kIconSize, y + kIconSize};
        render.Fill(&square, MixedFill());
    }

    // An item that opens a submenu keeps its ordinary text colour when selected.
    COLORREF colour = RenderColors.WindowText;
    // Grayed is tested first, so a grayed item under the selection keeps faded text on the
    // highlight.
    if (grayed)
        colour = ContrastColor(RenderColors.WindowShade, 100);
    else if (selected && item.itemID != static_cast<UINT>(-1))
        colour = RenderColors.HighlightText;
    DrawMenuText(data.text, render, RECT{rc.left + kTextLeft, rc.top, rc.right - kTextRightGap, rc.bottom}, colour);
}

void DrawMenuText(const std::wstring& text, CRender& render, const RECT& rect, COLORREF colour)
{
    if (!render.GetSurface().HasPixels())
        return;
    Platform::TextCanvas& canvas = CanvasWithFont(render);
    canvas.SetTextColor(colour);
    // Without a tab, find gives npos and substr(0, npos) is the whole label. With one at the very
    // end, tab + 1 equals the length, which substr accepts as an empty part.
    const std::size_t tab = text.find(L'\t');
    RECT area = rect;
    canvas.DrawText(std::wstring_view(text).substr(0, tab), area, DT_SINGLELINE | DT_VCENTER);
    if (tab != std::wstring::npos) {
        area = rect;
        canvas.DrawText(std::wstring_view(text).substr(tab + 1), area, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
}

void DrawDisabledImage(CRender& render, const wxImageList* images, int x, int y, int index)
{
    if (images != nullptr)
        DrawImageListImage(*images, index, render, x, y, ILS_SATURATE);
}

void DrawToolbarButton(ToolbarCustomDraw& draw, CRender& render, const wxImageList* images, SIZE imageSize,
                       bool drawArrows)
{
    if (!render.GetSurface().HasPixels())
        return;
    const bool hot = (draw.itemState & CDIS_HOT) != 0;
    const bool checked = (draw.state & TBSTATE_CHECKED) != 0;
    const bool pressed = (draw.state & TBSTATE_PRESSED) != 0;
    const bool disabled = (draw.state & TBSTATE_ENABLED) == 0;
    const bool dropDown = (draw.style & BTNS_DROPDOWN) != 0;
    const bool wholeDropDown = (draw.style & BTNS_WHOLEDROPDOWN) != 0;
    // Narrowed further down to keep the content clear of the arrow; the arrow's own rectangle is
    // taken from the full width first.
    RECT rc = draw.rc;
    const RECT arrow{rc.right - kArrowWidth, rc.top, rc.right, rc.bottom};

    // The order decides between states that hold together: disabled beats pressed, pressed beats
    // hot, and the checked fill shows only when none of them applies.
    if (disabled) {
        draw.clrText = kDisabledButtonText;
    } else if (pressed) {
        render.Fill(&rc, RenderColors.Highlight);
        Frame(render, rc, RenderColors.HighlightFrameBrush.Color);
        draw.clrText = RenderColors.HighlightText;
    } else if (hot) {
        render.Fill(&rc, MixedFill());
        Frame(render, rc, RenderColors.HighlightFrameBrush.Color);
        draw.clrText = RenderColors.HighlightText;
    } else {
        if (checked)
            render.Fill(&rc, MixedFill());
        draw.clrText = RenderColors.WindowText;
    }

    Platform::TextCanvas& canvas = render.GetSurface().GetTextCanvas();
    // Remembered so that it can be selected again at the end; a button's own font would otherwise
    // stay on the canvas for the next drawing.
    const HFONT previous = canvas.GetFont();
    if (draw.font != nullptr)
        canvas.SelectFont(draw.font);
    else if (previous == nullptr)
        canvas.SelectFont(CRender::GetFont(0));

    if (drawArrows) {
        if (dropDown && (pressed || hot))
            Frame(render, arrow, RenderColors.HighlightFrameBrush.Color);
        if (dropDown || wholeDropDown) {
            DrawDropDownArrow(arrow, render);
            rc.right -= kArrowWidth;
        }
    }

    const std::wstring_view text = std::wstring_view(draw.text).substr(0, kMaxButtonText);
    const LONG width = rc.right - rc.left;
    LONG x = rc.left;
    if (!text.empty()) {
        // DT_CALCRECT draws nothing and writes the text's size into the rectangle, hence the copy.
        RECT measured = rc;
        canvas.DrawText(text, measured, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
        LONG content = measured.right - measured.left;
        // Image 0 does not count: such a button centres its text alone.
        if (draw.image != 0)
            content += imageSize.cx + 2;
        // With a button 100 wide, a text of 40 and a picture of 16, the content is 40 + 16 + 2 =
        // 58 and starts 21 in; the text then follows at 39. Content too wide for the button starts
        // at its left edge.
        if (content < width)
            x += (width - content) / 2;
    } else {
        x += (width - imageSize.cx) / 2;
    }

    if (images != nullptr) {
        const int y = rc.top + (rc.bottom - rc.top - imageSize.cy) / 2;
        if (disabled)
            DrawDisabledImage(render, images, x, y, draw.image);
        else
            DrawImageListImage(*images, draw.image, render, x, y);
        x += imageSize.cx + 2;
    }

    if (!text.empty()) {
        canvas.SetTextColor(draw.clrText);
        RECT area{x, rc.top, rc.right, rc.bottom};
        canvas.DrawText(text, area, DT_SINGLELINE | DT_VCENTER);
    }
    canvas.SelectFont(previous);
}

void DrawDropDownArrow(const RECT& rect, CRender& render)
{
    if (!render.GetSurface().HasPixels())
        return;
    const int x = (rect.left + rect.right) / 2 - 1;
    const int y = (rect.top + rect.bottom) / 2;
    // The triangle (x - 2, y - 2), (x + 2, y - 2), (x, y + 1): each row's span
    // between its two sloping edges filled, then the outline over it.
    const COLORREF fill = RenderColors.WindowText;
    // The half widths are 2, 1.33, 0.67 and 0, rounded down to 2, 1, 0 and 0, so the rows are 5,
    // 3, 1 and 1 pixels wide.
    for (int row = 0; row <= 3; ++row) {
        const double half = 2.0 * (3 - row) / 3;
        const RECT span{x - static_cast<LONG>(std::floor(half)), y - 2 + row, x + static_cast<LONG>(std::floor(half)) + 1,
                        y - 1 + row};
        render.Fill(&span, fill);
    }
    const HPEN outline = CRender::GetPen(ContrastColor(fill, 32));
    render.Line(x - 2, y - 2, x + 2, y - 2, outline);
    render.Line(x + 2, y - 2, x, y + 1, outline);
    render.Line(x, y + 1, x - 2, y - 2, outline);
}

void DrawGradient(COLORREF bottom, COLORREF top, const RECT& rect, CRender& render)
{
    const LONG height = rect.bottom - rect.top;
    if (height <= 0)
        return;
    // Interpolates one 8-bit channel. The signed difference lets a channel fall as well as rise:
    // from 200 to 100 over 5 rows, row 1 gives 200 - 100 * 1 / 4 = 175 and row 4 exactly 100.
    auto channel = [height](COLORREF from, COLORREF to, int shift, LONG row) {
        const int a = static_cast<int>((from >> shift) & 0xFF);
        const int b = static_cast<int>((to >> shift) & 0xFF);
        // A single row would divide by zero below; it gets the starting colour, which is the top
        // one.
        if (height == 1)
            return static_cast<COLORREF>(a);
        return static_cast<COLORREF>(a + static_cast<int>(std::lround(static_cast<double>(b - a) * row / (height - 1))));
    };
    for (LONG row = 0; row < height; ++row) {
        // A COLORREF holds its channels at bits 0, 8 and 16; the results stay within 0 to 255, so
        // none spills into its neighbour.
        const COLORREF colour =
            channel(top, bottom, 0, row) | channel(top, bottom, 8, row) << 8 | channel(top, bottom, 16, row) << 16;
        const RECT line{rect.left, rect.top + row, rect.right, rect.top + row + 1};
        render.Fill(&line, colour);
    }
}

} // namespace QV
