/*
 * Collects the criteria of an image search, remembers them and starts the search. Run shows the
 * dialog; DoModal builds the controls and fills them from SearchDlgSettings, and OnEnd has
 * ReadControls store them again and turn them into m_criteria. The button pressed decides m_mode,
 * which Run passes with the criteria to FolderState::Search. The advanced dialog only rewrites the
 * text box, so its result is stored with the rest when this dialog ends.
 */
#include "ui/wx/dialogs/search_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/process_globals.h"
#include "base/wx/dialog_buttons.h"
#include "folder/folder_state.h"
#include "platform/string_table.h"
#include "ui/dialogs/dialog_item_int.h"
#include "ui/dialogs/search_dlg_settings.h"
#include "ui/wx/dialogs/search_advanced_dlg.h"

void FillMonthYearCombos(wxItemContainer* months, wxItemContainer* years)
{
    for (const auto& name : QV::MonthNames())
        months->Append(name);
    // The year travels as the entry's untyped client data: the number itself is stored in the
    // pointer, by way of intptr_t to match its width. It points to nothing and must not be
    // dereferenced or freed.
    for (int year : QV::YearsBefore(QV::CurrentUtcYear()))
        years->Append(std::to_wstring(year), reinterpret_cast<void*>(static_cast<intptr_t>(year)));
}

int CSearchDlg::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "Search for images"))
        return IDCANCEL;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* textGroup = new wxStaticBoxSizer(wxHORIZONTAL, this, "Containing text of keyword");
    m_text = new wxTextCtrl(textGroup->GetStaticBox(), IDC_TEXT, wxEmptyString, wxDefaultPosition, wxSize(280, -1));
    textGroup->Add(m_text, 1, wxEXPAND | wxALL, Gap(QV::Spacing::Related));
    textGroup->Add(new wxButton(textGroup->GetStaticBox(), IDC_ADVANCED, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                   wxALL, 4);
    sizer->Add(textGroup, 0, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));

    // Three columns, filled from left to right. The empty spacers complete the rows that have
    // fewer controls; without them the next check box would move up into the gap.
    auto* grid = new wxFlexGridSizer(3, Gap(QV::Spacing::Related), Gap(QV::Spacing::Related));
    m_onlyImages = new wxCheckBox(this, IDC_ONLY_IMAGES, "Only show images");
    grid->Add(m_onlyImages);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    m_size = new wxCheckBox(this, IDC_SIZE, "Size");
    m_sizeOption = new wxChoice(this, IDC_SIZE_OPTION);
    // The position of these two entries, 0 or 1, is what the settings keep as SizeOption, so their
    // order must not change.
    m_sizeOption->Append(QV::Platform::LoadString(114));
    m_sizeOption->Append(QV::Platform::LoadString(115));
    auto* kb = new wxBoxSizer(wxHORIZONTAL);
    m_sizeKB = new wxTextCtrl(this, IDC_SIZE_KB, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
    kb->Add(m_sizeKB);
    kb->Add(new wxStaticText(this, wxID_ANY, "KB"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, Gap(QV::Spacing::Related));
    grid->Add(m_size, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_sizeOption);
    grid->Add(kb);
    m_dateModified = new wxCheckBox(this, IDC_DATE_MODIFIED, "Modified in the last");
    auto* days = new wxBoxSizer(wxHORIZONTAL);
    m_days = new wxTextCtrl(this, IDC_DAYS, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
    days->Add(m_days);
    days->Add(new wxStaticText(this, wxID_ANY, "Days"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, Gap(QV::Spacing::Related));
    grid->Add(m_dateModified, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(days);
    grid->AddSpacer(0);
    m_dateTaken = new wxCheckBox(this, IDC_DATE_TAKEN, "Taken in");
    m_month = new wxChoice(this, IDC_MONTH);
    m_year = new wxChoice(this, IDC_YEAR);
    grid->Add(m_dateTaken, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_month);
    grid->Add(m_year);
    sizer->Add(grid, 0, wxLEFT | wxRIGHT, Gap(QV::Spacing::Margin));

    const QV::ButtonRow buttons{.closing = {{IDC_SEARCH_MY_PICTURES, L"Search My Pictures"},
                                            {IDC_SEARCH_CURRENT, L"Search Current Folder"},
                                            QV::kCancelButton,
                                            QV::kHelpButton},
                                .defaultId = IDC_SEARCH_MY_PICTURES};
    sizer->Add(QV::MakeButtonRow(*this, buttons), 0, wxALIGN_RIGHT | wxALL, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);

    QV::SearchDlgSettings settings;
    settings.Load();
    // An empty choice is kept as -1 cast to unsigned, 4294967295. That fails the test against 2
    // and comes back as no selection; the month and year below work the same way.
    m_sizeOption->SetSelection(settings.SizeOption < 2 ? static_cast<int>(settings.SizeOption) : wxNOT_FOUND);
    // The lists must be filled before the two selections below, which are checked against the
    // number of entries.
    FillMonthYearCombos(m_month, m_year);
    m_month->SetSelection(settings.Month < m_month->GetCount() ? static_cast<int>(settings.Month) : wxNOT_FOUND);
    m_year->SetSelection(settings.Year < m_year->GetCount() ? static_cast<int>(settings.Year) : wxNOT_FOUND);
    m_onlyImages->SetValue(settings.OnlyShowImages);
    m_size->SetValue(settings.Size);
    m_dateModified->SetValue(settings.DateModified);
    m_dateTaken->SetValue(settings.DateTaken);
    m_text->ChangeValue(settings.Text);
    // The signed cast shows a negative number as it was typed: 4294967291 appears as -5.
    m_sizeKB->ChangeValue(std::to_wstring(static_cast<int32_t>(settings.SizeKB)));
    m_days->ChangeValue(std::to_wstring(static_cast<int32_t>(settings.NumberOfDays)));

    // Cancel shares the handler of the two search buttons, because it too must store the settings.
    for (int id : {int(IDCANCEL), int(IDC_SEARCH_MY_PICTURES), int(IDC_SEARCH_CURRENT)})
        Bind(wxEVT_BUTTON, &CSearchDlg::OnEnd, this, id);
    Bind(wxEVT_BUTTON, &CSearchDlg::OnAdvanced, this, IDC_ADVANCED);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { g_Application.ShowHelp(kHelpContext); }, IDC_HELP);
    CentreOnParent();
    return ShowModal();
}

// Does more than read: the settings are written to their store on the way to the criteria.
QV::SearchCriteria CSearchDlg::ReadControls()
{
    QV::SearchDlgSettings settings;
    settings.Text = m_text->GetValue().ToStdWstring();
    settings.OnlyShowImages = m_onlyImages->GetValue();
    settings.Size = m_size->GetValue();
    settings.DateModified = m_dateModified->GetValue();
    settings.DateTaken = m_dateTaken->GetValue();
    settings.SizeOption = static_cast<uint32_t>(m_sizeOption->GetSelection());
    settings.SizeKB = static_cast<uint32_t>(QV::DialogItemInt(m_sizeKB->GetValue().ToStdWstring()));
    settings.NumberOfDays = static_cast<uint32_t>(QV::DialogItemInt(m_days->GetValue().ToStdWstring()));
    settings.Month = static_cast<uint32_t>(m_month->GetSelection());
    // The place in the list is remembered, not the year, so the same setting means another year
    // once the list has moved on.
    settings.Year = static_cast<uint32_t>(m_year->GetSelection());
    settings.Store();
    // The settings hold the year as a list position, so the criteria's Year is replaced below with
    // the number shown: with "2020" chosen as the third entry, the settings keep 2 and the
    // criteria get 2020.
    QV::SearchCriteria criteria = settings.ToCriteria({});
    // The year the box shows (0 when none is chosen).
    criteria.Year = static_cast<uint32_t>(QV::DialogItemInt(m_year->GetStringSelection().ToStdWstring()));
    return criteria;
}

void CSearchDlg::OnEnd(wxCommandEvent& event)
{
    // Both search buttons end the dialog as IDOK, so callers tell them apart by m_mode; Cancel
    // leaves the mode alone.
    int result = IDCANCEL;
    if (event.GetId() == IDC_SEARCH_MY_PICTURES) {
        m_mode = FolderState::SearchMyPictures;
        result = IDOK;
    } else if (event.GetId() == IDC_SEARCH_CURRENT) {
        m_mode = FolderState::SearchOpenFolder;
        result = IDOK;
    }
    m_criteria = ReadControls();
    EndModal(result);
}

void CSearchDlg::OnAdvanced(wxCommandEvent&)
{
    // Starts from the text as it stands in the box, stored or not. Cancel in the advanced dialog
    // leaves that text untouched.
    CSearchAdvancedDlg advanced(m_text->GetValue().ToStdWstring());
    if (advanced.DoModal(this) == CSearchAdvancedDlg::IDOK)
        m_text->ChangeValue(advanced.GetQuery());
}

bool CSearchDlg::Run(wxWindow* parent, FolderState& folders)
{
    CSearchDlg dialog;
    if (dialog.DoModal(parent) != IDOK)
        return false;
    // Starts only after the modal loop has ended, with the mode and criteria that OnEnd left
    // behind.
    folders.Search(dialog.GetMode(), dialog.GetSearch());
    return true;
}
