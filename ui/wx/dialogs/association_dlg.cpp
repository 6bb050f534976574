/*
 * Lists the known image file types with a check box each and passes the ticked state on to the
 * desktop's file type defaults. OnInitDialog fills m_rows and shows its entries in the same order;
 * OnOK reads the check boxes back into m_rows by that order and hands the whole list to
 * WriteAssociations. Cancel writes nothing.
 */
#include "ui/wx/dialogs/association_dlg.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/string_table.h"
#include "base/wx/dialog_buttons.h"

namespace {

constexpr unsigned kExtensionColumnText = 489;
constexpr unsigned kFileTypeColumnText = 232;
constexpr int kExtensionColumnWidth = 120;
constexpr int kFileTypeColumnWidth = 500;

} // namespace

// Makes its own desktop defaults and refers to them through m_defaults. This needs m_ownDefaults
// declared before m_defaults in the class, because members are initialised in the order of
// declaration and the reference is bound to what the pointer holds.
CAssociationDlg::CAssociationDlg(const ImageLoaderRegistry& registry)
    : m_registry(registry), m_ownDefaults(std::make_unique<QV::DesktopFileTypeDefaults>()),
      m_defaults(*m_ownDefaults)
{
}

// m_ownDefaults stays null here, so the caller's defaults are used but never deleted by the
// dialog.
CAssociationDlg::CAssociationDlg(const ImageLoaderRegistry& registry, QV::IFileTypeDefaults& defaults)
    : m_registry(registry), m_defaults(defaults)
{
}

CAssociationDlg::~CAssociationDlg() = default;

int CAssociationDlg::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "File Association", wxDefaultPosition, wxDefaultSize,
                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
        return IDCANCEL;
    CreateControls();
    OnInitDialog();
    return ShowModal();
}

void CAssociationDlg::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Tick the file type you wish to be associated with Quorvandale.\n\nA file's "
                                "association decides what application will open a file."),
               0, wxALL, 10);
    // The list starts 120 + 340 = 460 wide, while its columns take 120 + 500 = 620; the rest is
    // reached by scrolling or by widening the dialog, whose extra room goes to the list.
    m_listCtrl = new wxListCtrl(this, IDC_LIST, wxDefaultPosition, wxSize(kExtensionColumnWidth + 340, 300),
                                wxLC_REPORT | wxLC_SINGLE_SEL);
    sizer->Add(m_listCtrl, 1, wxEXPAND | wxLEFT | wxRIGHT, Gap(QV::Spacing::Margin));
    sizer->Add(QV::MakeOkCancelRow(*this), 0, wxALIGN_RIGHT | wxALL, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, &CAssociationDlg::OnOK, this, IDOK);
    Bind(wxEVT_BUTTON, &CAssociationDlg::OnCancel, this, IDCANCEL);
}

void CAssociationDlg::OnInitDialog()
{
    CentreOnParent();
    // Has to come before the rows: CheckItem below and IsItemChecked in OnOK work only with check
    // boxes enabled.
    m_listCtrl->EnableCheckBoxes();
    m_listCtrl->DeleteAllItems();
    m_listCtrl->AppendColumn(QV::Platform::LoadString(kExtensionColumnText), wxLIST_FORMAT_LEFT,
                             kExtensionColumnWidth);
    m_listCtrl->AppendColumn(QV::Platform::LoadString(kFileTypeColumnText), wxLIST_FORMAT_LEFT,
                             kFileTypeColumnWidth);
    // Kept for the life of the dialog, since OnOK needs the same rows again.
    m_rows = QV::ListAssociations(m_registry, m_defaults);
    for (const QV::AssociationRow& row : m_rows) {
        // Appending at the end keeps list row i equal to m_rows[i]. Sorting the control or
        // skipping a row would make OnOK put ticks on the wrong types.
        const long index = m_listCtrl->InsertItem(m_listCtrl->GetItemCount(), row.extension);
        m_listCtrl->SetItem(index, 1, row.title);
        m_listCtrl->CheckItem(index, row.ticked);
    }
}

void CAssociationDlg::OnOK(wxCommandEvent&)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].ticked = m_listCtrl->IsItemChecked(static_cast<long>(i));
    // A type that cannot be written is reported on the trace and skipped; the
    // others are written all the same.
    QV::WriteAssociations(m_rows, m_defaults);
    EndModal(IDOK);
}

void CAssociationDlg::OnCancel(wxCommandEvent&) { EndModal(IDCANCEL); }
