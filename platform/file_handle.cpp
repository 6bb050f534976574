#include "platform/file_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/file_handle_detail.h"
#include "platform/file_time.h"
#include "platform/kept_content.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

std::string Native(const std::wstring& path) { return WideToFileName(path); }

// Opens without blocking (a FIFO without a writer would hang a reader) and keeps
// the descriptor only for a regular file.
FileHandle OpenRegular(const std::wstring& path, int flags, mode_t mode)
{
    const int fd = ::open(Native(path).c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return INVALID_HANDLE_VALUE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The process's file creation mask, read without changing it (umask() would
// change it for every thread for a moment).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// Whether the growth of a file from `oldSize` to `newSize` bytes fits in the
// free room of its file system: 0, or ENOSPC. A file system that does not tell
// its room is taken at its word: the writes themselves then find out.
int CheckFreeRoom(int fd, off_t oldSize, off_t newSize)
{
    struct statvfs room {};
    if (newSize <= oldSize || ::fstatvfs(fd, &room) != 0 || room.f_blocks == 0)
        return 0;
    const unsigned long long unit = room.f_frsize != 0 ? room.f_frsize : room.f_bsize;
    if (unit == 0)
        return 0;
    const auto blocks = [unit](off_t size) { return (static_cast<unsigned long long>(size) + unit - 1) / unit; };
    return blocks(newSize) - blocks(oldSize) > room.f_bavail ? ENOSPC : 0;
}

// Whether the file's own attributes refuse writes, whatever the room: an
// append-only or immutable file (chattr +a, +i), which ext4 refuses a write
// to with EPERM also through a descriptor opened before the attribute was set.
bool AttributesRefuseWrites(int fd)
{
    // The kernel reads and writes an int here, whatever the request's type says.
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// The reason of a failed write. FAT through FUSE answers a write onto a full
// disk with EPERM: when the free room is less than what is still to be
// written, a full disk is what the user is told; but not for a file whose
// attributes refuse the write, which is what EPERM then says. Not the growth
// past the file's size: fusefat then tells the size in whole clusters, beyond
// the bytes written.
int WriteErrorOf(int fd, int error, std::size_t remaining)
{
    struct statvfs room {};
    if (error != EPERM || ::fstatvfs(fd, &room) != 0 || room.f_blocks == 0)
        return error;
    const unsigned long long unit = room.f_frsize != 0 ? room.f_frsize : room.f_bsize;
    if (static_cast<unsigned long long>(room.f_bavail) * unit >= remaining)
        return error;
    return AttributesRefuseWrites(fd) ? error : ENOSPC;
}

} // namespace

namespace Detail {

// Reserves room for `size` bytes from the start of a file of `oldSize` bytes:
// 0, or why not (a full disk, a quota, the file-size limit). A file system
// that reserves nothing (FAT, exFAT and NTFS through FUSE, sshfs, NFSv3) has
// its free room checked instead; it is not given the C library's stand-in,
// which writes a zero into every block: there the first bytes written after it
// were seen lost.
int ReserveRoom(int fd, off_t oldSize, off_t size)
{
    if (size <= 0 || ::fallocate(fd, 0, 0, size) == 0)
        return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS ? CheckFreeRoom(fd, oldSize, size) : errno;
}

// Copies what is left of `from` from its position into `to` at its position.
bool CopyContent(FileHandle from, FileHandle to)
{
    static constexpr DWORD kBlock = 65536;
    auto buffer = std::make_unique<char[]>(kBlock);
    bool ok = true;
    for (DWORD read = kBlock, written = 0; ok && read == kBlock;)
        ok = ReadFile(from, buffer.get(), kBlock, read) && WriteFile(to, buffer.get(), read, written);
    return ok;
}

} // namespace Detail

using Detail::CopyContent;
using Detail::PathDescriptor;
using Detail::ReserveRoom;

FileHandle OpenFileRead(const std::wstring& path) { return OpenRegular(path, O_RDONLY, 0); }

FileHandle ReopenForReading(FileHandle file)
{
    if (file < 0)
        return INVALID_HANDLE_VALUE;
    // Through the process's own descriptor table: a new open file description,
    // read-only, of the very file the descriptor names (also when it has been
    // renamed or its name was taken by another file since).
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

FileHandle OpenFileWrite(const std::wstring& path) { return OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC, 0666); }

FileHandle CreateNewPrivateFile(const std::wstring& path)
{
    return OpenRegular(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
}

bool ReadFile(FileHandle file, void* buffer, DWORD count, DWORD& read)
{
    read = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (read < count) {
        const ssize_t n = ::read(file, bytes + read, count - read);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        read += static_cast<DWORD>(n);
    }
    return true;
}

bool WriteFile(FileHandle file, const void* buffer, DWORD count, DWORD& written)
{
    written = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (written < count) {
        const ssize_t n = ::write(file, bytes + written, count - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            errno = WriteErrorOf(file, errno, count - written);
        if (n <= 0)
            return false;
        written += static_cast<DWORD>(n);
    }
    return true;
}

ULONGLONG SetFilePointer(FileHandle file, LONGLONG distance, int origin)
{
    off_t base = 0;
    if (origin == FILE_CURRENT) {
        base = ::lseek(file, 0, SEEK_CUR);
    } else if (origin == FILE_END) {
        struct stat info {};
        base = ::fstat(file, &info) == 0 ? info.st_size : -1;
    }
    if (base < 0)
        return INVALID_SET_FILE_POINTER;
    int64_t position = 0;
    if (__builtin_add_overflow(static_cast<int64_t>(base), distance, &position) || position < 0) {
        errno = EINVAL;
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(file, position, SEEK_SET) < 0)
        return INVALID_SET_FILE_POINTER;
    return static_cast<ULONGLONG>(position);
}

bool GetFileSize(FileHandle file, ULONGLONG& size)
{
    struct stat info {};
    if (::fstat(file, &info) != 0)
        return false;
    size = static_cast<ULONGLONG>(info.st_size);
    return true;
}

bool FlushFileBuffers(FileHandle file) { return ::fsync(file) == 0; }

bool CloseHandle(FileHandle file) { return ::close(file) == 0; }

bool PathExists(const std::wstring& path)
{
    struct stat info {};
    return ::lstat(Native(path).c_str(), &info) == 0;
}

std::wstring ResolvePath(const std::wstring& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(Native(path).c_str(), nullptr), &std::free);
    return resolved ? FileNameToWide(resolved.get()) : std::wstring();
}

namespace {

// Whether a link found in `folder` may be followed for the user: by the rule
// the kernel keeps for links in shared folders (fs.protected_symlinks), asked
// here of every link whatever the system's setting, as the file the program
// opens is the one it resolved itself and the kernel never gets to ask. A
// link is followed when it is the user's own, or its folder's owner's, or
// when no one but that owner may put a link in its folder. The kernel refuses
// only in sticky folders everyone may write (as /tmp); a folder its group
// may write is held to the same rule, since there another account can swap a
// picture the user has open for a link of its own, and a save through that
// link would write a file of the user's that the other account could not.
bool MayFollowLink(const struct stat& link, const struct stat& folder)
{
    if (link.st_uid == ::geteuid() || link.st_uid == folder.st_uid)
        return true;
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Puts the parts of `path` on top of `pending`, the first one topmost.
void PushPathParts(const std::string& path, std::vector<std::string>& pending)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

} // namespace

std::wstring FileBehindLinks(const std::wstring& path)
{
    // As many links in a row as the system itself follows.
    constexpr int kMostLinks = 40;
    const std::string native = Native(path);
    // The part walked so far, with no link in it ("" for the root).
    std::string resolved;
    if (native.empty() || native.front() != '/') {
        std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
        if (!current)
            return std::wstring();
        resolved = current.get();
        if (resolved == "/")
            resolved.clear();
    }
    std::vector<std::string> pending;
    PushPathParts(native, pending);
    for (int followed = 0; !pending.empty();) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            resolved.erase(std::min(resolved.rfind('/'), resolved.size()));
            continue;
        }
        std::string next = resolved + '/' + part;
        // The link is read through the descriptor it was judged by, so that
        // one swapped in meanwhile is never followed unjudged.
        const PathDescriptor entry(::open(next.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (entry.fd < 0 || ::fstat(entry.fd, &info) != 0) {
            // Nothing there (or nothing that can be looked at): the file, and
            // any folder missing on the way, would be made there; the rest is
            // spelt as given, and opening it says why not.
            for (; !pending.empty(); pending.pop_back())
                next += '/' + pending.back();
            return FileNameToWide(next);
        }
        if (!S_ISLNK(info.st_mode)) {
            resolved = std::move(next);
            continue;
        }
        struct stat folder {};
        if (::stat(resolved.empty() ? "/" : resolved.c_str(), &folder) != 0)
            return std::wstring();
        if (!MayFollowLink(info, folder)) {
            // As the kernel answers an open it refuses so.
            errno = EACCES;
            return std::wstring();
        }
        if (++followed > kMostLinks) {
            errno = ELOOP;
            return std::wstring();
        }
        std::string destination(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlinkat(entry.fd, "", destination.data(), destination.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= destination.size()) {
            // Changed or emptied while read: nothing sound to write through.
            errno = length < 0 ? errno : ENOENT;
            return std::wstring();
        }
        destination.resize(static_cast<std::size_t>(length));
        // A relative destination starts from the link's own folder.
        if (destination.front() == '/')
            resolved.clear();
        PushPathParts(destination, pending);
    }
    return FileNameToWide(resolved.empty() ? std::string("/") : resolved);
}

FileHandle OpenSameFileForUpdate(const std::wstring& path, const FileInformation& expected)
{
    const std::string native = Native(path);
    const std::size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    const PathDescriptor folderEntry(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folderEntry.fd < 0)
        return INVALID_HANDLE_VALUE;
    // Not through a link at the name, and without blocking on a FIFO; what
    // is opened counts only when it is the very file expected, however the
    // folders on the way were changed meanwhile.
    const int fd = ::openat(folderEntry.fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A link now at the name (ELOOP), or nothing there: not the file expected.
        if (errno == ELOOP || errno == ENOENT)
            errno = ESTALE;
        return INVALID_HANDLE_VALUE;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<ULONGLONG>(info.st_dev) != expected.device ||
        static_cast<ULONGLONG>(info.st_ino) != expected.inode) {
        ::close(fd);
        errno = ESTALE;
        return INVALID_HANDLE_VALUE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

void FillInformation(const struct stat& info, FileInformation& information)
{
    information.isFolder = S_ISDIR(info.st_mode);
    information.isRegularFile = S_ISREG(info.st_mode);
    information.size = static_cast<ULONGLONG>(info.st_size);
    information.lastWriteTime = TimespecToFileTime(info.st_mtim);
    information.lastChangeTime = TimespecToFileTime(info.st_ctim);
    information.device = static_cast<ULONGLONG>(info.st_dev);
    information.inode = static_cast<ULONGLONG>(info.st_ino);
    information.ownedByUser = info.st_uid == ::geteuid();
    information.writableByOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Links followed.
bool NativeInformation(const std::string& path, FileInformation& information)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    FillInformation(info, information);
    return true;
}

} // namespace

bool GetFileInformation(const std::wstring& path, FileInformation& information)
{
    return NativeInformation(Native(path), information);
}

bool GetFileInformation(FileHandle file, FileInformation& information)
{
    struct stat info {};
    if (file == INVALID_HANDLE_VALUE || ::fstat(file, &info) != 0)
        return false;
    FillInformation(info, information);
    return true;
}

bool GetLinkInformation(const std::wstring& path, FileInformation& information)
{
    struct stat info {};
    if (::lstat(Native(path).c_str(), &info) != 0)
        return false;
    FillInformation(info, information);
    return true;
}

bool IsLinkOrSharedName(const std::wstring& path)
{
    struct stat info {};
    if (::lstat(Native(path).c_str(), &info) != 0)
        return false;
    return S_ISLNK(info.st_mode) || (!S_ISDIR(info.st_mode) && info.st_nlink > 1);
}

bool IsSameObject(const std::wstring& a, const std::wstring& b)
{
    FileInformation first;
    FileInformation second;
    return GetFileInformation(a, first) && GetFileInformation(b, second) && IsSameObject(first, second);
}

namespace {

// The path of the folder that holds `path` ("/a/b" -> "/a", "/a" -> "/").
std::string ParentPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

} // namespace

bool IsInsideFolder(const std::wstring& path, const std::wstring& folder)
{
    FileInformation wanted;
    if (!GetFileInformation(folder, wanted))
        return false;
    std::string existing = Native(path);
    std::string real;
    for (;;) {
        if (std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(existing.c_str(), nullptr), &std::free);
            resolved) {
            real = resolved.get();
            break;
        }
        if (existing == "/" || existing.empty() || existing.front() != '/')
            return false;
        existing = ParentPath(existing);
    }
    for (;;) {
        if (FileInformation above; NativeInformation(real, above) && IsSameObject(above, wanted))
            return true;
        if (real == "/")
            return false;
        real = ParentPath(real);
    }
}

bool CreateDirectory(const std::wstring& path) { return ::mkdir(Native(path).c_str(), 0777) == 0; }

bool ReplaceableByRename(const std::wstring& path)
{
    const std::string native = Native(path);
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && ::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) == 0;
}

namespace {

// Whether a failed link() says that the file system keeps no second name of
// a file (FAT and exFAT through FUSE answer EPERM or ENOSYS; a folder never
// gets one), rather than that the name is taken or cannot be reached.
bool NoSecondNames(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// Takes the name `target` with an empty placeholder of the source's kind (a
// folder for a folder, a file for anything else), made only where nothing is,
// then renames the source over it: the name is taken exclusively, so a file
// made meanwhile is still never replaced. A file placeholder gets the write
// time `stamp` when one is given. The placeholder goes again when the rename
// fails.
bool RenameOverPlaceholder(const std::string& source, const std::string& target, const struct timespec* stamp)
{
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return false;
    const bool folder = S_ISDIR(info.st_mode);
    if (folder) {
        if (::mkdir(target.c_str(), 0700) != 0)
            return false;
    } else {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        if (stamp != nullptr) {
            // Both times: FAT through FUSE sets neither when only one is given.
            const struct timespec times[2] = {*stamp, *stamp};
            static_cast<void>(::futimens(fd, times));
        }
        ::close(fd);
    }
    if (::rename(source.c_str(), target.c_str()) == 0)
        return true;
    const int error = errno;
    static_cast<void>(folder ? ::rmdir(target.c_str()) : ::unlink(target.c_str()));
    errno = error;
    return false;
}

bool MoveNoReplace(const std::wstring& from, const std::wstring& to, const struct timespec* placeholderStamp)
{
    const std::string source = Native(from);
    const std::string target = Native(to);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EXDEV) {
        // Onto another file system a regular file moves by a copy to a name
        // taken exclusively; the original goes only once the copy is whole.
        struct stat info {};
        if (::lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            errno = EXDEV;
            return false;
        }
        if (!CopyFileNoReplace(from, to))
            return false;
        ::unlink(source.c_str());
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link also refuses an existing name.
    if (::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return true;
    }
    if (!NoSecondNames(errno))
        return false;
    // Nor hard links (FAT, exFAT through FUSE), but a plain rename.
    return RenameOverPlaceholder(source, target, placeholderStamp);
}

} // namespace

bool MoveFileNoReplace(const std::wstring& from, const std::wstring& to) { return MoveNoReplace(from, to, nullptr); }

bool MoveFileNoReplace(const std::wstring& from, const std::wstring& to, const FILETIME& placeholderWriteTime)
{
    const struct timespec stamp = FileTimeToTimespec(placeholderWriteTime);
    return MoveNoReplace(from, to, &stamp);
}

bool ReplaceFile(const std::wstring& from, const std::wstring& to)
{
    return ::rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

bool CopyFile(const std::wstring& from, const std::wstring& to)
{
    const FileHandle source = OpenFileRead(from);
    if (source == INVALID_HANDLE_VALUE)
        return false;
    // Through a link; not cut yet, so that nothing changes before the new
    // content is known to fit. Read too, so that the old content can be kept
    // aside.
    bool created = false;
    FileHandle target = OpenRegular(to, O_RDWR, 0);
    if (target == INVALID_HANDLE_VALUE && errno == ENOENT) {
        target = OpenRegular(to, O_RDWR | O_CREAT | O_EXCL, 0666);
        created = target != INVALID_HANDLE_VALUE;
    }
    int error = target == INVALID_HANDLE_VALUE ? errno : 0;
    if (error == 0) {
        CopyFailure failure;
        if (!CopyFileInto(source, target, to, failure))
            error = failure.error;
        if (::close(target) != 0 && error == 0)
            error = errno;
        if (error != 0 && created)
            ::unlink(Native(to).c_str());
    }
    ::close(source);
    errno = error;
    return error == 0;
}

namespace {

// The names of the file's extended attributes; none where it keeps none.
std::vector<std::string> ExtendedAttributeNames(FileHandle file)
{
    for (;;) {
        const ssize_t size = ::flistxattr(file, nullptr, 0);
        if (size <= 0)
            return {};
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t listed = ::flistxattr(file, list.data(), list.size());
        // Grown meanwhile: asked again.
        if (listed < 0 && errno == ERANGE)
            continue;
        if (listed < 0)
            return {};
        std::vector<std::string> names;
        for (std::size_t start = 0; start < static_cast<std::size_t>(listed);) {
            const std::size_t end = list.find('\0', start);
            if (end == std::string::npos || end == start)
                break;
            names.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        return names;
    }
}

// Gives `to` what else of `from` a copy keeps, each where the file system
// keeps it and the process may set it (FUSE's FAT keeps none of it but the
// times): the owner and group first, as a change of either may clear the
// set-user and set-group bits; the extended attributes, the access control
// list among them; the permission bits; the times last, as setting anything
// else may move them.
void CopyAttributes(FileHandle from, const struct stat& info, FileHandle to)
{
    if (::fchown(to, info.st_uid, info.st_gid) != 0)
        static_cast<void>(::fchown(to, static_cast<uid_t>(-1), info.st_gid));
    for (const std::string& name : ExtendedAttributeNames(from)) {
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0)
            continue;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        // One the process may not set (another's security label, say) is left out.
        if (read >= 0)
            static_cast<void>(::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0));
    }
    static_cast<void>(::fchmod(to, info.st_mode & 07777));
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    static_cast<void>(::futimens(to, times));
}

} // namespace

bool CopyFileNoReplace(const std::wstring& from, const std::wstring& to)
{
    const FileHandle source = OpenRegular(from, O_RDONLY | O_NOFOLLOW, 0);
    if (source == INVALID_HANDLE_VALUE)
        return false;
    struct stat info {};
    if (::fstat(source, &info) != 0) {
        const int error = errno;
        ::close(source);
        errno = error;
        return false;
    }
    const FileHandle target = CreateNewPrivateFile(to);
    if (target == INVALID_HANDLE_VALUE) {
        const int error = errno;
        ::close(source);
        errno = error;
        return false;
    }
    // The room first: a full disk fails at once, before any copying.
    int error = ReserveRoom(target, 0, info.st_size);
    if (error == 0) {
        const bool ok = CopyContent(source, target);
        error = ok ? 0 : errno;
        if (ok)
            CopyAttributes(source, info, target);
    }
    if (::close(target) != 0 && error == 0)
        error = errno;
    ::close(source);
    if (error != 0) {
        ::unlink(Native(to).c_str());
        errno = error;
        return false;
    }
    return true;
}

bool DeleteFile(const std::wstring& path) { return ::unlink(Native(path).c_str()) == 0; }

bool SetLastWriteTime(const std::wstring& path, const FILETIME& lastWriteTime)
{
    // The access time too: FAT through FUSE sets neither when only one is given.
    struct timespec times[2] = {{}, FileTimeToTimespec(lastWriteTime)};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    return ::utimensat(AT_FDCWD, Native(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsSymbolicLink(const std::wstring& path)
{
    struct stat info {};
    return ::lstat(Native(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsWritableFile(const std::wstring& path)
{
    const std::string native = Native(path);
    struct stat info {};
    return ::lstat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) == 0;
}

bool CreateHardLink(const std::wstring& existing, const std::wstring& link)
{
    return ::linkat(AT_FDCWD, Native(existing).c_str(), AT_FDCWD, Native(link).c_str(), 0) == 0;
}

int FolderWriteError(const std::wstring& folder)
{
    std::string path = Native(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Up to the nearest part that exists: the folder itself, or the parent in
    // which the missing ones would be made.
    struct stat info {};
    while (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return errno;
        const auto slash = path.rfind('/');
        if (slash == std::string::npos)
            path = ".";
        else
            path = slash == 0 ? "/" : path.substr(0, slash);
    }
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

FilePermissions PermissionsOf(const std::wstring& model)
{
    struct stat info {};
    if (model.empty() || ::stat(Native(model).c_str(), &info) != 0)
        return {static_cast<unsigned>(0666 & ~CurrentUmask()), -1};
    return {static_cast<unsigned>(info.st_mode & 07777), static_cast<long>(info.st_gid)};
}

void ApplyPermissions(FileHandle file, const FilePermissions& permissions)
{
    // The group first: a change of group may clear the set-group bit.
    if (permissions.group >= 0)
        static_cast<void>(::fchown(file, static_cast<uid_t>(-1), static_cast<gid_t>(permissions.group)));
    static_cast<void>(::fchmod(file, static_cast<mode_t>(permissions.mode)));
}

namespace {

// Whether the process may write the file an O_PATH descriptor names, asked
// of that very file (the system's rule, access lists included); where the
// kernel takes no empty path for it, through the process's descriptor table.
bool MayWriteFileOf(int pathDescriptor)
{
    if (::faccessat(pathDescriptor, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    const std::string path = "/proc/self/fd/" + std::to_string(pathDescriptor);
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

FilePermissions NewFilePermissions() { return {static_cast<unsigned>(0666 & ~CurrentUmask()), -1}; }

} // namespace

HeldFolder::HeldFolder(const std::wstring& folder)
    : m_folder(::open(folder.empty() ? "." : Native(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
}

HeldFolder::~HeldFolder()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

bool HeldFolder::Look(const std::wstring& name, NameLook& look) const
{
    look = NameLook();
    if (m_folder < 0) {
        errno = EBADF;
        return false;
    }
    const PathDescriptor entry(::openat(m_folder, Native(name).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.fd < 0)
        return errno == ENOENT;
    struct stat info {};
    if (::fstat(entry.fd, &info) != 0)
        return false;
    look.exists = true;
    FillInformation(info, look.information);
    look.isLink = S_ISLNK(info.st_mode);
    look.linkCount = static_cast<ULONGLONG>(info.st_nlink);
    look.writable = S_ISREG(info.st_mode) && MayWriteFileOf(entry.fd);
    look.permissions = {static_cast<unsigned>(info.st_mode & 07777), static_cast<long>(info.st_gid)};
    if (!look.isLink)
        return true;
    // The link looked at is read through its own descriptor; what it leads
    // to can only be found by its path.
    look.permissions = NewFilePermissions();
    std::string destination(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = ::readlinkat(entry.fd, "", destination.data(), destination.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= destination.size())
        return true;
    destination.resize(static_cast<std::size_t>(length));
    struct stat behind {};
    if (::fstatat(destination.front() == '/' ? AT_FDCWD : m_folder, destination.c_str(), &behind, 0) == 0)
        look.permissions = {static_cast<unsigned>(behind.st_mode & 07777), static_cast<long>(behind.st_gid)};
    return true;
}

bool HeldFolder::StillHolds(const std::string& name, const NameLook& found) const
{
    struct stat info {};
    if (::fstatat(m_folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && !found.exists;
    return found.exists && static_cast<ULONGLONG>(info.st_dev) == found.information.device &&
           static_cast<ULONGLONG>(info.st_ino) == found.information.inode;
}

bool HeldFolder::Holds(const std::string& name, FileHandle file) const
{
    struct stat named {};
    struct stat opened {};
    return ::fstatat(m_folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(file, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool HeldFolder::ReplaceLookedAt(FileHandle file, const std::wstring& from, const std::wstring& name,
                                 const NameLook& found) const
{
    if (m_folder < 0) {
        errno = EBADF;
        return false;
    }
    if (found.information.isFolder) {
        errno = EISDIR;
        return false;
    }
    const std::string source = Native(from);
    const std::string target = Native(name);
    // An exchange never lets go of what the name holds: it comes out at the
    // source's name, where it can be checked, and put back when it is not
    // what was looked at.
    if (::renameat2(m_folder, source.c_str(), m_folder, target.c_str(),
                    found.exists ? RENAME_EXCHANGE : RENAME_NOREPLACE) != 0) {
        // A name taken since it was found free.
        if (errno == EEXIST && !found.exists)
            errno = ESTALE;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without either (FAT through FUSE answers EINVAL):
        // the plain rename replaces whatever holds the name by then, so the
        // name is looked at once more just before it, which narrows the gap
        // but cannot close it.
        if (!StillHolds(target, found)) {
            errno = ESTALE;
            return false;
        }
        return ::renameat(m_folder, source.c_str(), m_folder, target.c_str()) == 0;
    }
    if (!found.exists)
        return true;
    if (StillHolds(source, found) && Holds(target, file)) {
        // The old object under the source's name is only what the exchange left.
        static_cast<void>(::unlinkat(m_folder, source.c_str(), 0));
        return true;
    }
    // The name was changed after the look: what it holds now goes back.
    static_cast<void>(::renameat2(m_folder, source.c_str(), m_folder, target.c_str(), RENAME_EXCHANGE));
    errno = ESTALE;
    return false;
}

std::wstring GetHomeFolder()
{
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable != '\0') {
        home = variable;
    } else {
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
            home = found->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return FileNameToWide(home);
}

std::wstring GetUserDataFolder()
{
    if (const char* variable = std::getenv("XDG_DATA_HOME"); variable != nullptr && variable[0] == '/') {
        std::string folder = variable;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return FileNameToWide(folder);
    }
    return GetHomeFolder() + L"/.local/share";
}

std::wstring GetUserCacheFolder()
{
    if (const char* variable = std::getenv("XDG_CACHE_HOME"); variable != nullptr && variable[0] == '/') {
        std::string folder = variable;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return FileNameToWide(folder);
    }
    // Not the password database's home: a run without one keeps no cache.
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? FileNameToWide(home) + L"/.cache" : std::wstring();
}

std::wstring GetUserLogonName()
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        found->pw_name == nullptr)
        return std::wstring();
    const std::string name = found->pw_name;
    // The name becomes part of a file name.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::wstring();
    return FileNameToWide(name);
}

std::wstring GetTempPath()
{
    const char* folder = std::getenv("TMPDIR");
    std::wstring path = FileNameToWide(folder != nullptr && *folder != '\0' ? folder : "/tmp");
    if (path.back() != L'/')
        path += L'/';
    return path;
}

std::wstring FolderOf(const std::wstring& path)
{
    const auto slash = path.rfind(L'/');
    return slash == std::wstring::npos ? L"./" : path.substr(0, slash + 1);
}

int GetLastError() { return errno; }

std::wstring SystemErrorText(int error) { return Utf8ToWide(std::generic_category().message(error)); }

} // namespace QV::Platform
