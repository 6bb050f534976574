// "Add Property": one of the image properties chosen from a list sorted by
// name without regard to case (each with the command picture 68). The
// property choice pages run it to add a row. OK and Cancel both take the
// selected property's id; the caller uses it only after OK. With nothing
// selected, OK answers as Cancel does.
#pragma once

#include "base/wx/dialog.h"
#include "base/image_meta_data_client.h"
#include "platform/win_types.h"

class wxBitmapComboBox;
class wxCommandEvent;

namespace QV {

class CPropertyAddDlgBase : public QV::CDialog, public IImageMetaDataClient {
public:
    enum { IDOK = ::IDOK, IDCANCEL = ::IDCANCEL, IDC_PROPERTY = 1137 };
    static constexpr int kPropertyImage = 68;

    // `id` is preselected; after the dialog it is the chosen one.
    explicit CPropertyAddDlgBase(int id) : m_id(id) {}

    // IDOK or IDCANCEL.
    int DoModal(wxWindow* parent);
    int GetPropertyId() const { return m_id; }

    void OnInitDialog();
    // Inserts the property before the first entry whose name is greater
    // without regard to case; true.
    bool AddPropertyItem(int id, const std::wstring& name);
    bool AddProperty(int id, const std::wstring& name) override { return AddPropertyItem(id, name); }

    wxBitmapComboBox* GetCombo() const { return m_combo; }

private:
    void CreateControls();
    void OnClose(wxCommandEvent& event);

    int m_id;
    wxBitmapComboBox* m_combo = nullptr;
};

// The dialog of resource id IDD (1257 is the only one).
template <int IDD>
class CPropertyAddDlg : public CPropertyAddDlgBase {
public:
    using CPropertyAddDlgBase::CPropertyAddDlgBase;
};

} // namespace QV
