#include "browser/wx/yes_no_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/wx/dialog_buttons.h"
#include "browser/wx/preview_paint.h"

namespace {

// The dialog's size, and the picture's, in dialog units.
constexpr int kYesNoWidthDialogUnits = 243;
constexpr int kYesNoHeightDialogUnits = 162;
constexpr int kPreviewDialogUnits = 80;

} // namespace

wxBEGIN_EVENT_TABLE(CYesNoDlg, wxDialog)
    EVT_INIT_DIALOG(CYesNoDlg::OnInitDialog)
    EVT_BUTTON(CYesNoDlg::IDC_YES, CYesNoDlg::OnCommand)
    EVT_BUTTON(CYesNoDlg::IDC_NO, CYesNoDlg::OnCommand)
    EVT_BUTTON(CYesNoDlg::IDC_CANCEL, CYesNoDlg::OnCommand)
wxEND_EVENT_TABLE()

CYesNoDlg::CYesNoDlg(const QV::Image* image, const std::wstring* text) : m_image(image), m_text(text) {}

int CYesNoDlg::DoModal(wxWindow* parent)
{
    if (!Create(parent, IDD, "Save Changes", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE))
        return -1;
    BuildControls();
    return ShowModal();
}

void CYesNoDlg::BuildControls()
{
    const wxSize previewSize = ConvertDialogToPixels(wxSize(kPreviewDialogUnits, kPreviewDialogUnits));
    m_previewControl = new wxWindow(this, IDC_PREVIEW, wxDefaultPosition, previewSize, wxBORDER_NONE);
    m_previewControl->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_previewControl->Bind(wxEVT_PAINT, &CYesNoDlg::OnDrawItem, this);
    // The question is in place before it is wrapped and the dialog fitted
    // round it, so that a long list of changes breaks into lines.
    auto* question = new wxStaticText(this, IDC_TEXT, wxEmptyString);
    if (m_text != nullptr)
        question->SetLabelText(*m_text);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_previewControl, 0, wxRIGHT, Gap(QV::Spacing::Margin));
    top->Add(question, 1, wxEXPAND);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    // The close box and Escape press Cancel.
    const QV::ButtonRow answers{.closing = {{IDC_YES, L"&Yes: Save changes"},
                                            {IDC_NO, L"&No: Discard unsaved changes"},
                                            {IDC_CANCEL, L"&Cancel"}},
                                .defaultId = IDC_YES,
                                .escapeId = IDC_CANCEL,
                                .orientation = wxVERTICAL};
    all->Add(QV::MakeButtonRow(*this, answers), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Margin));

    const wxSize size = ConvertDialogToPixels(wxSize(kYesNoWidthDialogUnits, kYesNoHeightDialogUnits));
    question->Wrap(size.GetWidth() - previewSize.GetWidth() - 3 * Gap(QV::Spacing::Margin));
    SetSizerAndFit(all);
    wxSize best = GetBestSize();
    best.IncTo(size);
    SetSize(best);
}

void CYesNoDlg::OnInitDialog(wxInitDialogEvent& event)
{
    CentreOnParent();
    if (m_image != nullptr && m_previewControl != nullptr) {
        const wxSize box = m_previewControl->GetClientSize();
        m_preview = QV::Image::CreateThumbnail(*m_image, box.GetWidth(), box.GetHeight());
    }
    event.Skip();
}

void CYesNoDlg::OnCommand(wxCommandEvent& event) { EndModal(event.GetId()); }

void CYesNoDlg::OnDrawItem(wxPaintEvent&) { QV::PaintCentredPreview(*m_previewControl, m_preview); }
