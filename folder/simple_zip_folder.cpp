// The folder model's part of the zip writer: adding a folder item's file and a
// folder's tree. It lives here because the base library cannot depend on the folder model.
#include "base/simple_zip.h"

#include <algorithm>
#include <filesystem>

#include "folder/folder.h"
#include "folder/folder_stream.h"
#include "platform/string_table.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr unsigned kZippedId = 140;

class ScopedPush {
public:
    ScopedPush(std::vector<std::wstring>& stack, const std::wstring& entry) : m_stack(stack) { m_stack.push_back(entry); }
    ~ScopedPush() { m_stack.pop_back(); }
    ScopedPush(const ScopedPush&) = delete;
    ScopedPush& operator=(const ScopedPush&) = delete;

private:
    std::vector<std::wstring>& m_stack;
};

// The path with every link resolved; the path itself when it cannot be resolved.
std::wstring RealPath(const std::wstring& path)
{
    std::error_code error;
    const auto real = std::filesystem::weakly_canonical(Platform::WideToFileName(path), error);
    return error ? path : Platform::FileNameToWide(real.string());
}

} // namespace

bool CSimpleZip::AddFolderItem(const FolderItem& item, IStatus& status)
{
    FolderStreamIn stream(item);
    if (!AddStream(item.GetFileName(), item.m_lastWriteTime, stream))
        return false;
    status.SetItemText(Platform::LoadString(kZippedId));
    return true;
}

bool CSimpleZip::AddFolder(Folder& folder, IStatus& status)
{
    const std::wstring realPath = RealPath(folder.GetPath());
    if (std::find(m_folderPaths.begin(), m_folderPaths.end(), realPath) != m_folderPaths.end())
        return true;
    // The stacks are unwound also when adding throws.
    const ScopedPush path(m_folderPaths, realPath);
    const ScopedPush name(m_folders, folder.GetName());
    return folder.ZipContents(*this, status);
}

} // namespace QV
