/*
 * Paints the print job's current preview page on a white sheet with background around it. OnPaint
 * gets a buffered cairo context and hands it to Draw, which asks GetPageRect for the sheet's place
 * and lets the job draw into it.
 */
#include "tools/wx/print_preview_window.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "imaging/render_colors.h"
#include "imaging/wx/dc_cairo.h"
#include "platform/cairo_dc.h"
#include "tools/print_folder.h"

namespace {

constexpr COLORREF kPaperColour = 0xFFFFFF;

} // namespace

CPrintPreviewWindow::CPrintPreviewWindow(wxWindow* parent, CPrintFolder& job)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), m_job(job)
{
    // Every pixel is painted: no erasing in between, no flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPrintPreviewWindow::OnPaint, this);
}

RECT CPrintPreviewWindow::GetPageRect(SIZE client) const
{
    RECT target{kMargin, kMargin, client.cx - kMargin, client.cy - kMargin};
    // A client area 15 wide would run from 10 to 5; the clamp makes it 10 to 10, an empty target,
    // for which the page stays all zeros.
    target.right = std::max(target.right, target.left);
    target.bottom = std::max(target.bottom, target.top);
    RECT page{0, 0, 0, 0};
    if (target.right > target.left && target.bottom > target.top)
        m_job.FitPage(target, page);
    return page;
}

void CPrintPreviewWindow::Draw(QV::Platform::CairoDC& dc, SIZE client)
{
    const RECT page = GetPageRect(client);
    const COLORREF background = QV::RenderColors.Background;
    // The four bands around the page, so that the page is painted once.
    dc.FillSolidRect(RECT{0, 0, client.cx, page.top}, background);
    // For an empty page this band starts at 0 and covers the whole client area, so a tiny window
    // still gets its background.
    dc.FillSolidRect(RECT{0, page.bottom, client.cx, client.cy}, background);
    dc.FillSolidRect(RECT{0, page.top, page.left, page.bottom}, background);
    dc.FillSolidRect(RECT{page.right, page.top, client.cx, page.bottom}, background);
    if (page.right <= page.left || page.bottom <= page.top)
        return;
    dc.FillSolidRect(page, kPaperColour);
    // Keeps the job's changes to the drawing state from outlasting the preview.
    const int saved = dc.SaveDC();
    m_job.DrawPreview(m_job.m_currentPreviewPage, page, dc);
    dc.RestoreDC(saved);
}

void CPrintPreviewWindow::OnPaint(wxPaintEvent&)
{
    // Comes before the early returns because a wxEVT_PAINT handler has to create a paint DC even
    // when it draws nothing.
    wxAutoBufferedPaintDC paint(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    void* cairo = QV::GetCairoContext(paint);
    if (cairo == nullptr)
        return;
    QV::Platform::CairoDC dc(cairo);
    Draw(dc, SIZE{size.x, size.y});
}
