#include "browser/new_folder.h"

#include <cerrno>

#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/text_format.h"
#include "platform/file_handle.h"
#include "platform/string_table.h"

namespace QV {
namespace {

constexpr unsigned kDestinationFolderError = 124;  // "The destination folder '%s' cannot be opened or created."
constexpr unsigned kNewFolderNumbered = 328;       // "New Folder %d"
constexpr unsigned kNewFolder = 329;               // "New Folder"
constexpr int kLastNewFolderNumber = 99;

} // namespace

bool CreateNewFolder(const std::wstring& parent, std::wstring& name)
{
    std::wstring candidate = Platform::LoadString(kNewFolder);
    std::wstring path = parent.empty() ? candidate : CombinePath(parent, candidate);
    bool made = !parent.empty() && Platform::CreateDirectory(path);
    for (int number = 1; !made && !parent.empty() && number <= kLastNewFolderNumber; ++number) {
        candidate = FormatResourceString(kNewFolderNumbered, number);
        path = CombinePath(parent, candidate);
        made = Platform::CreateDirectory(path);
    }
    if (!made) {
        // A location that is no folder on disk (the desktop's places) has no path to make it in.
        const int error = parent.empty() ? ENOTDIR : Platform::GetLastError();
        CMessageBox().ShowFileError(kDestinationFolderError, path, error, MB_OK | MB_ICONHAND);
        return false;
    }
    name = candidate;
    return true;
}

} // namespace QV
