/*
 * Asks how an image is to be fitted to the desktop and previews the result. DoModal creates the
 * window and its controls, loads the saved options and runs the dialog. Each check box updates its
 * public flag and repaints the preview, whose size comes from the same GetWallpaperSize the caller
 * can use afterwards. OK saves the flags; Cancel saves nothing, but the flags keep their last
 * state.
 */
#include "ui/wx/dialogs/wall_paper_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "imaging/render.h"
#include "imaging/wx/wx_draw_target.h"
#include "platform/desktop_background.h"
#include "ui/dialogs/wall_paper.h"
#include "base/wx/dialog_buttons.h"

namespace {

// The preview has the desktop's shape at about a tenth of its size.
constexpr int kPreviewWidth = 256;

// wxRect's right and bottom are the last pixels inside, while a RECT's lie one past them: a width
// of 256 from 0 has GetRight 255 and gives right 256.
RECT RectOf(const wxRect& rect) { return {rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1}; }

} // namespace

int CWallPaperDlg::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "Wall Paper"))
        return IDCANCEL;
    CreateControls();
    OnInitDialog();
    return ShowModal();
}

RECT CWallPaperDlg::GetDesktopRect() { return RectOf(wxDisplay(0u).GetGeometry()); }

SIZE CWallPaperDlg::GetWallpaperSize() const
{
    // GetFirstPage needs a page, so an image without one reports zero by zero.
    if (m_image.Pages.empty())
        return {0, 0};
    return QV::WallpaperSize(GetDesktopRect(), m_image.GetFirstPage().GetRect(), m_image.GetBoundingRect(),
                             QV::WallPaperOptions{Scale, KeepAspect});
}

void CWallPaperDlg::CreateControls()
{
    const RECT desktop = GetDesktopRect();
    const int width = desktop.right - desktop.left, height = desktop.bottom - desktop.top;
    // A 1920 by 1080 desktop gives 256 * 1080 / 1920 = 144 pixels of height. A display reporting
    // no width would divide by zero, so 4:3 is taken instead, which gives 192.
    const wxSize previewSize(kPreviewWidth, width > 0 ? kPreviewWidth * height / width : kPreviewWidth * 3 / 4);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    m_preview = new wxWindow(this, IDC_PREVIEW, wxDefaultPosition, previewSize, wxBORDER_SUNKEN);
    // wxAutoBufferedPaintDC in OnDrawItem requires this style; it also stops the system from
    // erasing the background before each paint.
    m_preview->SetBackgroundStyle(wxBG_STYLE_PAINT);
    left->Add(m_preview, 0, wxBOTTOM, Gap(QV::Spacing::Unrelated));
    m_scale = new wxCheckBox(this, IDC_SCALE, "Resize to fit Desktop");
    left->Add(m_scale, 0, wxBOTTOM, Gap(QV::Spacing::Related));
    m_keepAspect = new wxCheckBox(this, IDC_KEEP_ASPECT, "Keep Aspect Ratio");
    left->Add(m_keepAspect);
    sizer->Add(left, 1, wxALL, Gap(QV::Spacing::Margin));
    sizer->Add(QV::MakeOkCancelHelpColumn(*this), 0, wxTOP | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Unrelated));
    SetSizerAndFit(sizer);

    Bind(wxEVT_CHECKBOX, &CWallPaperDlg::OnScale, this, IDC_SCALE);
    Bind(wxEVT_CHECKBOX, &CWallPaperDlg::OnKeepAspect, this, IDC_KEEP_ASPECT);
    // Paint events do not travel up to the parent, so this handler is bound on the preview itself.
    m_preview->Bind(wxEVT_PAINT, &CWallPaperDlg::OnDrawItem, this);
    Bind(wxEVT_BUTTON, &CWallPaperDlg::OnOK, this, IDOK);
    Bind(wxEVT_BUTTON, &CWallPaperDlg::OnCancel, this, IDCANCEL);
    Bind(wxEVT_BUTTON, &CWallPaperDlg::OnHelp, this, IDC_HELP);
}

void CWallPaperDlg::OnInitDialog()
{
    CentreOnParent();
    QV::WallPaperOptions options{Scale, KeepAspect};
    // Open only: nothing is created under a missing settings key.
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    // Without an open key the flags keep the values they had before, both true unless the caller
    // set them otherwise.
    if (archive.IsOpen())
        options.Read(archive);
    Scale = options.Scale;
    KeepAspect = options.KeepAspect;
    // SetValue sends no check box event, so OnScale and OnKeepAspect do not run and the flags are
    // set directly above.
    m_scale->SetValue(Scale);
    m_keepAspect->SetValue(KeepAspect);
}

void CWallPaperDlg::OnScale(wxCommandEvent&)
{
    Scale = m_scale->GetValue();
    m_preview->Refresh(false);
}

void CWallPaperDlg::OnKeepAspect(wxCommandEvent&)
{
    KeepAspect = m_keepAspect->GetValue();
    m_preview->Refresh(false);
}

void CWallPaperDlg::OnDrawItem(wxPaintEvent&)
{
    // wx requires a paint handler to create its paint DC even when it draws little, so this comes
    // before the early returns.
    wxAutoBufferedPaintDC dc(m_preview);
    const RECT item = RectOf(wxRect(m_preview->GetClientSize()));
    const std::optional<COLORREF> desktop = QV::Platform::DesktopBackgroundColor();
    dc.SetBrush(desktop ? wxColour(GetRValue(*desktop), GetGValue(*desktop), GetBValue(*desktop))
                        : wxSystemSettings::GetColour(wxSYS_COLOUR_DESKTOP));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The fill covers the whole client area first, so the desktop colour shows wherever the image
    // does not reach.
    dc.DrawRectangle(wxRect(m_preview->GetClientSize()));
    if (m_image.Pages.empty())
        return;
    const RECT target = QV::WallPaperPreviewRect(item, GetDesktopRect(), GetWallpaperSize());
    if (target.right <= target.left || target.bottom <= target.top)
        return;
    QV::WxDrawTarget drawTarget(dc);
    QV::CRender::DrawPageToDC(target, drawTarget, m_image.GetFirstPage());
}

void CWallPaperDlg::OnOK(wxCommandEvent&)
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    // A key that cannot be opened costs only the saving: the dialog still ends with IDOK.
    if (archive.IsOpen())
        QV::WallPaperOptions{Scale, KeepAspect}.Write(archive);
    EndModal(IDOK);
}

void CWallPaperDlg::OnCancel(wxCommandEvent&) { EndModal(IDCANCEL); }

void CWallPaperDlg::OnHelp(wxCommandEvent&) { g_Application.ShowHelp(kHelpContext); }
