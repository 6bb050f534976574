// "Edit description": the modal sheet in which the user reads and edits the
// descriptive metadata of the image open in a view. A preview on the left,
// five pages behind tabs on the right ("General" and "Details" editable,
// "IPTC", "XMP" and "EXIF" read-only lists), and the buttons "Save and
// &Previous", "Save and &Next", "OK" and "&Cancel". The decisions live in
// DescriptionSheetModel and browser/description_lists.h. The edit-description
// command of the browser and slide-show views runs it. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/wx/dialog.h"
#include <wx/panel.h>

#include "browser/description_sheet_model.h"
#include "imaging/image.h"

class ImageState;
class wxChoice;
class wxGenericStaticText;
class wxStaticText;
class wxTextCtrl;

namespace QV {
class CDialogTabCtrl;
class CPropertyListCtrl;
class CSpellEdit;
class PropertyListEvent;
} // namespace QV

// "General": headline, keywords, the spell-checked description and the resolution.
template <class TSheet>
class CDescriptionMainPage : public wxPanel {
public:
    enum {
        IDD = 180,
        IDC_HEADLINE = 1096,
        IDC_KEYWORDS = 1107,
        IDC_DESCRIPTION = 1048,
        IDC_X_RESOLUTION = 1323,
        IDC_Y_RESOLUTION = 1294,
        IDC_UNIT = 1322,
    };

    CDescriptionMainPage(TSheet* sheet, wxWindow* parent);
    ~CDescriptionMainPage() override;

    // The unit list, the spell checking, the first fill, the focus.
    void OnInitDialog();
    // From the sheet's model (which reads the current image).
    void Fill();
    // The edits' texts into the model.
    void Store();
    bool IsDirty() const { return m_sheet->GetModel().Main().Dirty; }

    wxTextCtrl* GetEdit(int id) const;
    wxChoice* GetUnitList() const { return m_unit; }

private:
    void OnChange(wxCommandEvent& event);
    void OnUnitChange(wxCommandEvent& event);
    void ShowTexts();

    TSheet* m_sheet;
    std::unique_ptr<QV::CSpellEdit> m_spellEdit;
    std::vector<std::pair<wxTextCtrl*, std::wstring DescriptionSheetModel::MainPage::*>> m_edits;
    wxChoice* m_unit = nullptr;
};

// "Details": sixteen further texts, with "<- Today" beside "Date Created:".
template <class TSheet>
class CDescriptionDetailsPage : public wxPanel {
public:
    enum { IDD = 2024, IDC_TODAY = 1215 };

    CDescriptionDetailsPage(TSheet* sheet, wxWindow* parent);

    void OnInitDialog() { Fill(); }
    void Fill();
    void Store();
    bool IsDirty() const { return m_sheet->GetModel().Details().Dirty; }
    // The edit of row `index` of kDescriptionDetailsFields.
    wxTextCtrl* GetEdit(std::size_t index) const { return m_edits[index]; }

private:
    void OnChange(wxCommandEvent& event);
    void OnToday(wxCommandEvent& event);

    TSheet* m_sheet;
    std::vector<wxTextCtrl*> m_edits;
};

// The common part of the three read-only pages: the heading "Readonly" over
// a categorized property list.
class CDescriptionListPage : public wxPanel {
public:
    enum { IDC_READONLY = 1095, IDC_LIST = 1112 };

    explicit CDescriptionListPage(wxWindow* parent);
    QV::CPropertyListCtrl* GetList() const { return m_list; }

protected:
    // The list's editor closed, its rows gone.
    void EmptyList();

    QV::CPropertyListCtrl* m_list = nullptr;
};

template <class TSheet>
class CDescriptionIptcPage : public CDescriptionListPage {
public:
    enum { IDD = 2025 };
    CDescriptionIptcPage(TSheet* sheet, wxWindow* parent) : CDescriptionListPage(parent), m_sheet(sheet) {}
    void OnInitDialog() { Fill(); }
    void Fill();

private:
    TSheet* m_sheet;
};

template <class TSheet>
class CDescriptionXmpPage : public CDescriptionListPage {
public:
    enum { IDD = 2022 };
    CDescriptionXmpPage(TSheet* sheet, wxWindow* parent) : CDescriptionListPage(parent), m_sheet(sheet) {}
    void OnInitDialog() { Fill(); }
    void Fill();

private:
    TSheet* m_sheet;
};

template <class TSheet>
class CDescriptionExifPage : public CDescriptionListPage {
public:
    enum { IDD = 2010, IDC_PROPERTY = 1139, IDC_PROPERTY_DESCRIPTION = 1138 };

    CDescriptionExifPage(TSheet* sheet, wxWindow* parent);
    void OnInitDialog() { Fill(); }
    void Fill();

    wxGenericStaticText* GetPropertyLabel() const { return m_property; }
    wxStaticText* GetDescriptionLabel() const { return m_description; }

private:
    // The list's selection change: the row's name, and its description when known.
    void OnListNotify(QV::PropertyListEvent& event);

    TSheet* m_sheet;
    // A property's title → its description.
    std::map<std::wstring, std::wstring> m_descriptions;
    wxGenericStaticText* m_property = nullptr;
    wxStaticText* m_description = nullptr;
};

class CDescriptionSheet : public QV::CDialog {
public:
    enum {
        IDD = 193,
        IDOK = ::IDOK,
        IDCANCEL = ::IDCANCEL,
        IDC_SAVE_NEXT = 3,
        IDC_SAVE_PREVIOUS = 4,
        IDC_TABS = 1090,
        IDC_PREVIEW = 1130,
    };

    // The state outlives the sheet; no window yet.
    explicit CDescriptionSheet(ImageState* state);
    ~CDescriptionSheet() override;

    // Runs modally over `parent` (the active window when null): IDOK or
    // IDCANCEL; -1 when the window cannot be made.
    int DoModal(wxWindow* parent);

    // The preview again, and every page that exists filled again.
    void Reload();

    DescriptionSheetModel& GetModel() { return m_model; }
    QV::CDialogTabCtrl* GetTabs() const { return m_tabs; }
    const QV::Image& GetPreview() const { return m_preview; }
    wxWindow* GetPreviewControl() const { return m_previewControl; }
    CDescriptionMainPage<CDescriptionSheet>* GetMainPage() const { return m_mainPage; }
    CDescriptionDetailsPage<CDescriptionSheet>* GetDetailsPage() const { return m_detailsPage; }
    CDescriptionIptcPage<CDescriptionSheet>* GetIptcPage() const { return m_iptcPage; }
    CDescriptionXmpPage<CDescriptionSheet>* GetXmpPage() const { return m_xmpPage; }
    CDescriptionExifPage<CDescriptionSheet>* GetExifPage() const { return m_exifPage; }

    void OnInitDialog();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSaveNext(wxCommandEvent& event);
    void OnSavePrevious(wxCommandEvent& event);
    void OnDrawItem(wxPaintEvent& event);

private:
    void BuildControls();
    // The pages' texts into the model, then its save; an error is shown and
    // answers false (the sheet stays open, the image as it was).
    bool Save();
    // Save, then the state's step; the focus and the mouse capture kept.
    void SaveAndStep(void (ImageState::*step)());

    ImageState* m_state;
    DescriptionSheetModel m_model;
    QV::Image m_preview;
    wxWindow* m_previewControl = nullptr;
    QV::CDialogTabCtrl* m_tabs = nullptr;
    CDescriptionMainPage<CDescriptionSheet>* m_mainPage = nullptr;
    CDescriptionDetailsPage<CDescriptionSheet>* m_detailsPage = nullptr;
    CDescriptionIptcPage<CDescriptionSheet>* m_iptcPage = nullptr;
    CDescriptionXmpPage<CDescriptionSheet>* m_xmpPage = nullptr;
    CDescriptionExifPage<CDescriptionSheet>* m_exifPage = nullptr;
};
