#include "browser/wx/yes_no_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/wx/dialog_buttons.h"
#include "base/wx/message_box_dialog.h"
#include "browser/wx/preview_paint.h"

namespace {

// The dialog's size, and the picture's, in dialog units.
constexpr int kYesNoWidthDialogUnits = 243;
constexpr int kYesNoHeightDialogUnits = 162;
constexpr int kPreviewDialogUnits = 80;

constexpr wchar_t kZeroWidthSpace = L'\u200B';

// The text in lines no wider than `width` on `window` where it can: a line
// breaks after a space or after a zero-width space of
// QV::WithLineBreakChances, so that a file's name of hundreds of characters
// breaks as the message boxes break it; nothing of the text goes. The toolkit's
// own wrapping breaks at spaces only, and would leave such a name on one line
// as wide as the name.
std::wstring WrappedAtBreakChances(const wxWindow& window, const std::wstring& text, int width)
{
    const auto isBreak = [](wchar_t c) { return c == L' ' || c == kZeroWidthSpace; };
    const auto fits = [&](const std::wstring& line) {
        std::wstring shown = line;
        std::erase(shown, kZeroWidthSpace);
        return window.GetTextExtent(shown).GetWidth() <= width;
    };
    std::wstring wrapped;
    std::wstring line;
    std::size_t at = 0;
    while (at <= text.size()) {
        if (at == text.size() || text[at] == L'\n') {
            wrapped += line;
            if (at < text.size())
                wrapped += L'\n';
            line.clear();
            ++at;
            continue;
        }
        // The next piece: up to and with the next chance to break.
        std::size_t end = at;
        while (end < text.size() && text[end] != L'\n' && !isBreak(text[end]))
            ++end;
        if (end < text.size() && isBreak(text[end]))
            ++end;
        const std::wstring piece = text.substr(at, end - at);
        std::wstring shown = line;
        while (!shown.empty() && isBreak(shown.back()))
            shown.pop_back();
        if (!shown.empty() && !fits(line + piece)) {
            wrapped += line + L'\n';
            line.clear();
        }
        line += piece;
        at = end;
    }
    return wrapped;
}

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
    // The question is wrapped to the text's width before the dialog is fitted
    // round it, so that a long list of changes or a long name breaks into lines.
    auto* question = new wxStaticText(this, IDC_TEXT, wxEmptyString);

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
    const int textWidth = size.GetWidth() - previewSize.GetWidth() - 3 * Gap(QV::Spacing::Margin);
    if (m_text != nullptr)
        question->SetLabelText(WrappedAtBreakChances(*question, QV::WithLineBreakChances(*m_text), textWidth));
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
