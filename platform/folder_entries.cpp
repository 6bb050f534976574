#include "platform/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>

#include "platform/file_time.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

struct ClosesDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, ClosesDir>;

// A listing of its own (its own read position) of the open folder.
DirPtr ListingOf(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr)
        ::close(fd);
    return DirPtr(dir);
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void DescribeEntry(const struct stat& info, FolderEntry& entry)
{
    entry.isRegularFile = S_ISREG(info.st_mode);
    entry.ownedByUser = info.st_uid == ::geteuid();
    entry.linkCount = static_cast<ULONGLONG>(info.st_nlink);
    entry.size = static_cast<ULONGLONG>(info.st_size);
    entry.device = static_cast<ULONGLONG>(info.st_dev);
    entry.inode = static_cast<ULONGLONG>(info.st_ino);
    entry.lastWriteTime = TimespecToFileTime(info.st_mtim);
    entry.lastChangeTime = TimespecToFileTime(info.st_ctim);
}

bool SameTime(const FILETIME& a, const FILETIME& b) { return CompareFileTime(a, b) == 0; }

// STATX_MNT_ID_UNIQUE (Linux 6.8), which older system headers do not name. An
// older kernel leaves it out of what it answers, and gives the mount ID it
// has where STATX_MNT_ID is asked for as well.
constexpr unsigned int kStatxUniqueMountId = 0x4000U;

// How many times this process has seen its mount table change: a count that
// only grows, 0 where the table cannot be watched. The kernel marks an open
// mountinfo at each change since it was last polled. A forked child opens
// its own rather than take the mark from its parent's.
ULONGLONG MountTableChangesSeen()
{
    static std::mutex mutex;
    static int mountTable = -1;
    static pid_t opener = 0;
    static ULONGLONG changes = 0;
    const std::lock_guard lock(mutex);
    if (opener != ::getpid()) {
        if (mountTable >= 0)
            ::close(mountTable);
        mountTable = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        opener = ::getpid();
    }
    struct pollfd watch {mountTable, POLLPRI, 0};
    if (mountTable >= 0 && ::poll(&watch, 1, 0) == 1 && (watch.revents & (POLLERR | POLLPRI)) != 0)
        ++changes;
    return changes;
}

} // namespace

FolderEntries::FolderEntries(const std::wstring& folder)
    : m_folder(::open(WideToFileName(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

FolderEntries::~FolderEntries()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

bool FolderEntries::GetInformation(FileInformation& information) const { return GetFileInformation(m_folder, information); }

bool FolderEntries::GetIdentity(FolderIdentity& identity) const
{
    struct statx info {};
    if (m_folder < 0 ||
        ::statx(m_folder, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID | kStatxUniqueMountId, &info) != 0)
        return false;
    identity = {};
    identity.device = static_cast<ULONGLONG>(makedev(info.stx_dev_major, info.stx_dev_minor));
    identity.inode = info.stx_ino;
    if ((info.stx_mask & (STATX_MNT_ID | kStatxUniqueMountId)) != 0)
        identity.mount = info.stx_mnt_id;
    if ((info.stx_mask & kStatxUniqueMountId) == 0)
        identity.mountTableChanges = MountTableChangesSeen();
    return true;
}

std::vector<FolderEntry> FolderEntries::List(std::wstring_view prefix) const
{
    std::vector<FolderEntry> entries;
    if (m_folder < 0)
        return entries;
    const DirPtr dir = ListingOf(m_folder);
    if (!dir)
        return entries;
    const std::string start = WideToFileName(prefix);
    while (const dirent* found = ::readdir(dir.get())) {
        const std::string_view name = found->d_name;
        if (IsDotOrDotDot(found->d_name) || name.substr(0, start.size()) != start)
            continue;
        struct stat info {};
        // Gone meanwhile: nothing to describe.
        if (::fstatat(m_folder, found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        FolderEntry entry;
        entry.name = FileNameToWide(name);
        DescribeEntry(info, entry);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool FolderEntries::HoldsFile(ULONGLONG device, ULONGLONG inode) const
{
    if (m_folder < 0)
        return false;
    const DirPtr dir = ListingOf(m_folder);
    if (!dir)
        return false;
    while (const dirent* found = ::readdir(dir.get())) {
        // The listing's inode number spares a look-up of every other name; the
        // look-up then confirms the device and the kind.
        if (static_cast<ULONGLONG>(found->d_ino) != inode || IsDotOrDotDot(found->d_name))
            continue;
        struct stat info {};
        if (::fstatat(m_folder, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            static_cast<ULONGLONG>(info.st_dev) == device && static_cast<ULONGLONG>(info.st_ino) == inode)
            return true;
    }
    return false;
}

bool FolderEntries::Unchanged(const FolderEntry& entry, std::string& name) const
{
    if (m_folder < 0)
        return false;
    name = WideToFileName(entry.name);
    struct stat info {};
    if (::fstatat(m_folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    FolderEntry now;
    DescribeEntry(info, now);
    return now.isRegularFile && now.device == entry.device && now.inode == entry.inode &&
           now.ownedByUser == entry.ownedByUser && SameTime(now.lastWriteTime, entry.lastWriteTime) &&
           SameTime(now.lastChangeTime, entry.lastChangeTime);
}

bool FolderEntries::RemoveIfUnchanged(const FolderEntry& entry) const
{
    std::string name;
    return Unchanged(entry, name) && ::unlinkat(m_folder, name.c_str(), 0) == 0;
}

bool FolderEntries::MoveIfUnchanged(const FolderEntry& entry, std::wstring_view to) const
{
    std::string name;
    return Unchanged(entry, name) && ::renameat(m_folder, name.c_str(), m_folder, WideToFileName(to).c_str()) == 0;
}

bool FolderEntries::MoveIfUnchanged(const FolderEntry& entry, std::wstring_view to, const FILETIME& lastWriteTime) const
{
    std::string name;
    if (!Unchanged(entry, name))
        return false;
    // Opened before the rename, so that the time goes to the very file moved;
    // one the user may not read is found by its new name.
    const int file = ::openat(m_folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const std::string target = WideToFileName(to);
    const bool moved = ::renameat(m_folder, name.c_str(), m_folder, target.c_str()) == 0;
    if (moved) {
        // The access time too (now): FAT through FUSE sets neither when only one is given.
        struct timespec times[2] = {{}, FileTimeToTimespec(lastWriteTime)};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        static_cast<void>(file >= 0 ? ::futimens(file, times)
                                    : ::utimensat(m_folder, target.c_str(), times, AT_SYMLINK_NOFOLLOW));
    }
    if (file >= 0)
        ::close(file);
    return moved;
}

bool FolderEntries::Describe(std::wstring_view name, FolderEntry& entry) const
{
    struct stat info {};
    if (m_folder < 0 || ::fstatat(m_folder, WideToFileName(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    entry.name = name;
    DescribeEntry(info, entry);
    return true;
}

bool FolderEntries::LockShared() const
{
    for (;;) {
        if (m_folder >= 0 && ::flock(m_folder, LOCK_SH) == 0)
            return true;
        if (m_folder < 0 || errno != EINTR)
            return false;
    }
}

bool FolderEntries::TryLockAlone() const { return m_folder >= 0 && ::flock(m_folder, LOCK_EX | LOCK_NB) == 0; }

} // namespace QV::Platform
