#include "ui/wx/controls/logo_window.h"

#include <algorithm>

#include <wx/artprov.h>

#include <wx/dcclient.h>
#include <wx/toplevel.h>

#include "imaging/wx/image_list_draw.h"
#include "imaging/wx/wx_draw_target.h"

namespace {

constexpr int kIconSize = 16;
// The stretch leaves the byte above red, green and blue at 0.
constexpr uint32_t kColourBits = 0x00FFFFFF;

// The page onto the renderer's whole picture where the two are of one size:
// each pixel is the palette's entry for the page's byte, which the general
// stretch also gives but at several times the cost (the logo is composed on
// every tick). False where the sizes differ.
bool CopyPageOneToOne(const QV::Page& page, QV::CRender& render)
{
    QV::RenderSurface& surface = render.GetSurface();
    const RECT& client = render.GetRect();
    const RECT source = page.GetRect();
    const int width = page.GetWidth();
    const int height = page.GetHeight();
    if (page.GetFormat() != QV::PixelFormat8 || page.GetPaletteSize() < 256 || !surface.HasPixels() ||
        source.left != 0 || source.top != 0 || client.right - client.left != width ||
        client.bottom - client.top != height)
        return false;
    const uint32_t* palette = page.GetPalette();
    for (int y = 0; y < height; ++y) {
        const uint8_t* indices = page.GetRow(y);
        uint32_t* pixels = surface.GetRow(y);
        for (int x = 0; x < width; ++x)
            pixels[x] = palette[indices[x]] & kColourBits;
    }
    return true;
}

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
            m_icon = QV::ListPicture(icon.ConvertToImage());
            break;
        }
    }
    Bind(wxEVT_PAINT, &CLogoWindow::OnPaint, this);
    Bind(wxEVT_MOTION, &CLogoWindow::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &CLogoWindow::OnMouseLeave, this);
}

void CLogoWindow::Animate()
{
    // A minimised window counts as shown to the toolkit, but nothing of it can be seen.
    const auto* topLevel = dynamic_cast<const wxTopLevelWindow*>(wxGetTopLevelParent(this));
    if (!IsShownOnScreen() || (topLevel != nullptr && topLevel->IsIconized()))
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
    if (!CopyPageOneToOne(page, render))
        render.StretchPage(page.GetRect(), client, page);
    m_icon.Draw(render, (client.left + client.right) / 2 - kIconSize / 2,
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
