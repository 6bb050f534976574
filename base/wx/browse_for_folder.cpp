/*
 * Wraps a modal wxDirDialog in a callable and passes it to the overloads that take a picker.
 */
#include "base/wx/browse_for_folder.h"

#include <wx/dirdlg.h>

namespace QV {

FolderPicker DirDialogPicker(wxWindow* owner)
{
    // The owner is captured as a bare pointer, so a non-null window must outlive the picker.
    return [owner](const std::wstring& initialPath) -> std::optional<std::wstring> {
        wxDirDialog dialog(owner, L"Select Folder...", initialPath, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.GetPath().ToStdWstring();
    };
}

bool BrowseForFolder(wxWindow* owner, CShellItem& item) { return BrowseForFolder(item, DirDialogPicker(owner)); }

bool BrowseForFolderPath(wxWindow* owner, std::wstring& path) { return BrowseForFolderPath(path, DirDialogPicker(owner)); }

} // namespace QV
