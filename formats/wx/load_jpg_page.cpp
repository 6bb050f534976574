#include "formats/wx/load_jpg_page.h"

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/referenced.h"
#include "formats/jpeg/jpeg_preview.h"
#include "imaging/filters/filter_page_values.h"

namespace {

constexpr int kQualityRange = 100;
constexpr int kQualityStep = 10;

} // namespace

CLoadJpgPage::CLoadJpgPage(const QV::Image& image, CLoadJpg& loader)
    : CSettingsDialogImpl(image), m_loader(&loader)
{
}

int CLoadJpgPage::DoModal(wxWindow* parent)
{
    return CSettingsDialogImpl::DoModal(parent, "Jpeg Options", wxSize(405, 129));
}

void CLoadJpgPage::CreateControls()
{
    const wxRect compression = DialogRect(141, 18, 76, 8);
    new wxStaticText(this, wxID_ANY, "Best Compression", compression.GetPosition(), compression.GetSize());
    const wxRect best = DialogRect(237, 18, 52, 8);
    new wxStaticText(this, IDC_BEST_QUALITY, "Best Quality", best.GetPosition(), best.GetSize(),
                     wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    const wxRect slider = DialogRect(138, 32, 157, 20);
    m_slider = new wxSlider(this, IDC_QUALITY_SLIDER, 0, 0, kQualityRange, slider.GetPosition(), slider.GetSize(),
                            wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    const wxRect edit = DialogRect(295, 36, 40, 14);
    m_edit = new wxTextCtrl(this, IDC_QUALITY_EDIT, wxEmptyString, edit.GetPosition(), edit.GetSize());
    // Check box labels do not wrap here, and the desktop's font is wider than
    // the one the layout was drawn for: the long texts go on more lines, and
    // their boxes are as tall as those lines need.
    const wxRect optimize = DialogRect(138, 58, 197, 20);
    m_optimize = new wxCheckBox(this, IDC_OPTIMIZE, "Optimize Huffman table (smaller file, but slow\ncompression)",
                                optimize.GetPosition(), optimize.GetSize());
    const wxRect progressive = DialogRect(138, 82, 197, 30);
    m_progressive = new wxCheckBox(this, IDC_PROGRESSIVE,
                                   "Create progressive JPEG file. In a Progressive JPEG\nfile, the data is stored in "
                                   "multiple scans of\nincreasing quality.",
                                   progressive.GetPosition(), progressive.GetSize());
    CreatePreview(DialogRect(5, 5, 127, 117), DialogRect(9, 15, 119, 101));
    CreateButton(QV::IDC_SETTINGS_OK, "OK", DialogRect(343, 5, 50, 14))->SetDefault();
    CreateButton(QV::IDC_SETTINGS_CANCEL, "Cancel", DialogRect(344, 21, 50, 14));
    CreateButton(QV::IDC_SETTINGS_HELP, "&Help", DialogRect(344, 37, 50, 14));

    // Bound on the dialog, which the controls' events reach, so that none runs
    // once the dialog has stopped handling events on its way out.
    Bind(wxEVT_SLIDER, &CLoadJpgPage::OnHScroll, this, IDC_QUALITY_SLIDER);
    Bind(wxEVT_CHECKBOX, &CLoadJpgPage::OnCheck, this, IDC_OPTIMIZE);
    Bind(wxEVT_CHECKBOX, &CLoadJpgPage::OnCheck, this, IDC_PROGRESSIVE);
    Bind(wxEVT_TEXT, &CLoadJpgPage::OnEditChange, this, IDC_QUALITY_EDIT);
}

void CLoadJpgPage::OnInitDialog()
{
    UpdatingScope updating(*this);
    AddControl(IDC_BEST_QUALITY, QV::AnchorRight);
    AddControl(IDC_QUALITY_EDIT, QV::AnchorRight);
    AddControl(IDC_QUALITY_SLIDER, QV::AnchorStretchX);
    AddControl(IDC_OPTIMIZE, QV::AnchorStretchX);
    AddControl(IDC_PROGRESSIVE, QV::AnchorStretchX);

    m_slider->SetRange(0, kQualityRange);
    m_slider->SetPageSize(kQualityStep);
    m_slider->SetLineSize(kQualityStep);
    m_slider->SetValue(m_loader->Quality);
    m_slider->SetTickFreq(kQualityStep);
    m_edit->SetValue(QV::FormatJpegQuality(m_loader->Quality));
    m_optimize->SetValue(m_loader->Optimize);
    m_progressive->SetValue(m_loader->Progressive);
}

void CLoadJpgPage::OnHScroll(wxCommandEvent&)
{
    const int position = m_slider->GetValue();
    UpdatingScope updating(*this);
    m_edit->SetValue(QV::FormatJpegQuality(position));
    EditSettings([&] { m_loader->Quality = position; });
}

void CLoadJpgPage::OnEditChange(wxCommandEvent&)
{
    if (IsUpdating())
        return;
    // Not clamped: the encoder holds the quality to its range, the slider to its own.
    const int quality = QV::LeadingInteger(m_edit->GetValue().ToStdWstring());
    EditSettings([&] { m_loader->Quality = quality; });
    m_slider->SetValue(quality);
}

void CLoadJpgPage::OnCheck(wxCommandEvent&)
{
    if (IsUpdating())
        return;
    const bool optimize = m_optimize->GetValue();
    const bool progressive = m_progressive->GetValue();
    EditSettings([&] {
        m_loader->Optimize = optimize;
        m_loader->Progressive = progressive;
    });
}

void CLoadJpgPage::RenderPreview(QV::CPreviewThread<CLoadJpgPage>& worker)
{
    const SIZE box = worker.GetMaximumSize();
    QV::Image source;
    {
        QV::CAutoLock lock(worker.GetLock());
        source = worker.GetSource();
        QV::JpegOptions::From(*m_loader).ApplyTo(m_previewLoader);
    }
    // Reduced outside the lock: the pages it shares never change, and the page
    // can take the lock for the next edit meanwhile.
    const QV::Image copy = QV::MakeJpegPreviewSource(source, box);
    QV::Image result;
    if (QV::RenderJpegPreview(m_previewLoader, copy, box, worker, result))
        worker.SetResult(result);
}

bool CLoadJpgPage::PreviewOperation(const QV::Image& source, QV::Image& result, QV::IStatus& status)
{
    {
        QV::CAutoLock lock(GetPreviewLock());
        QV::JpegOptions::From(*m_loader).ApplyTo(m_previewLoader);
    }
    return m_previewLoader.RoundTrip(source, result, status);
}

namespace QV {

bool ShowLoadJpgPage(CLoadJpg& loader, const Image& preview)
{
    const JpegOptions before = JpegOptions::From(loader);
    CLoadJpgPage page(preview, loader);
    const bool confirmed = page.DoModal(nullptr) == IDOK;
    // The page edits the loader as the controls move; only OK keeps that.
    if (!confirmed)
        before.ApplyTo(loader);
    return confirmed;
}

void InstallLoadJpgPage() { InstallJpegOptionsPage(&ShowLoadJpgPage); }

} // namespace QV
