/*
 * Shows an operation's progress while that operation keeps the UI thread busy. Create builds the
 * controls, remembers the focus, shows the window and disables the owner; the destructor undoes
 * this. In between, the operation reports texts and positions, and the reports that change the
 * window end in PumpMessages. A press of Cancel is handled inside such a call and only sets a
 * flag, so the operation has to ask IsCancelled between its reports and stop by itself.
 */
#include "base/wx/progress_dlg.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/text_format.h"
#include "base/wx/dialog_buttons.h"
#include "platform/string_table.h"

namespace {

// The layouts' sizes in dialog units.
const wxSize kFullSize(311, 139);
const wxSize kShortSize(271, 95);
constexpr int kBarRange = 100;
constexpr std::size_t kMaxTitleLength = 100;

} // namespace

void PumpMessages(wxWindow*)
{
    // The toolkit keeps dialogs' keyboard handling itself. Yielding runs no
    // event loop of its own, so an exit asked for meanwhile reaches the loop it
    // was meant for; onlyIfNeeded avoids re-entering a yield already running.
    if (wxTheApp != nullptr)
        wxTheApp->Yield(true);
}

CProgressDlg::CProgressDlg(int templateId) : m_templateId(templateId) {}

CProgressDlg::~CProgressDlg()
{
    // The owner is enabled before the dialog hides, because a disabled window cannot take the
    // focus back.
    if (m_parentDisabled && m_owner != nullptr)
        m_owner->Enable();
    m_parentDisabled = false;
    if (m_focus) {
        // Hidden first, so that the focus goes back to the owner's window.
        Hide();
        m_focus.reset();
    }
}

bool CProgressDlg::Create(wxWindow* parent, const std::wstring& title)
{
    m_owner = parent;
    // Not the base's Create: a progress window is given its owner, which it
    // disables while it shows, and one without an owner stays ownerless.
    if (!wxDialog::Create(parent, wxID_ANY, "Dialog", wxDefaultPosition, wxDefaultSize,
                          wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU)) {
        if (m_parentDisabled && m_owner != nullptr)
            m_owner->Enable();
        m_parentDisabled = false;
        return false;
    }
    // Bound before Show, so that the handler is in place when the dialog is initialised.
    Bind(wxEVT_INIT_DIALOG, &CProgressDlg::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &CProgressDlg::OnCancel, this, IDC_CANCEL);
    CreateControls();
    SetTitle(title);
    m_cancelled = false;
    CentreOnParent();
    // Taken before Show and Disable, while the focus is still where the user left it.
    m_focus.emplace();
    Show();
    // An owner that something else has already disabled is left alone and not recorded, so the
    // destructor does not enable it too early.
    if (parent != nullptr && parent->IsEnabled()) {
        parent->Disable();
        m_parentDisabled = true;
    }
    return true;
}

bool CProgressDlg::CreateWithTitleId(wxWindow* parent, unsigned titleId)
{
    const wchar_t* title = QV::Platform::FindString(titleId);
    std::wstring text = title != nullptr ? title : L"";
    if (text.size() > kMaxTitleLength)
        text.resize(kMaxTitleLength);
    return Create(parent, text);
}

void CProgressDlg::CreateControls()
{
    // Any id other than IDD_PROGRESS gives the short layout, which has no IDC_MESSAGE or
    // IDC_ITEM_PROGRESS control.
    const bool full = m_templateId == IDD_PROGRESS;
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto centred = [this](int id, const wxString& text) {
        return new wxStaticText(this, id, text, wxDefaultPosition, wxDefaultSize,
                                wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    };
    all->Add(centred(IDC_STATUS, wxEmptyString), 0, wxEXPAND | wxBOTTOM, Gap(QV::Spacing::Related));
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    m_progress = new wxGauge(this, IDC_PROGRESS, kBarRange);
    bar->Add(m_progress, 1, wxALIGN_CENTRE_VERTICAL);
    auto* percent = new wxStaticText(this, IDC_PERCENT, " 0 %", wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    // Room for the widest text from the start, so that the bar keeps its length as the digits grow
    // from 0% to 100%.
    percent->SetMinSize(wxSize(GetTextExtent("100%").GetWidth() + 4, -1));
    bar->Add(percent, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, Gap(QV::Spacing::Related));
    all->Add(bar, 0, wxEXPAND | wxBOTTOM, Gap(QV::Spacing::Unrelated));
    if (full) {
        all->Add(centred(IDC_MESSAGE, wxEmptyString), 0, wxEXPAND | wxBOTTOM, Gap(QV::Spacing::Related));
        m_itemProgress = new wxGauge(this, IDC_ITEM_PROGRESS, kBarRange);
        all->Add(m_itemProgress, 0, wxEXPAND | wxBOTTOM, Gap(QV::Spacing::Unrelated));
    }
    all->AddStretchSpacer();
    all->Add(QV::MakeButtonRow(*this, {.closing = {{IDC_CANCEL, L"&Cancel"}},
                                       .defaultId = full ? 0 : static_cast<int>(IDC_CANCEL),
                                       .escapeId = IDC_CANCEL}),
             0, wxEXPAND);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(all, 1, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    SetSizer(outer);
    const wxSize size = ConvertDialogToPixels(full ? kFullSize : kShortSize);
    wxSize best = outer->ComputeFittingClientSize(this);
    // Takes the larger value in each direction: a fitting size of 500 by 180 and a layout size of
    // 540 by 160 give 540 by 180. Long labels or large fonts are thus not cut off.
    best.IncTo(size);
    SetClientSize(best);
}

void CProgressDlg::OnInitDialog(wxInitDialogEvent& event)
{
    m_progress = dynamic_cast<wxGauge*>(FindWindow(IDC_PROGRESS));
    // Null in the short layout, which the loop below and ItemProgress both allow for.
    m_itemProgress = dynamic_cast<wxGauge*>(FindWindow(IDC_ITEM_PROGRESS));
    for (wxGauge* bar : {m_progress, m_itemProgress}) {
        if (bar != nullptr)
            bar->SetRange(kBarRange);
    }
    // Lets the default handling of the event run as well.
    event.Skip();
}

// The operation sees the request through IsCancelled; its owner closes the dialog.
void CProgressDlg::OnCancel(wxCommandEvent&) { m_cancelled = true; }

int CProgressDlg::Percentage(int position, int total)
{
    // MulDiv answers -1 for a total of 0; an empty operation has done nothing yet.
    if (total <= 0)
        return 0;
    // 2 of 3 is 66.7 and gives 67; 5 of 3 is first cut to 3 of 3 and gives 100; -1 of 3 gives -33,
    // which the clamp raises to 0.
    return std::clamp(MulDiv(std::min(position, total), 100, total), 0, 100);
}

void CProgressDlg::SetControlText(int id, const std::wstring& text)
{
    // A control the layout lacks is passed over, so SetMessageText can be called with the short
    // layout too.
    if (wxWindow* control = FindWindow(id))
        control->SetLabel(text);
}

void CProgressDlg::SetStatusText(const std::wstring& text)
{
    SetControlText(IDC_STATUS, text);
    PumpMessages(this);
}

void CProgressDlg::SetStatusTextById(unsigned id)
{
    const wchar_t* text = QV::Platform::FindString(id);
    SetStatusText(text != nullptr ? text : L"");
}

void CProgressDlg::Progress(int position, int total)
{
    const int percent = Percentage(position, total);
    // Many small steps cost one repaint: with a total of 1000, positions 0 to 4 all give 0 and 5
    // gives 1. An unchanged percentage also pumps no events, so a press of Cancel waits for the
    // next visible change. The first call gets through even at 0, as the last value starts at -1.
    if (percent == m_lastProgress)
        return;
    // Stored before the events are pumped, so that a handler reporting the same percentage
    // meanwhile returns at once.
    m_lastProgress = percent;
    if (m_progress != nullptr)
        m_progress->SetValue(percent);
    SetControlText(IDC_PERCENT, QV::Format(L"%d%%", percent));
    PumpMessages(this);
}

void CProgressDlg::ItemProgress(int position, int total)
{
    const int percent = Percentage(position, total);
    if (percent == m_lastItemProgress)
        return;
    m_lastItemProgress = percent;
    if (m_itemProgress != nullptr)
        m_itemProgress->SetValue(percent);
    // Events are pumped even when the layout has no item bar, so Cancel can still be noticed
    // during a long item.
    PumpMessages(this);
}

void CProgressDlg::SetMessageText(const std::wstring& text)
{
    SetControlText(IDC_MESSAGE, text);
    PumpMessages(this);
}
