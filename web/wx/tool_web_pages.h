// The web gallery writer's own pages between Files Input and About to
// Process: "Thumbnail Size" (the thumbnails' box and the format they are
// written in, with its options) and "File Output" (the output folder, the
// entry page's name, the home link and the "Advanced Web Options" dialog).
// Each stores into the tool when it is left, with Back as with Next; the
// output page composes the About to Process summary. And the tool's launch.
#pragma once

#include <vector>

#include "base/browse_for_folder.h"
#include "base/wx/dialog.h"
#include "tools/wx/tool_property_page.h"
#include "ui/dialogs/sort_choice.h"
#include "web/tool_web.h"

class wxBitmapComboBox;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxTextCtrl;
class wxWindow;
class FolderState;

namespace QV {
class ThumbnailCache;
}

class CToolWebThumbnails : public QV::CToolPropertyPage<CToolWebThumbnails> {
public:
    enum { IDD = 1284, IDC_WIDTH = 1219, IDC_HEIGHT = 1097, IDC_FORMAT = 1055, IDC_FORMAT_OPTIONS = 1164 };

    CToolWebThumbnails(wxWizard* sheet, CToolWeb& tool, const QV::ToolSheetInfo& info);

    // The format chosen in the list becomes the tool's (its loader made when
    // none is held); "Thumbnail Format Options..." commits first.
    void Commit();
    void OnFormatOptions();

protected:
    void OnInitDialog() override;
    // A width or height out of bounds keeps the page, with a box that says so.
    bool OnWizardNext() override;
    bool OnKillActive() override;

private:
    // The options button follows the format selected.
    void UpdateOptionsButton();

    CToolWeb& m_tool;
    std::vector<QV::IImageLoaderFactory*> m_formats;
    wxComboBox* m_width;
    wxComboBox* m_height;
    wxBitmapComboBox* m_format;
    wxButton* m_options;
};

class CToolWebOutput : public QV::CToolPropertyPage<CToolWebOutput> {
public:
    enum {
        IDD = 1279,
        IDC_FOLDER = 1078,
        IDC_SELECT = 1045,
        IDC_OUTPUT_FILE = 1075,
        IDC_HOME = 1098,
        IDC_ADVANCED = 1036
    };

    CToolWebOutput(wxWizard* sheet, CToolWeb& tool, const QV::ToolSheetInfo& info);

    // A command of the "Select" menu (CFilesOutput's).
    void OnSelectCommand(int command);
    // The picker "Browse..." shows (a folder dialog unless a test sets one).
    void SetFolderPicker(QV::FolderPicker picker) { m_picker = std::move(picker); }
    // "Advanced Options...": the advanced dialog over the tool.
    void OnAdvanced();

protected:
    void OnInitDialog() override;
    // An empty or relative output folder keeps the page, after a box saying so.
    bool OnWizardNext() override;
    bool OnKillActive() override;

private:
    CToolWeb& m_tool;
    wxTextCtrl* m_folder;
    wxButton* m_select;
    wxTextCtrl* m_outputFile;
    wxTextCtrl* m_home;
    QV::FolderPicker m_picker;
};

// "Advanced Web Options": the pages' extension, the name options, the
// gallery's features and its order. OK stores them into the tool.
class CToolWebOutputAdv : public QV::CDialog {
public:
    enum {
        IDD = 313,
        IDC_FILE_EXT = 1074,
        IDC_AUX_FOLDER = 1212,
        IDC_LOWER_CASE = 1050,
        IDC_REMOVE_ILLEGAL = 1152,
        IDC_DISABLE_RIGHT_CLICK = 1153,
        IDC_AUTO_RUN = 1154,
        IDC_SHARPEN = 1155,
        IDC_SORT_BY = 1205,
        IDC_ASCENDING = 1039
    };
    static constexpr DWORD kHelpContextId = 131095;

    explicit CToolWebOutputAdv(CToolWeb& tool) : m_tool(tool) {}

    // Over the active window when `parent` is null; IDOK or IDCANCEL.
    int DoModal(wxWindow* parent);

private:
    void OnOK();
    wxCheckBox* AddCheck(wxWindow* parent, wxSizer* sizer, int id, const wxString& text, bool value);

    CToolWeb& m_tool;
    std::vector<QV::SortChoiceEntry> m_entries;
    wxTextCtrl* m_fileExt = nullptr;
    wxCheckBox* m_auxFolder = nullptr;
    wxCheckBox* m_lowerCase = nullptr;
    wxCheckBox* m_removeIllegal = nullptr;
    wxCheckBox* m_disableRightClick = nullptr;
    wxCheckBox* m_autoRun = nullptr;
    wxCheckBox* m_sharpen = nullptr;
    wxChoice* m_sortBy = nullptr;
    wxCheckBox* m_ascending = nullptr;
};

// Runs the gallery writer's wizard over `parent` with its settings; the
// sheet's answer. A finished wizard opens the gallery when asked to.
int DoModalWeb(CToolWeb& tool, wxWindow* parent);
// The gallery writer over the open folder with the gallery settings, run
// over `parent`: what the web view's "Generate HTML" does.
void RunWebGalleryWizard(wxWindow* parent, FolderState& folderState, const ImageLoaderRegistry& registry,
                         QV::ThumbnailCache* cache, const CWebSettings& settings);
