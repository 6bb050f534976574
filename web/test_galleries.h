// The gallery test: the open folder written as a web gallery with every
// template set of the templates folder, each set twice (its files beside the
// pages, and in an auxiliary folder), into an output folder, with an index
// report there that links every gallery and names the run's date and the
// program's build. The dialog CTestDlg (web/wx/test_dlg.h) runs it and opens
// the report. UI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "web/template_sets.h"

class FolderState;
class ImageLoaderRegistry;

namespace QV {
class IStatus;
class ThumbnailCache;
} // namespace QV

class CTestGalleries {
public:
    // The report's name inside the output folder.
    static constexpr const wchar_t* kReportName = L"index.html";
    // Where the second gallery of each set goes.
    static constexpr const wchar_t* kAuxiliaryFolder = L"Auxiliary";

    // Over the open folder of the folder document, the formats and the
    // thumbnail cache (null: none), with the sets of `templatesFolder`. All
    // outlive the object.
    CTestGalleries(FolderState& folders, const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache,
                   std::wstring templatesFolder = QV::GetTemplatesFolder());

    // The folder the user typed, with a '/' added unless it ends in '/' or '\'.
    static std::wstring OutputFolderOf(const std::wstring& typed);
    // The folder "Tests" in the user's documents folder.
    static std::wstring DefaultOutputFolder();

    // Writes every gallery into `outputFolder` (with its trailing separator;
    // made when missing), reporting to the status, and answers the report's
    // text. A file of a gallery that cannot be written reports through the
    // status and the run goes on. A gallery's folder that cannot be made
    // ends the run after one error box, and a cancel of the status after the
    // gallery it came in: then there is no report. No gallery shows another:
    // the folders of the galleries are never walked. An empty or relative
    // folder is refused: nothing is written and there is no report.
    std::optional<std::wstring> Run(const std::wstring& outputFolder, QV::IStatus& status);

    // The report in UTF-8 at `path`, created or replaced; false when it
    // cannot be written.
    static bool WriteReport(const std::wstring& path, const std::wstring& text);

private:
    // One gallery of the set at `index` named `name` into `folder`; answers
    // the page's name as written.
    std::wstring WriteGallery(int index, const std::wstring& name, const std::wstring& folder, bool auxFolder,
                              const std::wstring& reportPath, QV::IStatus& status);

    FolderState& m_folders;
    const ImageLoaderRegistry& m_registry;
    QV::ThumbnailCache* m_cache;
    const std::wstring m_templatesFolder;
    // Where the run's files go: the folder itself, each set's gallery and
    // the auxiliary ones'.
    std::vector<std::wstring> m_galleryFolders;
};
