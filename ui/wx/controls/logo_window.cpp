#include "ui/wx/controls/logo_window.h"

#include <algorithm>

#include <wx/artprov.h>

#include <wx/dcclient.h>

#include "imaging/wx/image_list_draw.h"
#include "imaging/wx/wx_draw_target.h"

namespace {

constexpr int kIconSize = 16;

} // namespace

CLogoWindow::CLogoWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                         QV::LogoAnimation& animation)
    : wxWindow(parent, id, position, size, wxBORDER_NONE), m_animation(animation)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Repainted on every tick: on a window of its own, so that its parents
    // are not drawn again under it each time.
    QV::GiveOwnNativeWindow(*this);
    const wxSize client = GetClientSize();
    m_animation.Create(m_logo, std::max(client.x, 1), std::max(client.y, 1));
    for (const char* name : {"image-viewer", "image-x-generic"}) {
        const wxBitmap icon = wxArtProvider::GetBitmap(name, wxART_OTHER, wxSize(kIconSize, kIconSize));
        if (icon.IsOk()) {
            m_icon = icon.ConvertToImage();
            break;
        }
    }
    Bind(wxEVT_PAINT, &CLogoWindow::OnPaint, this);
    Bind(wxEVT_MOTION, &CLogoWindow::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &CLogoWindow::OnMouseLeave, this);
}

void CLogoWindow::Animate()
{
    if (!IsShownOnScreen())
        return;
    const QV::Page page = m_logo.GetFirstPage();
    if (m_fadeSpeed != 0)
        m_animation.PaletteStep(page, m_fadeSpeed);
    m_animation.PatternStep(page);
    if (!MakePicture())
        return;
    // Put on the screen at once: a paint request would cost the toolkit's
    // whole frame twenty times a second while the program is otherwise idle.
    QV::RenderSurface& picture = m_picture.GetSurface();
    const RECT& rect = picture.GetRect();
    if (!m_onScreen.Show(*this, picture.GetRow(0), rect.right - rect.left, rect.bottom - rect.top,
                         rect.right - rect.left))
        Refresh();
}

bool CLogoWindow::MakePicture()
{
    const wxSize client = GetClientSize();
    const RECT rect{0, 0, std::max(client.x, 1), std::max(client.y, 1)};
    const RECT& made = m_picture.GetRect();
    if (!m_picture.GetSurface().HasPixels() || made.right != rect.right || made.bottom != rect.bottom) {
        if (!m_picture.Create(rect, nullptr))
            return false;
    }
    Paint(m_picture);
    return true;
}

void CLogoWindow::ThumbnailingStarted()
{
    if (m_busy)
        return;
    m_busy = true;
    m_fadeSpeed = kFadeIn;
}

void CLogoWindow::ThumbnailingEnded()
{
    if (!m_busy)
        return;
    m_busy = false;
    m_fadeSpeed = m_tracking ? kFadeIn : kFadeOut;
}

void CLogoWindow::OnMouseMove(wxMouseEvent&)
{
    if (m_tracking)
        return;
    m_tracking = true;
    m_fadeSpeed = kFadeIn;
}

void CLogoWindow::OnMouseLeave(wxMouseEvent&)
{
    m_fadeSpeed = m_busy ? kFadeIn : kFadeOut;
    m_tracking = false;
}

void CLogoWindow::Paint(QV::CRender& render)
{
    const RECT client = render.GetRect();
    const QV::Page page = m_logo.GetFirstPage();
    render.StretchPage(page.GetRect(), client, page);
    if (m_icon.IsOk())
        QV::DrawListPicture(m_icon, render, (client.left + client.right) / 2 - kIconSize / 2,
                            (client.top + client.bottom) / 2 - kIconSize / 2);
}

void CLogoWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!MakePicture())
        return;
    QV::RenderSurface& picture = m_picture.GetSurface();
    const RECT& rect = picture.GetRect();
    QV::WxDrawTarget(dc).BitBlt(rect, picture.GetRow(0), rect.right - rect.left);
}
