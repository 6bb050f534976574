#include "folder/simple_zip_folder.h"

#include <filesystem>
#include <stdexcept>

#include "folder/folder_stream.h"
#include "platform/string_table.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr unsigned kZippedId = 140;

// The path with every link resolved; the path itself when it cannot be resolved.
std::wstring RealPath(const std::wstring& path)
{
    std::error_code error;
    const auto real = std::filesystem::weakly_canonical(Platform::WideToFileName(path), error);
    return error ? path : Platform::FileNameToWide(real.string());
}

class ScopedFolder {
public:
    explicit ScopedFolder(CSimpleZip& zip) : m_zip(zip) {}
    ~ScopedFolder()
    {
        if (m_pushed)
            m_zip.PopFolder();
    }
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;

    bool Push(const std::wstring& name, const std::wstring& identity) { return m_pushed = m_zip.PushFolder(name, identity); }

private:
    CSimpleZip& m_zip;
    bool m_pushed = false;
};

} // namespace

bool AddFolderItem(CSimpleZip& zip, const FolderItem& item, IStatus& status)
{
    FolderStreamIn stream(item);
    if (!zip.AddStream(item.GetFileName(), item.m_lastWriteTime, stream))
        return false;
    status.SetItemText(Platform::LoadString(kZippedId));
    return true;
}

bool AddFolder(CSimpleZip& zip, Folder& folder, IStatus& status)
{
    ScopedFolder scope(zip);
    if (!scope.Push(folder.GetName(), RealPath(folder.GetPath())))
        return true;
    try {
        return folder.ZipContents(zip, status);
    } catch (const std::runtime_error& error) {
        // An item whose file cannot be opened (a FIFO, a dangling link, a file
        // gone meanwhile) is one that could not be added.
        status.SetItemError(Platform::Utf8ToWide(error.what()));
        return false;
    }
}

} // namespace QV
