#include "ui/wx/controls/logo_window.h"

#include <algorithm>

#include <wx/artprov.h>

#include "base/wx/native_window.h"
#include "imaging/render.h"
#include "imaging/wx/image_list_draw.h"
#include "imaging/wx/window_paint.h"

namespace {

constexpr int kIconSize = 16;

} // namespace

CLogoWindow::CLogoWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                         QV::LogoAnimation& animation)
    : wxWindow(parent, id, position, size, wxBORDER_NONE), m_animation(animation), m_icon(kIconSize, kIconSize, true, 1)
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
            m_icon.Add(icon);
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
    Refresh();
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
    if (m_icon.GetImageCount() > 0)
        QV::DrawImageListImage(m_icon, 0, render, (client.left + client.right) / 2 - kIconSize / 2,
                               (client.top + client.bottom) / 2 - kIconSize / 2);
}

void CLogoWindow::OnPaint(wxPaintEvent&)
{
    QV::PaintClient(*this, [this](QV::CRender& render) { Paint(render); });
}
