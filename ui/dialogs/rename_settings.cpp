/*
 * Renames the selected files from a template and keeps the template and the running number in the
 * settings. StartRenameJob walks the selection with a RenameJob, which passes files to
 * RenameItemFromTemplate; that splits off the extension, fills in the template, checks the result
 * and renames under the folder's lock. RenameSettings loads in its constructor and stores in its
 * destructor, so one object should live through the whole job for the advanced number to be kept.
 * The functions for splitting, joining and checking names work on text alone.
 */
#include "ui/dialogs/rename_settings.h"

#include <algorithm>
#include <vector>

#include "base/application.h"
#include "base/path_helpers.h"
#include "base/property_archive_registry.h"
#include "base/status.h"
#include "folder/folder.h"
#include "platform/string_table.h"
#include "folder/item_walk.h"

namespace QV {
namespace {

constexpr const wchar_t* kRenameSection = L"Rename";
constexpr std::size_t kMaxPart = 255;
constexpr std::size_t kMaxPath = 259;
constexpr unsigned kFailedToRename = 462;
constexpr unsigned kReadOnly = 575;

} // namespace

void SplitFileName(std::wstring_view name, std::wstring& base, std::wstring& extension)
{
    const std::size_t slash = name.find_last_of(L'/');
    if (slash != std::wstring_view::npos)
        name.remove_prefix(slash + 1);
    // The last dot divides: "/a/b.tar.gz" gives "b.tar" and ".gz". The dot stays with the
    // extension, so joining the two restores the name. ".profile" gives an empty base.
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos) {
        base = std::wstring(name);
        extension.clear();
    } else {
        base = std::wstring(name.substr(0, dot));
        extension = std::wstring(name.substr(dot));
    }
    base = base.substr(0, kMaxPart);
    extension = extension.substr(0, kMaxPart);
}

std::wstring JoinFileName(const std::wstring& base, const std::wstring& extension)
{
    std::wstring name = base;
    // Accepts an extension with or without its dot: "a" with "txt" or ".txt" gives "a.txt". An
    // empty one adds no dot.
    if (!extension.empty() && extension.front() != L'.')
        name += L'.';
    name += extension;
    return name.substr(0, kMaxPath);
}

std::wstring RefusedNewNameText(std::wstring_view oldName, std::wstring_view newName)
{
    if (newName.empty())
        return L"The file name cannot be empty: type a name for the file.";
    if (newName == L"." || newName == L"..")
        return L"\"" + std::wstring(newName) + L"\" cannot be a file name: type a name for the file.";
    // A name with a dot in front is a hidden file, which the list does not
    // show; one that was hidden before may stay so.
    if (newName.front() != L'.' || (!oldName.empty() && oldName.front() == L'.'))
        return std::wstring();
    std::wstring base, extension;
    SplitFileName(newName, base, extension);
    // ".jpg" has an empty base and gets this message; ".a.jpg" has the base ".a" and gets the one
    // below.
    if (base.empty())
        return L"\"" + std::wstring(newName) + L"\" is only an extension: type a name before it.";
    return L"\"" + std::wstring(newName) + L"\" begins with a dot, which would hide the file: type a name without it.";
}

std::wstring NameFromTemplate(std::wstring_view pattern, std::wstring_view oldBase, uint32_t number)
{
    std::wstring name(pattern);
    // Runs from right to left so that the last # takes the units: "IMG_##" with 7 gives "IMG_07".
    // Digits beyond the # signs are dropped, so 123 gives "IMG_23". The condition compares before
    // it decrements, which ends the unsigned index cleanly after 0.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == L'#') {
            name[i] = static_cast<wchar_t>(L'0' + number % 10);
            number /= 10;
        } else if (name[i] == L'?') {
            name[i] = i < oldBase.size() ? oldBase[i] : L' ';
        }
    }
    return name;
}

RenameSettings::RenameSettings()
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    if (!archive.IsOpen() || !archive.StartReadSection(kRenameSection))
        return;
    archive.ReadString(L"Template", Template);
    DWORD position = static_cast<DWORD>(Position);
    // A stored value above the int32 range would turn negative in the cast, so it is ignored and
    // the default stays.
    if (archive.ReadDword(L"Position", position) && position <= 0x7FFFFFFFu)
        Position = static_cast<int32_t>(position);
    archive.EndReadSection();
}

RenameSettings::~RenameSettings()
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    if (!archive.IsOpen() || !archive.StartWriteSection(kRenameSection))
        return;
    archive.WriteString(L"Template", Template);
    archive.WriteDword(L"Position", static_cast<DWORD>(Position));
    archive.EndWriteSection();
}

bool RenameItemFromTemplate(RenameSettings& settings, Folder& folder, FolderItem& item, IStatus& status)
{
    // An item that cannot be renamed gets an error but still returns true, unlike a failed rename
    // below, and uses up no number.
    if (!item.CanRename()) {
        status.SetItemError(Platform::LoadString(kFailedToRename));
        return true;
    }
    if (item.IsReadOnly()) {
        status.SetItemError(Platform::LoadString(kReadOnly));
        return true;
    }
    const std::wstring path = item.GetFilePath();
    std::wstring base, extension;
    SplitFileName(path, base, extension);
    const std::wstring newBase =
        NameFromTemplate(settings.Template, base, static_cast<uint32_t>(std::max(settings.Position, 0)));
    const std::wstring newName = newBase + extension;
    // The length of the path up to and including the last slash: "/a/b.jpg" has 8 characters, less
    // 5 for the name, which leaves 3. The min keeps the unsigned subtraction from wrapping.
    const std::size_t folderLength = path.size() - std::min(path.size(), (base + extension).size());
    // The template must never move the file out of its folder.
    bool renamed = false;
    if (!newBase.empty() && newBase.size() <= kMaxPart && newName.find(L'/') == std::wstring::npos &&
        IsValidFileName(newName) && folderLength + newName.size() <= kMaxPath) {
        // The thumbnail worker reads the item's name under the folder's lock.
        CAutoLock lock(folder.GetLock());
        renamed = item.Rename(newName);
    }
    if (!renamed) {
        status.SetItemError(Platform::LoadString(kFailedToRename));
        return false;
    }
    // Advances only after a successful rename, so skipped and failed files leave no gap in the
    // numbering.
    ++settings.Position;
    return true;
}

namespace {

// The rename job of the item walk: files renamed, sub-folders passed over.
class RenameJob {
public:
    RenameJob(RenameSettings& settings, Folder& folder) : m_settings(settings), m_folder(folder) {}

    bool ProcessFile(FolderItem& item, IStatus& status)
    {
        return RenameItemFromTemplate(m_settings, m_folder, item, status);
    }
    bool ProcessFolder(Folder&, IStatus&) { return true; }
    bool FolderNotOpened(FolderItem&, IStatus&) { return true; }

private:
    RenameSettings& m_settings;
    Folder& m_folder;
};

} // namespace

bool StartRenameJob(Folder& folder, RenameSettings& settings, IStatus& status)
{
    // The job only refers to the settings, so the number advanced during the walk is in the
    // caller's object afterwards.
    RenameJob job(settings, folder);
    return ProcessSelectedItems(folder, job, status);
}

} // namespace QV
