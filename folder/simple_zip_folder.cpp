#include "folder/simple_zip_folder.h"

#include <filesystem>
#include <stdexcept>

#include "folder/folder_stream.h"
#include "folder/folder_visits.h"
#include "folder/item_walk.h"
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

namespace {

// The zip writer as a job of the item walk.
class ZipJob {
public:
    explicit ZipJob(CSimpleZip& zip) : m_zip(zip) {}

    bool ProcessFile(FolderItem& item, IStatus& status)
    {
        try {
            if (AddFolderItem(m_zip, item, status))
                return true;
        } catch (const std::runtime_error& error) {
            // A file that cannot be opened (a FIFO, a dangling link, a file
            // gone meanwhile) is one that could not be added.
            status.SetItemError(Platform::Utf8ToWide(error.what()));
        }
        m_complete = false;
        return false;
    }

    bool ProcessFolder(Folder& folder, IStatus& status)
    {
        ScopedFolder scope(m_zip);
        if (!scope.Push(folder.GetName(), RealPath(folder.GetPath())) || !m_visits.Visit(folder.GetPath()))
            return true;
        // The walk's answer is false only after a cancel: the walk ends too.
        return ProcessAllItems(folder, *this, status);
    }

    // The archive would lack the folder: the zip is not complete, and it stops there.
    bool FolderNotOpened(FolderItem&, IStatus&)
    {
        m_complete = false;
        return false;
    }

    // The folder whose items are added at the top is entered already.
    void Enter(Folder& folder) { m_visits.Visit(folder.GetPath()); }
    bool Walked(bool walked) const { return walked && m_complete; }

private:
    CSimpleZip& m_zip;
    FolderVisits m_visits;
    bool m_complete = true;
};

} // namespace

bool AddFolder(CSimpleZip& zip, Folder& folder, IStatus& status)
{
    ZipJob job(zip);
    return job.Walked(job.ProcessFolder(folder, status));
}

bool AddFolderItems(CSimpleZip& zip, Folder& folder, bool selectedOnly, IStatus& status)
{
    ZipJob job(zip);
    job.Enter(folder);
    return job.Walked(selectedOnly ? ProcessSelectedItems(folder, job, status) : ProcessAllItems(folder, job, status));
}

} // namespace QV
