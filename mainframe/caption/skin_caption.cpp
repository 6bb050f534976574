/*
 * Works out the skinned frame's geometry, mouse state and picture from a WindowState, without
 * touching a window itself. LayoutButtons fills m_buttons and HitTest reads them, so a layout must
 * come before a hit test and again after the size or style changes. The hit code then goes to the
 * mouse methods, which keep the hovered and pressed button; Paint draws both, and OnNcButtonUp
 * turns them into a command.
 */
#include "mainframe/caption/skin_caption.h"

#include <algorithm>

#include "imaging/draw_target.h"
#include "platform/system_metrics.h"
#include "platform/text_canvas.h"

namespace QV::Skin {
namespace {

// The caption's title font: the renderer's bold kind, four pixels over the interface font.
constexpr int kTitleFontKind = 2;

// The hit code of each button.
constexpr int kButtonHits[kButtonCount] = {HTSYSMENU, HTSYSMENU, HTMINBUTTON, HTMAXBUTTON, HTCLOSE};

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

} // namespace

Caption::Caption()
    : m_border(Platform::GetSystemMetrics(SM_CXFRAME)), m_buttonWidth(Platform::GetSystemMetrics(SM_CXSIZE))
{
}

void Caption::LayoutButtons(const WindowState& window)
{
    // Cleared first, so that a button the style no longer has is neither drawn nor hit.
    m_buttons = {};
    if ((window.style & WS_CAPTION) != WS_CAPTION)
        return;
    RECT caption{};
    CRender::GetCaptionRect(CaptionWindow{window.style, window.width}, caption);
    const int w = m_buttonWidth;
    RECT rect{caption.right - w, caption.top + 2, caption.right - 2, caption.bottom - 2};
    m_buttons[kCloseButton] = {TRUE, CaptionGlyphClose, rect};
    // The slot moves one width left for each button shown. With the caption's right edge at 800
    // and a width of 18, close spans 782 to 798, maximise 764 to 780 and minimise 746 to 762;
    // without a maximise box, minimise takes 764 to 780.
    if ((window.style & WS_MAXIMIZEBOX) != 0) {
        rect.left -= w;
        rect.right -= w;
        m_buttons[kMaximizeButton] = {TRUE, window.maximized ? CaptionGlyphRestore : CaptionGlyphMaximize, rect};
    }
    if ((window.style & WS_MINIMIZEBOX) != 0) {
        rect.left -= w;
        rect.right -= w;
        m_buttons[kMinimizeButton] = {TRUE, CaptionGlyphMinimize, rect};
    }
}

int Caption::HitTest(POINT point, const WindowState& window) const
{
    const int width = window.width;
    const int height = window.height;
    if (!Contains(RECT{0, 0, width, height}, point))
        return HTNOWHERE;
    // Buttons are tried before the sizing borders, which they may overlap, so a press there works
    // the button.
    for (int i = 0; i < kButtonCount; ++i)
        if (m_buttons[i].visible && Contains(m_buttons[i].rect, point))
            return kButtonHits[i];
    if (!window.maximized) {
        // The bottom right corner is a square reaching into the client area; the other corners
        // count only inside the side borders. With border 4, button width 18 and an 800 by 600
        // window, (785, 585) is HTBOTTOMRIGHT, (2, 10) HTTOPLEFT and (10, 2) HTTOP.
        const int corner = m_buttonWidth;
        const bool top = point.y < corner;
        const bool bottom = point.y >= height - corner;
        if (point.x >= width - corner && bottom)
            return HTBOTTOMRIGHT;
        if (point.x < m_border)
            return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        if (point.x >= width - m_border)
            return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
        if (point.y < m_border)
            return HTTOP;
        if (point.y >= height - m_border)
            return HTBOTTOM;
    }
    if (point.y < kCaptionHeight)
        return HTCAPTION;
    if (Contains(GetClientRect(RECT{0, 0, width, height}), point))
        return HTCLIENT;
    // Reached only when maximised: otherwise the sizing tests above have taken every border point.
    return HTBORDER;
}

int Caption::ButtonOfHit(int hit)
{
    switch (hit) {
    case HTMINBUTTON: return kMinimizeButton;
    case HTMAXBUTTON: return kMaximizeButton;
    case HTCLOSE: return kCloseButton;
    case HTSYSMENU: return 1;
    default: return kNoButton;
    }
}

bool Caption::OnNcMouseMove(int hit, bool leftDown)
{
    int button = ButtonOfHit(hit);
    // With close held down, moving onto maximise clears the hover and moving back restores it. If
    // the mouse button is already up, the press is dropped, and another button lights up only at
    // the next move.
    if (m_pressed != kNoButton && button != m_pressed) {
        if (!leftDown)
            m_pressed = kNoButton;
        button = kNoButton;
    }
    if (button == m_hover)
        return false;
    m_hover = button;
    return true;
}

bool Caption::OnNcButtonDown(int hit)
{
    if (hit != HTMINBUTTON && hit != HTMAXBUTTON && hit != HTCLOSE)
        return false;
    m_pressed = m_hover = ButtonOfHit(hit);
    return true;
}

UINT Caption::OnNcButtonUp(bool maximized)
{
    UINT command = 0;
    // Sliding off the button before letting go clears the hover, so the press is cancelled and 0
    // is returned.
    if (m_pressed != kNoButton && m_pressed == m_hover) {
        switch (m_pressed) {
        case kMinimizeButton: command = SC_MINIMIZE; break;
        case kMaximizeButton: command = maximized ? SC_RESTORE : SC_MAXIMIZE; break;
        case kCloseButton: command = SC_CLOSE; break;
        default: break;
        }
    }
    m_hover = m_pressed = kNoButton;
    return command;
}

bool Caption::OnNcMouseLeave()
{
    if (m_hover == kNoButton)
        return false;
    m_hover = m_pressed = kNoButton;
    return true;
}

RECT Caption::GetClientRect(const RECT& window) const
{
    return RECT{window.left + m_border, window.top + kCaptionHeight, window.right - m_border, window.bottom - m_border};
}

MinMaxInfo Caption::GetMinMaxInfo(const RECT& workArea, const MinMaxInfo& proposed) const
{
    MinMaxInfo info = proposed;
    const LONG width = workArea.right - workArea.left;
    const LONG height = workArea.bottom - workArea.top;
    // With border 4 and a work area of 1920 by 1040 this gives position (-4, 0) and size 1924 by
    // 1044.
    info.maxPosition = POINT{-m_border, 0};
    info.maxSize = POINT{width + m_border, height + m_border};
    info.minTrackSize = POINT{std::max(proposed.minTrackSize.x, m_minTrackSize.x),
                              std::max(proposed.minTrackSize.y, m_minTrackSize.y)};
    return info;
}

void Caption::Paint(CRender& render, const WindowState& window, const Page& background, const std::wstring& title)
{
    // Done before the surface check, so that hit tests get fresh rectangles even when nothing can
    // be drawn.
    LayoutButtons(window);
    if (!render.GetSurface().HasPixels())
        return;
    const int width = window.width;
    const int height = window.height;
    const HBRUSH black = CRender::GetBrush(kBorderColour);
    render.FillRect(RECT{0, kCaptionHeight, m_border, height}, black);
    render.FillRect(RECT{width - m_border, kCaptionHeight, width, height}, black);
    render.FillRect(RECT{0, height - m_border, width, height}, black);

    render.DrawStretchedBitmap(background, 0, 0, width, kCaptionHeight);
    Platform::TextCanvas& canvas = render.GetSurface().GetTextCanvas();
    canvas.SelectFont(CRender::GetFont(kTitleFontKind));
    canvas.SetTextColor(kTitleColour);
    RECT titleRect{kTitleInset, 0, width - kTitleInset, kCaptionHeight};
    // No prefix: an '&' in a folder's name is shown, not turned into an underline.
    canvas.DrawText(title, titleRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // Drawn last, because a long title can run under the buttons and the glyphs must cover it.
    for (int i = 0; i < kButtonCount; ++i)
        if (m_buttons[i].visible)
            render.DrawCaptionButton(m_hover == i, m_buttons[i], m_pressed == i);
}

} // namespace QV::Skin
