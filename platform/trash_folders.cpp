#include "platform/trash_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_handle.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

// A real folder (not a link to one) on the device.
bool IsFolderOn(const std::string& path, dev_t device, bool ownedByUser)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == device &&
           (!ownedByUser || info.st_uid == ::geteuid());
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The top of the mount that holds `folder` (an absolute path without links):
// the last folder above it on the same device.
std::string MountTopOf(std::string folder, dev_t device)
{
    while (folder != "/") {
        const std::string parent = ParentOf(folder);
        struct stat info {};
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

} // namespace

std::vector<std::wstring> TrashFilesFoldersFor(const std::wstring& folder)
{
    std::vector<std::wstring> found;
    const std::string resolved = WideToFileName(ResolvePath(folder));
    struct stat info {};
    if (resolved.empty() || ::stat(resolved.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return found;
    const dev_t device = info.st_dev;
    const auto add = [&found](const std::string& path) {
        const std::wstring wide = FileNameToWide(path);
        for (const std::wstring& known : found)
            if (IsSameObject(known, wide))
                return;
        found.push_back(wide);
    };

    // The user's own Trash is wherever the user's data folder says, links and all.
    const std::string home = WideToFileName(GetUserDataFolder()) + "/Trash/files";
    struct stat homeInfo {};
    if (::stat(home.c_str(), &homeInfo) == 0 && S_ISDIR(homeInfo.st_mode) && homeInfo.st_dev == device)
        add(home);

    std::string top = MountTopOf(resolved, device);
    if (top != "/")
        top += '/';
    const std::string uid = std::to_string(::geteuid());
    // The shared Trash of the mount only counts when no one else could have
    // made it a link or taken it from its makers (the sticky bit).
    struct stat shared {};
    if (::lstat((top + ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0 &&
        shared.st_dev == device && IsFolderOn(top + ".Trash/" + uid, device, true) &&
        IsFolderOn(top + ".Trash/" + uid + "/files", device, false))
        add(top + ".Trash/" + uid + "/files");
    if (IsFolderOn(top + ".Trash-" + uid, device, true) && IsFolderOn(top + ".Trash-" + uid + "/files", device, false))
        add(top + ".Trash-" + uid + "/files");
    return found;
}

} // namespace QV::Platform
