// The pages of "View Options" (view_options.h). Each fills its controls from
// the application's settings the first time it shows and stores them when
// the sheet ends with OK; the Cache page acts at once.
#pragma once

#include "base/application_settings.h"
#include "folder/thumbnail_cache.h"
#include "formats/image_loader_registry.h"
#include "ui/wx/dialogs/image_loader_dlg_impl.h"
#include "ui/wx/dialogs/options_sheet.h"
#include "ui/wx/dialogs/property_choice_page.h"

class wxCheckBox;
class wxCheckListBox;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

// The help of every view options page.
constexpr DWORD kViewOptionsHelpContext = 0x2000A;

// Width and height of thumbnails; a change asks first, since it empties the
// thumbnail cache.
class CViewOptionsThumbnails : public QV::COptionsPage {
public:
    enum { IDD = 1276, IDC_WIDTH = 1219, IDC_HEIGHT = 1097 };
    static constexpr UINT kConfirmId = 599;

    CViewOptionsThumbnails(ApplicationSettings& settings, QV::ThumbnailCache& cache);
    bool OnApply() override;

    wxComboBox* GetWidth() const { return m_width; }
    wxComboBox* GetHeight() const { return m_height; }

protected:
    void CreateControls() override;
    void OnInitDialog() override;

private:
    ApplicationSettings& m_settings;
    QV::ThumbnailCache& m_cache;
    wxComboBox* m_width = nullptr;
    wxComboBox* m_height = nullptr;
};

// The properties written under thumbnails (1269) or shown as detail-view
// columns (1272).
class CViewOptionsProperties : public QV::CPropertyChoicePage {
public:
    CViewOptionsProperties(int idd, QV::CArrayDWORD& target) : CPropertyChoicePage(idd, target, kViewOptionsHelpContext) {}
};

// Sixteen switches of the program's behaviour, checked rows in text order.
class CViewOptionsBehaviour : public QV::COptionsPage {
public:
    enum { IDD = 1270, IDC_LIST = 1111 };

    explicit CViewOptionsBehaviour(ApplicationSettings& settings);
    bool OnApply() override;

    wxCheckListBox* GetList() const { return m_list; }

protected:
    void CreateControls() override;
    void OnInitDialog() override;

private:
    ApplicationSettings& m_settings;
    wxCheckListBox* m_list = nullptr;
};

class CViewOptionsSlideShow : public QV::COptionsPage {
public:
    enum { IDD = 1274, IDC_REPEAT = 1153, IDC_SHUFFLE = 1201, IDC_SUBFOLDERS = 1143, IDC_TOOLBAR = 1194, IDC_DELAY = 1065 };

    explicit CViewOptionsSlideShow(ApplicationSettings& settings);
    bool OnApply() override;

protected:
    void CreateControls() override;
    void OnInitDialog() override;

private:
    ApplicationSettings& m_settings;
    wxComboBox* m_delay = nullptr;
};

// The format captured or scanned images are saved in (section "Capture").
class CViewOptionsCapture : public QV::COptionsPage, public QV::CImageLoaderDlgImpl<CViewOptionsCapture> {
public:
    enum { IDD = 1271 };

    explicit CViewOptionsCapture(const ImageLoaderRegistry& registry);
    bool OnApply() override { return SaveLoaderChoice(); }

protected:
    void CreateControls() override;
    void OnInitDialog() override { InitLoaderChoice(); }
    void OnLoaderChoiceChanged() override { SetModified(); }
};

// The thumbnail cache's file and size, emptied or compacted at once.
class CViewOptionsCache : public QV::COptionsPage {
public:
    enum { IDD = 2008, IDC_CLEAR = 1080, IDC_PATH = 1081, IDC_COMPACT = 1082, IDC_STATUS = 1134 };

    explicit CViewOptionsCache(QV::ThumbnailCache& cache);
    bool OnApply() override { return true; }

    void OnClear();
    void OnCompact();
    wxString GetStatusText() const;
    wxString GetPathText() const;

protected:
    void CreateControls() override;
    void OnInitDialog() override { UpdateStatus(); }

private:
    void UpdateStatus();

    QV::ThumbnailCache& m_cache;
    wxTextCtrl* m_path = nullptr;
    wxStaticText* m_status = nullptr;
};
