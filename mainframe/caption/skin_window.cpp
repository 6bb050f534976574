/*
 * Gives a wxFrame without system decorations a caption and borders of its own, and turns mouse
 * events into moves, resizes and window commands. SkinFrameStyle decides whether the skin is used,
 * so it must run before AttachSkin and SkinSizer. Mouse events go through Caption for the hit code
 * and the hover and press state; a change there only invalidates the frame's strips, and
 * OnSkinPaint draws them later. ApplySkinLayout reserves the room for the caption and borders, and
 * gives it back while the skin is not shown.
 */
#include "mainframe/caption/skin_window.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "base/application.h"
#include "base/process_globals.h"
#include "imaging/image.h"
#include "imaging/render_colors.h"
#include "imaging/wx/image_list_draw.h"
#include "imaging/wx/wx_draw_target.h"
#include "platform/system_metrics.h"
#include "platform/wx/window_drag.h"

namespace QV::Skin {
namespace {

// How far the pointer goes with the button down on the caption before the
// press becomes a move, when the desktop does not say.
constexpr int kDefaultDragDistance = 3;

// Empty for a hit that is not a sizing border, which tells the mouse handler to pass the press on.
std::optional<Platform::WindowEdge> EdgeOfHit(int hit)
{
    switch (hit) {
    case HTLEFT: return Platform::WindowEdge::West;
    case HTRIGHT: return Platform::WindowEdge::East;
    case HTTOP: return Platform::WindowEdge::North;
    case HTTOPLEFT: return Platform::WindowEdge::NorthWest;
    case HTTOPRIGHT: return Platform::WindowEdge::NorthEast;
    case HTBOTTOM: return Platform::WindowEdge::South;
    case HTBOTTOMLEFT: return Platform::WindowEdge::SouthWest;
    case HTBOTTOMRIGHT: return Platform::WindowEdge::SouthEast;
    default: return std::nullopt;
    }
}

// wxCURSOR_NONE stands for "no sizing cursor" here; SetHitCursor turns it into the default cursor,
// not a hidden one.
wxStockCursor CursorOfHit(int hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return wxCURSOR_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return wxCURSOR_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return wxCURSOR_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return wxCURSOR_SIZENESW;
    default: return wxCURSOR_NONE;
    }
}

} // namespace

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() = default;

long WindowImplBase::SkinFrameStyle(long style)
{
    m_skinned = g_Application.Settings().BlackSkin;
    if (!m_skinned)
        return style;
    // Only the caption and border bits go. The resize, minimise and maximise flags stay in the
    // style, because AttachSkin and GetSkinWindowState read them back from the frame.
    return (style & ~(wxCAPTION | wxBORDER_MASK)) | wxBORDER_NONE;
}

void WindowImplBase::AttachSkin(wxFrame& frame)
{
    m_frame = &frame;
    if (!m_skinned)
        return;
    Image image;
    // If the bitmap does not load, m_background keeps its default page and the skin is still
    // attached.
    if (LoadBitmapResource(kCaptionBackgroundBitmap, image) && !image.Pages.empty())
        m_background = image.GetFirstPage();
    // The frame paints all of its own area: the caption and borders, and the
    // client area wherever no child covers it.
    frame.SetBackgroundStyle(wxBG_STYLE_PAINT);
    frame.Bind(wxEVT_PAINT, &WindowImplBase::OnSkinPaint, this);
    frame.Bind(wxEVT_SIZE, &WindowImplBase::OnSkinSize, this);
    frame.Bind(wxEVT_ACTIVATE, &WindowImplBase::OnSkinActivate, this);
    frame.Bind(wxEVT_MOTION, &WindowImplBase::OnSkinMouse, this);
    frame.Bind(wxEVT_LEFT_DOWN, &WindowImplBase::OnSkinMouse, this);
    // The second press of a double-click arrives as this event, so without it a quick second click
    // on a caption button would not press it.
    frame.Bind(wxEVT_LEFT_DCLICK, &WindowImplBase::OnSkinMouse, this);
    frame.Bind(wxEVT_LEFT_UP, &WindowImplBase::OnSkinMouse, this);
    frame.Bind(wxEVT_LEAVE_WINDOW, &WindowImplBase::OnSkinMouse, this);
    // Without system decorations the window manager would neither maximise
    // the frame (the caption's button, a double-click) nor resize it.
    Platform::AllowWindowFunctions(frame.GetHandle(), Platform::WindowFunctions{frame.HasFlag(wxRESIZE_BORDER),
                                                                              frame.HasFlag(wxMINIMIZE_BOX),
                                                                              frame.HasFlag(wxMAXIMIZE_BOX)});
    ApplySkinLayout();
}

wxSizer* WindowImplBase::SkinSizer(wxSizer* content)
{
    if (!m_skinned)
        return content;
    auto* outer = new wxBoxSizer(wxVERTICAL);
    // The outer sizer owns both items; the pointers are kept so that ApplySkinLayout can resize
    // the caption space and the border later.
    m_captionSpace = outer->AddSpacer(kCaptionHeight);
    m_content = outer->Add(content, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, m_caption.GetBorder());
    ApplySkinLayout();
    return outer;
}

void WindowImplBase::SetSkinFullScreen(bool fullScreen)
{
    m_fullScreen = fullScreen;
    if (!m_skinned)
        return;
    // The new spacer and border sizes take effect only at the next layout, hence the Layout call
    // after this.
    ApplySkinLayout();
    if (m_frame != nullptr)
        m_frame->Layout();
}

// Runs from AttachSkin, SkinSizer and SetSkinFullScreen. Each part is skipped while its pointer is
// null, so the frame and the sizer can be set up in either order.
void WindowImplBase::ApplySkinLayout()
{
    if (!m_skinned)
        return;
    const bool shown = IsSkinShown();
    if (m_captionSpace != nullptr)
        m_captionSpace->AssignSpacer(wxSize(0, shown ? kCaptionHeight : 0));
    if (m_content != nullptr)
        m_content->SetBorder(shown ? m_caption.GetBorder() : 0);
    if (m_frame == nullptr)
        return;
    if (!shown) {
        // Lifts the limit, which would otherwise hold the frame near the size of the work area.
        m_frame->SetMaxSize(wxDefaultSize);
        return;
    }
    // The caption's rule for a maximised window: the work area and one
    // border more each way; the least size stays what the frame has.
    const int display = wxDisplay::GetFromWindow(m_frame);
    // A frame that is on no display yet is measured against the first one.
    const wxRect area = wxDisplay(display != wxNOT_FOUND ? static_cast<unsigned>(display) : 0u).GetClientArea();
    MinMaxInfo proposed;
    const wxSize least = m_frame->GetMinSize();
    // An unset least size is -1 each way and counts as 0.
    proposed.minTrackSize = POINT{std::max(least.x, 0), std::max(least.y, 0)};
    const MinMaxInfo info =
        m_caption.GetMinMaxInfo(RECT{area.x, area.y, area.GetRight() + 1, area.GetBottom() + 1}, proposed);
    // wxRect's right and bottom are inclusive, hence the + 1 above: a width of 1920 from x = 0
    // ends at 1919. With border 4 and a 1920 by 1040 area the limit is 1924 by 1044.
    m_frame->SetMaxSize(wxSize(info.maxSize.x, info.maxSize.y));
}

WindowState WindowImplBase::GetSkinWindowState() const
{
    WindowState state;
    if (m_frame == nullptr)
        return state;
    // Without decorations the wx client area is the whole window, so these sizes and the mouse
    // positions share the caption's coordinates.
    const wxSize size = m_frame->GetClientSize();
    state.width = size.x;
    state.height = size.y;
    // The caption is the skin's own, whatever the system's decorations are.
    state.style = WS_CAPTION | WS_SYSMENU;
    if (m_frame->HasFlag(wxRESIZE_BORDER))
        state.style |= WS_THICKFRAME;
    if (m_frame->HasFlag(wxMINIMIZE_BOX))
        state.style |= WS_MINIMIZEBOX;
    if (m_frame->HasFlag(wxMAXIMIZE_BOX))
        state.style |= WS_MAXIMIZEBOX;
    state.maximized = m_frame->IsMaximized();
    return state;
}

// Needs an attached frame. The client area is filled first, then the caption and borders, and the
// icon last, over the caption's background.
void WindowImplBase::PaintSkin(CRender& render)
{
    const WindowState window = GetSkinWindowState();
    const RECT client = m_caption.GetClientRect(RECT{0, 0, window.width, window.height});
    render.FillRect(client, CRender::GetBrush(RenderColors.ButtonFace));
    m_caption.Paint(render, window, m_background, std::wstring(m_frame->GetTitle().ToStdWstring()));
    const wxIcon icon = m_frame->GetIcon();
    if (!icon.IsOk())
        return;
    // Built at the first paint that finds an icon and reused, so that later paints need no
    // scaling. The list holds 16 by 16 images, so another size is scaled first.
    if (!m_icon) {
        m_icon = std::make_unique<wxImageList>(kIconSize, kIconSize, true, 1);
        wxBitmap bitmap(icon);
        if (bitmap.GetWidth() != kIconSize || bitmap.GetHeight() != kIconSize)
            bitmap = wxBitmap(bitmap.ConvertToImage().Scale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH));
        m_icon->Add(bitmap);
    }
    DrawImageListImage(*m_icon, 0, render, kIconLeft, kIconTop);
}

void WindowImplBase::RedrawNonClient()
{
    if (!IsSkinShown() || m_frame == nullptr)
        return;
    const WindowState window = GetSkinWindowState();
    const int border = m_caption.GetBorder();
    // Four strips leave the client area alone. For 800 by 600 with border 4 they are the caption
    // (0, 0, 800, 28), the sides at x = 0 and 796, each 4 by 572 from y = 28, and the bottom (0,
    // 596, 800, 4).
    m_frame->RefreshRect(wxRect(0, 0, window.width, kCaptionHeight), false);
    m_frame->RefreshRect(wxRect(0, kCaptionHeight, border, window.height - kCaptionHeight), false);
    m_frame->RefreshRect(wxRect(window.width - border, kCaptionHeight, border, window.height - kCaptionHeight), false);
    m_frame->RefreshRect(wxRect(0, window.height - border, window.width, border), false);
}

void WindowImplBase::RunSysCommand(UINT command)
{
    if (m_frame == nullptr)
        return;
    switch (command) {
    case SC_MINIMIZE: m_frame->Iconize(true); break;
    case SC_MAXIMIZE: m_frame->Maximize(true); break;
    case SC_RESTORE: m_frame->Maximize(false); break;
    case SC_CLOSE: m_frame->Close(); break;
    default: break;
    }
}

void WindowImplBase::OnSkinPaint(wxPaintEvent&)
{
    // Created even when the skin is not shown: a paint handler must make its wxPaintDC, or the
    // area stays invalid and paint events can keep coming.
    wxPaintDC dc(m_frame);
    if (!IsSkinShown())
        return;
    WxDrawTarget target(dc);
    CRender render;
    if (!render.CreateFromClipBox(target))
        return;
    PaintSkin(render);
    render.BlitToTarget();
}

void WindowImplBase::OnSkinSize(wxSizeEvent& event)
{
    // Skipped so that the frame's own size handling, which lays out the sizer, still runs.
    event.Skip();
    RedrawNonClient();
}

void WindowImplBase::OnSkinActivate(wxActivateEvent& event)
{
    event.Skip();
    RedrawNonClient();
}

void WindowImplBase::SetHitCursor(int hit)
{
    const wxStockCursor cursor = CursorOfHit(hit);
    // Shapes are compared, not hits: going from the left border to the right one keeps the cursor
    // that is already set.
    if (cursor == CursorOfHit(m_cursorHit))
        return;
    m_cursorHit = hit;
    m_frame->SetCursor(cursor == wxCURSOR_NONE ? wxNullCursor : wxCursor(cursor));
}

void WindowImplBase::OnSkinMouse(wxMouseEvent& event)
{
    if (!IsSkinShown()) {
        event.Skip();
        return;
    }
    const WindowState window = GetSkinWindowState();
    const wxPoint at = event.GetPosition();
    const POINT point{at.x, at.y};
    // The window may have changed size since the last paint, and HitTest relies on these
    // rectangles.
    m_caption.LayoutButtons(window);
    const wxEventType type = event.GetEventType();

    // Handled before the hit test, because the pointer is no longer over the frame.
    if (type == wxEVT_LEAVE_WINDOW) {
        if (m_caption.OnNcMouseLeave())
            RedrawNonClient();
        SetHitCursor(HTNOWHERE);
        event.Skip();
        return;
    }
    const int hit = m_caption.HitTest(point, window);
    if (type == wxEVT_MOTION) {
        if (m_moveArmed && event.LeftIsDown()) {
            // The metric is -1 when the desktop gives none, so the larger value falls back to 3
            // pixels.
            const int distanceX = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_X, m_frame), kDefaultDragDistance);
            const int distanceY = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_Y, m_frame), kDefaultDragDistance);
            if (std::abs(point.x - m_moveStart.x) >= distanceX || std::abs(point.y - m_moveStart.y) >= distanceY) {
                // Disarmed first, so that one press starts at most one move. The drag is given the
                // point of the press, not the pointer's present place.
                m_moveArmed = false;
                const wxPoint start = m_frame->ClientToScreen(wxPoint(m_moveStart.x, m_moveStart.y));
                Platform::BeginMoveDrag(m_frame->GetHandle(), 1, start.x, start.y);
                return;
            }
        }
        if (m_caption.OnNcMouseMove(hit, event.LeftIsDown()))
            RedrawNonClient();
        SetHitCursor(window.maximized ? HTNOWHERE : hit);
        return;
    }
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        // Buttons come first, so a double-click on one counts as another press and not as a
        // maximise.
        if (m_caption.OnNcButtonDown(hit)) {
            RedrawNonClient();
            return;
        }
        if (hit == HTCAPTION) {
            if (type == wxEVT_LEFT_DCLICK) {
                m_moveArmed = false;
                RunSysCommand(window.maximized ? SC_RESTORE : SC_MAXIMIZE);
            } else {
                // The press only arms a move; the drag waits for real motion, which leaves room
                // for a double-click.
                m_moveArmed = true;
                m_moveStart = point;
            }
            return;
        }
        if (const std::optional<Platform::WindowEdge> edge = EdgeOfHit(hit)) {
            const wxPoint screen = m_frame->ClientToScreen(at);
            Platform::BeginResizeDrag(m_frame->GetHandle(), *edge, 1, screen.x, screen.y);
            return;
        }
        event.Skip();
        return;
    }
    if (type == wxEVT_LEFT_UP) {
        m_moveArmed = false;
        // A release that began on no caption button is left to the default handling.
        if (m_caption.GetPressed() == kNoButton) {
            event.Skip();
            return;
        }
        const UINT command = m_caption.OnNcButtonUp(window.maximized);
        // OnNcButtonUp has cleared hover and press whether or not it gave a command, so the button
        // must be redrawn unlit.
        RedrawNonClient();
        // The command runs after the handler, as a posted system command does:
        // closing destroys the window this handler belongs to.
        if (command != 0)
            m_frame->CallAfter([this, command] { RunSysCommand(command); });
        return;
    }
    event.Skip();
}

} // namespace QV::Skin
