// "File Association": the image file types the program knows, each ticked when
// the desktop already opens it with the program; OK makes the program the
// desktop's default for every ticked type. Unticking never hands a type back:
// whatever opened it before still does. Run by the file-association command.
#pragma once

#include <memory>
#include <vector>

#include "base/wx/dialog.h"
#include "ui/dialogs/association_list.h"

class ImageLoaderRegistry;

class wxCommandEvent;
class wxListCtrl;

class CAssociationDlg : public QV::CDialog {
public:
    enum {
        IDD = 1227,
        IDOK = ::IDOK,
        IDCANCEL = ::IDCANCEL,
        IDC_LIST = 1112,
    };

    // Over the program's format registry and the desktop's defaults.
    explicit CAssociationDlg(const ImageLoaderRegistry& registry);
    // Over a registry and defaults of the caller's; both outlive the dialog.
    CAssociationDlg(const ImageLoaderRegistry& registry, QV::IFileTypeDefaults& defaults);
    ~CAssociationDlg() override;

    // IDOK or IDCANCEL.
    int DoModal(wxWindow* parent);

    void OnInitDialog();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxListCtrl* GetList() const { return m_listCtrl; }

private:
    void CreateControls();

    const ImageLoaderRegistry& m_registry;
    std::unique_ptr<QV::IFileTypeDefaults> m_ownDefaults;
    QV::IFileTypeDefaults& m_defaults;
    std::vector<QV::AssociationRow> m_rows;
    wxListCtrl* m_listCtrl = nullptr;
};
