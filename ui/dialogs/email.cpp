/*
 * Gathers files for one mail, either as separate attachments or as entries of a single archive.
 * RunEmailJob gives the item walk a CEmail as its job; files end in AddItem, while a folder starts
 * a nested walk with the same object. When zipping, OpenZip has to come before the walk and
 * AttachZip after it, and Send comes last. Scaled copies and the archive both get their files from
 * CreateTempFile.
 */
#include "ui/dialogs/email.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "base/application.h"
#include "base/file.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/status.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "platform/file_handle.h"
#include "platform/process_temp_folder.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "folder/item_walk.h"

namespace QV {
namespace {

constexpr const wchar_t* kSection = L"Email";
constexpr const char* kFolderPrefix = "qvemail-";
constexpr unsigned kSent = 40249;

} // namespace

std::wstring EmailTempFolder() { return Platform::ProcessTempFolder(kFolderPrefix); }

void EmailSettings::Load()
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    if (!archive.IsOpen() || !archive.StartReadSection(kSection))
        return;
    // Size keeps its default of 1024 unless the value is read.
    DWORD size = static_cast<DWORD>(Size);
    if (archive.ReadDword(L"Size", size))
        Size = static_cast<int>(size);
    archive.ReadBool(L"Zip", Zip);
    archive.ReadBool(L"Shrink", Shrink);
    archive.EndReadSection();
}

void EmailSettings::Store() const
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    if (!archive.IsOpen() || !archive.StartWriteSection(kSection))
        return;
    archive.WriteDword(L"Size", static_cast<DWORD>(Size));
    archive.WriteBool(L"Zip", Zip);
    archive.WriteBool(L"Shrink", Shrink);
    archive.EndWriteSection();
}

CEmail::CEmail(const ImageLoaderRegistry& registry, bool zip, bool shrink, int size)
    : m_registry(registry), m_isZip(zip), m_shrink(shrink), m_size(size)
{
}

// The files stay for the mail client (see the header); only the archive is closed.
CEmail::~CEmail() { m_zip.Close(); }

std::wstring CEmail::CreateTempFile(const std::wstring& name)
{
    // The folder is asked for on the first temporary file, so a mail that needs no copy and no
    // archive does not make one.
    if (m_tempFolder.empty())
        m_tempFolder = EmailTempFolder();
    if (m_tempFolder.empty())
        return {};
    // A new name of mkostemps' making, with the name's extension so that the
    // mail client and the recipient know the file's type.
    const std::string extension = Platform::WideToFileName(PathFindExtension(name));
    std::string pattern = Platform::WideToFileName(m_tempFolder) + "/XXXXXX" + extension;
    // The call writes its chosen characters over the six X's in the pattern itself, which
    // afterwards holds the real path. The suffix length, 4 for ".jpg", tells it which bytes at the
    // end to leave alone.
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(extension.size()), O_CLOEXEC);
    if (fd < 0)
        return {};
    ::close(fd);
    const std::wstring path = Platform::FileNameToWide(pattern);
    // Listed before anything is written to it, so the list can also name a copy that was given up
    // later.
    m_tempFiles.push_back(path);
    return path;
}

bool CEmail::OpenZip()
{
    if (!m_isZip)
        return true;
    m_zipPath = CreateTempFile(L"Files.zip");
    return !m_zipPath.empty() && m_zip.Open(m_zipPath);
}

std::wstring CEmail::ShrinkFile(const std::wstring& name, const std::wstring& path, IStatus& status)
{
    g_Application.SetLastOperation(name, L"Loading Image");
    CLoadAny loader(m_registry);
    Image image;
    // A file that does not load as an image, or has no pages, goes out as it is; the later
    // failures in this method fall back to the original path in the same way.
    if (!loader.LoadImageFile(path, image, status) || image.Pages.empty())
        return path;
    const RECT bounds = image.GetBoundingRect();
    // Both sides must fit: with a size of 1024 an image of 1024 x 768 is left alone, while one of
    // 768 x 1200 is scaled.
    if (m_size >= bounds.right - bounds.left && m_size >= bounds.bottom - bounds.top)
        return path;
    const Image scaled = Image::CreateThumbnail(image, m_size, m_size);
    const std::wstring copy = CreateTempFile(name);
    if (copy.empty())
        return path;
    CFile file;
    if (!file.OpenWrite(copy))
        return path;
    const bool written = loader.Write(PathFindExtension(name), file, scaled, status);
    // The file is closed even after a failed write, and a failed close also rejects the copy,
    // since buffered data may reach the disk only then.
    const bool closed = file.Close(&status);
    return written && closed ? copy : path;
}

bool CEmail::AddFile(FolderItem& item, IStatus& status) { return AddItem(item, status); }

bool CEmail::AddItem(FolderItem& item, IStatus& status)
{
    const std::wstring name = item.GetFileName();
    std::wstring source = item.GetFilePath();
    // Only the source path changes; the name stays the item's own, so the recipient sees that and
    // not the random name of the scaled copy.
    if (m_shrink)
        source = ShrinkFile(name, source, status);
    if (m_isZip) {
        m_zip.AddFile(source, name, item.m_lastWriteTime);
    } else if (!AddAttachment(name, source)) {
        return false;
    }
    status.SetItemText(Platform::LoadString(kSent));
    return true;
}

bool CEmail::AddFolder(Folder& folder, IStatus& status)
{
    // Zipped or attached, a folder reached again (through a link, a bind
    // mount) is left out, so that a link back up the tree is not followed
    // without end. Inside the archive the entries go under the folders entered.
    if (!m_visits.Visit(folder.GetPath()))
        return true;
    // A folder the archive cannot enter is passed over whole, and nothing needs popping for it.
    if (m_isZip && !m_zip.PushFolder(folder.GetName(), folder.GetPath()))
        return true;
    // A cancel inside ends this folder; the walk above stops at its own check.
    ProcessAllItems(folder, *this, status);
    // Pairs with the push above even when the walk inside ended early; otherwise later files would
    // land under this folder in the archive.
    if (m_isZip)
        m_zip.PopFolder();
    return true;
}

bool CEmail::AttachZip()
{
    if (!m_isZip)
        return true;
    // Closed before it is attached, because a zip file's directory of entries comes at its end and
    // the file is incomplete without it.
    if (m_zip.IsOpen())
        m_zip.Close();
    if (!m_zipPath.empty())
        AddAttachment(L"Files.zip", m_zipPath);
    return true;
}

bool CEmail::Send(const std::string& owner) { return SendDocuments(owner); }

bool RunEmailJob(CEmail& email, Folder& folder, IStatus& status)
{
    return ProcessSelectedItems(folder, email, status);
}

} // namespace QV
