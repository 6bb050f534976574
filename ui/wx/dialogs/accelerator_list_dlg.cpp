/*
 * Shows the shortcuts as rows and lets the user add, edit and remove them. OnInitDialog copies
 * m_table into m_accelerators, the handlers change that copy and the visible rows side by side,
 * and only OnOK writes the copy back to m_table. Rows and copy are matched by key combination,
 * stored as each row's item data, never by row number. The caller must fill m_table and m_commands
 * before DoModal.
 */
#include "ui/wx/dialogs/accelerator_list_dlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "base/wx/command_image_list.h"
#include "base/wx/dialog_buttons.h"
#include "platform/string_table.h"
#include "ui/wx/dialogs/accelerator_edit_dlg.h"

namespace {

constexpr unsigned kCommandColumnText = 300;
constexpr unsigned kHotKeyColumnText = 340;
constexpr int kColumnWidth = 120;

} // namespace

int CAcceleratorListDlg::DoModal(wxWindow* parent)
{
    // Without a window there is nothing to run: the caller gets the same answer as for Cancel, and
    // m_table is untouched.
    if (!Create(parent, wxID_ANY, "List Keyboard Accelerators"))
        return IDCANCEL;
    CreateControls();
    OnInitDialog();
    return ShowModal();
}

void CAcceleratorListDlg::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_listCtrl = new wxListCtrl(this, IDC_LIST, wxDefaultPosition, wxSize(2 * kColumnWidth + 70, 300),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    sizer->Add(m_listCtrl, 1, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    const QV::ButtonRow column{.extra = {{IDC_ADD, L"Add..."}, {IDC_REMOVE, L"Remove"}, {IDC_EDIT, L"Edit..."}},
                               .orientation = wxVERTICAL};
    sizer->Add(QV::MakeButtonRow(*this, column), 0, wxTOP | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, &CAcceleratorListDlg::OnAdd, this, IDC_ADD);
    Bind(wxEVT_BUTTON, &CAcceleratorListDlg::OnEdit, this, IDC_EDIT);
    Bind(wxEVT_BUTTON, &CAcceleratorListDlg::OnRemove, this, IDC_REMOVE);
    Bind(wxEVT_BUTTON, &CAcceleratorListDlg::OnOK, this, IDOK);
    Bind(wxEVT_BUTTON, &CAcceleratorListDlg::OnCancel, this, IDCANCEL);
}

void CAcceleratorListDlg::OnInitDialog()
{
    CentreOnParent();
    // The working copy is made when the dialog opens, so a table set after that would not be seen,
    // and OnOK would overwrite it.
    m_accelerators = QV::AcceleratorList(m_table);
    // Shared: the list must not delete it.
    if (wxImageList* images = QV::GetCommandImageList())
        m_listCtrl->SetImageList(images, wxIMAGE_LIST_SMALL);
    m_listCtrl->AppendColumn(QV::Platform::LoadString(kCommandColumnText), wxLIST_FORMAT_LEFT, kColumnWidth);
    // The key column takes the rest of the row: the desktop's font is wider
    // than the one the widths were chosen for, and "Alt+Ctrl+Shift+Page Down"
    // must not be cut.
    m_listCtrl->AppendColumn(QV::Platform::LoadString(kHotKeyColumnText), wxLIST_FORMAT_LEFT,
                             std::max(kColumnWidth, m_listCtrl->GetClientSize().GetWidth() - kColumnWidth));
    for (const QV::ACCEL& accel : m_accelerators.GetEntries())
        AddRow(accel);
}

// Inserts one row at its sorted place. The texts are read back from the control on each call, so
// the position is right also after earlier rows were inserted or deleted. Filling the list with
// 100 shortcuts reads 0 + 1 + ... + 99 = 4950 texts.
long CAcceleratorListDlg::AddRow(const QV::ACCEL& accel)
{
    const QV::AcceleratorRow row = QV::MakeAcceleratorRow(accel, m_commands);
    // The list keeps its rows in the order of their texts, as a sorted list view does.
    std::vector<std::wstring> texts;
    for (long i = 0; i < m_listCtrl->GetItemCount(); ++i)
        texts.push_back(m_listCtrl->GetItemText(i).ToStdWstring());
    const long position = static_cast<long>(QV::SortedRowPosition(texts, row.command));
    const long index = m_listCtrl->InsertItem(position, row.command, row.image);
    // The combination travels with the row when later insertions shift it. GetSelectedAccelerator
    // and RemoveRows both depend on it.
    m_listCtrl->SetItemData(index, static_cast<wxUIntPtr>(row.combination));
    m_listCtrl->SetItem(index, 1, row.keys);
    return index;
}

DWORD CAcceleratorListDlg::GetSelectedAccelerator() const
{
    const long selected = m_listCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return selected < 0 ? 0 : static_cast<DWORD>(m_listCtrl->GetItemData(selected));
}

// Each search starts again from the top, because a deletion moves the rows below it up by one. The
// loop ends when FindItem returns -1; a combination with no row deletes nothing.
void CAcceleratorListDlg::RemoveRows(DWORD combination)
{
    // Every row of the combination: the working copy loses all its shortcuts.
    for (long row = m_listCtrl->FindItem(-1, static_cast<wxUIntPtr>(combination)); row >= 0;
         row = m_listCtrl->FindItem(-1, static_cast<wxUIntPtr>(combination)))
        m_listCtrl->DeleteItem(row);
}

void CAcceleratorListDlg::SelectRow(long row)
{
    m_listCtrl->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_listCtrl->EnsureVisible(row);
}

void CAcceleratorListDlg::OnRemove(wxCommandEvent&)
{
    // Read before the rows go, since the selection disappears with the deleted row. 0 means that
    // no row is selected, and the click does nothing.
    const DWORD combination = GetSelectedAccelerator();
    if (combination == 0)
        return;
    RemoveRows(combination);
    m_accelerators.Remove(combination);
}

// The edit dialog works on its own copies of the fields, so neither the rows nor m_accelerators
// change in here; the caller applies the result.
std::optional<QV::ACCEL> CAcceleratorListDlg::RunEditDialog(const QV::ACCEL& accel)
{
    CAcceleratorEditDlg edit;
    edit.m_commands = QV::CommandListOf(m_commands);
    edit.m_fVirt = accel.fVirt;
    edit.m_key = accel.key;
    edit.m_cmd = accel.cmd;
    // OK with no key counts as no answer, so a shortcut without a key never reaches the working
    // copy from here.
    if (edit.DoModal(this) != CAcceleratorEditDlg::IDOK || edit.m_key == 0)
        return std::nullopt;
    return QV::ACCEL{edit.m_fVirt, edit.m_key, edit.m_cmd};
}

void CAcceleratorListDlg::OnEdit(wxCommandEvent&)
{
    const DWORD combination = GetSelectedAccelerator();
    if (combination == 0)
        return;
    const std::optional<QV::ACCEL> edited = RunEditDialog(m_accelerators.Find(combination));
    if (!edited)
        return;
    // The old rows must go before the new one is added: when only the command was changed, the
    // combination stays the same, and removing afterwards would delete the new row too.
    RemoveRows(combination);
    m_accelerators.Replace(combination, *edited);
    SelectRow(AddRow(*edited));
}

void CAcceleratorListDlg::OnAdd(wxCommandEvent&)
{
    // Starts from a zeroed shortcut, with no key and command 0. If the user enters no key,
    // RunEditDialog returns nothing and no row is added.
    const std::optional<QV::ACCEL> added = RunEditDialog(QV::ACCEL{});
    if (!added)
        return;
    m_accelerators.Add(*added);
    SelectRow(AddRow(*added));
}

void CAcceleratorListDlg::OnOK(wxCommandEvent&)
{
    // The one place that changes m_table; every other way out leaves the caller's table alone.
    m_table = m_accelerators.ToTable();
    EndModal(IDOK);
}

void CAcceleratorListDlg::OnCancel(wxCommandEvent&) { EndModal(IDCANCEL); }
