// The program's own drawing of menu items, toolbar buttons and bar gradients
// in the colours of its scheme (QV::RenderColors: the dark skin and the light
// system look alike). GTK's native menus and toolbars cannot be drawn by the
// program, so its own bars and pop-up menus (the command bar, the toolbars, the
// shell-location menus) paint every item through these into a QV::CRender;
// a window's DC is reached with a CRender over a QV::WxDrawTarget. UI thread only.
#pragma once

#include <string>

#include "platform/font.h"
#include "platform/win_types.h"

class wxImageList;

// States of an owner-drawn item.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_CHECKED = 0x0008;
// Menu item types.
constexpr UINT MFT_SEPARATOR = 0x0800;
// Custom-draw state of a toolbar button under the mouse.
constexpr UINT CDIS_HOT = 0x0040;
// Toolbar button states and styles.
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE BTNS_DROPDOWN = 0x08;       // a split button: the arrow part opens a menu
constexpr BYTE BTNS_WHOLEDROPDOWN = 0x80;  // the whole button opens a menu

namespace QV {

class CRender;

// Items of the shell-location menus carry this magic; their image is an index
// of the small file-type list rather than of the command pictures.
constexpr DWORD kShellMenuItemMagic = 6425;

// What an owner-drawn menu item carries.
struct MenuItemData {
    DWORD magic = 0;
    std::wstring text;  // the label; a tab before the shortcut
    UINT type = 0;      // MFT_SEPARATOR for a separator
    UINT state = 0;
    int image = -1;     // -1: no picture
};

// The drawing request of one menu item.
struct MenuDrawItem {
    UINT itemID = 0;     // the command; UINT(-1) for an item that opens a submenu
    UINT itemState = 0;  // ODS_SELECTED, ODS_GRAYED, ODS_CHECKED
    RECT rcItem{};
    const MenuItemData* itemData = nullptr;
};

// One menu item over rcItem: the background, a separator band or else the
// 22 x 22 picture cell at the left and the text after it. Pictures come from
// the command pictures, or the small file-type list for shell items.
void DrawMenuItem(const MenuDrawItem& item, CRender& render);
// The same with the given lists (null: no picture from it).
void DrawMenuItem(const MenuDrawItem& item, CRender& render, const wxImageList* commandImages,
                  const wxImageList* shellImages);

// The text on one line, vertically centred in the rectangle, in the colour: the
// part before the first tab left-aligned, the part after it right-aligned. In
// the font selected on the renderer's text canvas (the interface font when none is).
void DrawMenuText(const std::wstring& text, CRender& render, const RECT& rect, COLORREF colour);

// The picture without colour, laid over what is there.
void DrawDisabledImage(CRender& render, const wxImageList* images, int x, int y, int index);

// The custom-draw record of one toolbar button, holding what the toolbar keeps
// for the button.
struct ToolbarCustomDraw {
    RECT rc{};
    UINT itemState = 0;  // CDIS_HOT under the mouse
    int image = -1;
    std::wstring text;   // at most 200 characters are drawn
    BYTE state = TBSTATE_ENABLED;
    BYTE style = 0;
    HFONT font = nullptr;   // the toolbar's font; null: the one selected on the renderer
    COLORREF clrText = 0;   // set to the colour the text is drawn in
};

// One toolbar button: its background by state (none when disabled), the
// drop-down arrow in its rightmost 10 pixels when asked, then the picture and
// the text centred together. The text is drawn transparently.
void DrawToolbarButton(ToolbarCustomDraw& draw, CRender& render, const wxImageList* images, SIZE imageSize,
                       bool drawArrows);

// A small solid downward triangle centred in the rectangle.
void DrawDropDownArrow(const RECT& rect, CRender& render);

// A vertical gradient over the rectangle: the top colour on its first row, the
// bottom colour on its last.
void DrawGradient(COLORREF bottom, COLORREF top, const RECT& rect, CRender& render);

} // namespace QV
