// The skinned caption's decisions, apart from any window: where the three
// caption buttons sit, what a point of the window is (caption, button, sizing
// border, client), how hover and press follow the mouse and which window
// command a release gives, the frame's client rectangle and size limits, and
// the picture of the window's frame (black borders, the caption stretched from
// its bitmap, the title, the button glyphs). QV::Skin::WindowImpl (the main
// window's side, mainframe/caption/skin_window.h) feeds it the mouse and paints with it.
#pragma once

#include <array>
#include <string>

#include "imaging/render.h"
#include "platform/win_types.h"

namespace QV::Skin {

// The caption's height and where its icon and title go.
constexpr int kCaptionHeight = 28;
constexpr int kIconLeft = 6;
constexpr int kIconTop = 6;
constexpr int kIconSize = 16;
constexpr int kTitleInset = 28;
constexpr COLORREF kBorderColour = 0x000000;
constexpr COLORREF kTitleColour = 0xFFFFFF;

// Hit codes: what a point of the window is.
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTMINBUTTON = 8;
constexpr int HTMAXBUTTON = 9;
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;
constexpr int HTBORDER = 18;
constexpr int HTCLOSE = 20;

// The window commands a caption button gives.
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_RESTORE = 0xF120;

// The buttons: 0 and 1 are never shown; 2 minimise, 3 maximise or restore, 4 close.
constexpr int kButtonCount = 5;
constexpr int kNoButton = 0;
constexpr int kMinimizeButton = 2;
constexpr int kMaximizeButton = 3;
constexpr int kCloseButton = 4;

// What the caption needs of its window: the size, the style bits (WS_* of
// platform/system_metrics.h) and whether it is maximised.
struct WindowState {
    int width = 0;
    int height = 0;
    DWORD style = 0;
    bool maximized = false;
};

// The frame's size limits (WM_GETMINMAXINFO's fields that the caption sets).
struct MinMaxInfo {
    POINT maxPosition{};
    POINT maxSize{};
    POINT minTrackSize{};
};

class Caption {
public:
    // The border from the system's frame width, the buttons' width from its
    // caption-button width; no button hovered or pressed.
    Caption();

    int GetBorder() const { return m_border; }
    int GetButtonWidth() const { return m_buttonWidth; }

    // Places the buttons for the window: close at the caption's right, then
    // (when the style has them) maximise or restore and minimise leftwards,
    // each one button width; none when the style lacks a full caption.
    void LayoutButtons(const WindowState& window);
    const std::array<CaptionButton, kButtonCount>& GetButtons() const { return m_buttons; }

    // The hit code of a point in window coordinates, over the buttons as last
    // laid out: a button's code; on a window that is not maximised, the
    // sizing borders' codes (the corners one button width long); then the
    // caption above the 28-pixel line, the client inside the borders, and
    // the border elsewhere.
    int HitTest(POINT point, const WindowState& window) const;

    // The mouse over the frame at a hit code, with the left button down or
    // not. While a button is pressed no other one lights up, and once the
    // left button is up the press is forgotten. True when the picture changed.
    bool OnNcMouseMove(int hit, bool leftDown);
    // A press: on a button (hit codes 8, 9, 20) the button is pressed and
    // hovered, true; any other code is not the caption's (false).
    bool OnNcButtonDown(int hit);
    // A release while a button is pressed: the button's command when the
    // mouse is still on it (minimise; restore when maximised, else maximise;
    // close), else 0. Hover and press are cleared either way.
    UINT OnNcButtonUp(bool maximized);
    // The mouse left the frame: hover and press are cleared. True when the
    // picture changed.
    bool OnNcMouseLeave();
    int GetHover() const { return m_hover; }
    int GetPressed() const { return m_pressed; }

    // The client rectangle inside a window rectangle: the border off the
    // left, right and bottom, the caption off the top.
    RECT GetClientRect(const RECT& window) const;
    // The maximised geometry for a work area: at (-border, 0), the work
    // area's size plus the border each way, and the larger of the proposed
    // minimum tracking size and the stored one.
    MinMaxInfo GetMinMaxInfo(const RECT& workArea, const MinMaxInfo& proposed) const;

    // The frame's picture into a renderer whose coordinates are the window's:
    // the buttons laid out, the left, right and bottom borders black, the
    // caption (0, 0, width, 28) stretched from the background, the title in
    // white from x = 28 to width - 28 (one line, centred vertically, an
    // ellipsis where it is cut) and each shown button's glyph, lit when
    // hovered and pushed in when also pressed. The icon is the window's to draw.
    void Paint(CRender& render, const WindowState& window, const Page& background, const std::wstring& title);

private:
    static int ButtonOfHit(int hit);

    int m_border;
    int m_buttonWidth;
    std::array<CaptionButton, kButtonCount> m_buttons{};
    int m_hover = kNoButton;
    int m_pressed = kNoButton;
    POINT m_minTrackSize{0, 0};
};

} // namespace QV::Skin
