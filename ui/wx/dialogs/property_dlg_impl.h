// The property choice of option pages: an ordered list of image properties
// (which texts go under a thumbnail, which columns the detail view shows,
// what annotates a web gallery or a printout) with "Add...", "Remove",
// "Move up" and "Move Down". The host page makes the controls with
// CreatePropertyControls, calls InitProperties when it fills its controls and
// StoreList when it applies; the target list changes only then.
#pragma once

#include <map>
#include <string>

#include "base/array_dword.h"
#include "base/image_meta_data_client.h"

#include <wx/string.h>

class wxListView;
class wxSizer;
class wxWindow;

namespace QV {

class CPropertyDlgImpl : public IImageMetaDataClient {
public:
    enum { IDC_LIST = 1111, IDC_ADD = 1035, IDC_REMOVE = 1151, IDC_MOVE_UP = 1119, IDC_MOVE_DOWN = 1118 };
    static constexpr int kPropertyImage = 68;

    // The target list is the settings' and outlives the page.
    explicit CPropertyDlgImpl(CArrayDWORD& target) : m_target(target) {}
    virtual ~CPropertyDlgImpl() = default;
    CPropertyDlgImpl(const CPropertyDlgImpl&) = delete;
    CPropertyDlgImpl& operator=(const CPropertyDlgImpl&) = delete;

    // The label, the list and the four buttons, children of `parent`.
    wxSizer* CreatePropertyControls(wxWindow* parent, const wxString& label);

    bool AddProperty(int id, const std::wstring& name) override;
    // The property names, then the list filled from the target list.
    void InitProperties();
    void FillList();
    // A row for the property at `index` (-1: at the end).
    void InsertItem(int index, int id);

    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    // The rows' property ids, in row order, become the target list.
    void StoreList();

    wxListView* GetList() const { return m_list; }
    // The ids of the rows, in order.
    CArrayDWORD GetRows() const;

protected:
    // A row was added, removed or moved (the page marks itself changed).
    virtual void OnPropertiesChanged() {}
    // Runs the add dialog over `parent` with the last chosen id; the chosen id
    // on OK. Tests replace it.
    virtual bool ChooseProperty(wxWindow* parent, int& id);

private:
    void Move(int step);

    CArrayDWORD& m_target;
    std::map<int, std::wstring> m_names;
    int m_lastAdded = 0;
    wxListView* m_list = nullptr;
};

} // namespace QV
