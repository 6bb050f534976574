// "Test HTML galleries": the gallery test (web/test_galleries.h) as the user
// starts it: an output folder (the documents folder's "Tests" to begin with,
// "..." offers the open folder or a folder picker) and "Run Test", which
// writes a gallery per template set and the report "index.html" there, then
// opens the report. A report that cannot be written is named in an error box
// and not opened. Run modally by the self-test command. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "base/browse_for_folder.h"
#include "base/wx/dialog.h"

class FolderState;
class ImageLoaderRegistry;
class wxButton;
class wxTextCtrl;

namespace QV {
class ThumbnailCache;
}

class CTestDlg : public QV::CDialog {
public:
    enum { IDD = 184, IDOK = ::IDOK, IDCANCEL = ::IDCANCEL, IDC_FOLDER = 1078, IDC_SELECT = 1045 };
    // The progress dialog's layout and title.
    static constexpr int kProgressTemplateId = 192;
    static constexpr unsigned kProgressTitleId = 584;

    // Over the open folder of the folder document, the formats and the
    // thumbnail cache (null: none); all outlive the dialog.
    CTestDlg(FolderState& folders, const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache);

    // Shows the dialog modally over `parent` (null: the active window) until
    // "Close"; answers IDCANCEL.
    int DoModal(wxWindow* parent);

    // The folder "Browse..." asks with (tests); a folder dialog when not set.
    void SetFolderPicker(QV::FolderPicker picker) { m_picker = std::move(picker); }
    // What opens the written report (tests); the desktop's program for it
    // when not set.
    void SetReportOpener(std::function<bool(const std::wstring&)> open) { m_openReport = std::move(open); }
    // The templates folder the galleries are made from (tests).
    void SetTemplatesFolder(std::wstring folder) { m_templatesFolder = std::move(folder); }
    // The report of the last run (empty before one).
    const std::wstring& GetReportPath() const { return m_reportPath; }

    // "Run Test": the galleries and the report into the edit's folder.
    void OnRunTest();
    // A command of the "..." menu.
    void OnSelectCommand(int command);

private:
    void OnSelect();

    FolderState& m_folders;
    const ImageLoaderRegistry& m_registry;
    QV::ThumbnailCache* m_cache;
    std::wstring m_templatesFolder;
    QV::FolderPicker m_picker;
    std::function<bool(const std::wstring&)> m_openReport;
    std::wstring m_reportPath;
    wxTextCtrl* m_folder = nullptr;
    wxButton* m_select = nullptr;
};
