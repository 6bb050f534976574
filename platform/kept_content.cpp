#include "platform/kept_content.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_handle_detail.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

using Detail::CopyContent;
using Detail::PathDescriptor;
using Detail::ReserveRoom;

std::string Native(const std::wstring& path) { return WideToFileName(path); }

// The old content of a file that a copy rewrites is kept under a name in the
// user's data folder, which outlasts a restart (the temporary folder may be
// emptied by one), so that after a run ended during the copy (killed, the
// power gone) the next one puts it back. Beside it: a note of the file it
// belongs to (one item a line: its device and inode, its old and new sizes,
// its old access and write times, its path), and the hashes of the new
// content's pages (FNV-1a, 64 bits), by which the next run tells a file the
// cut copy left (new pages, then old ones: a write cut short by the end of the
// process ends at a page's edge) from one changed since. All are on the disk
// before the file is first changed. The copy holds a lock on the note, so
// that another run never takes a copy going on for one cut short.
constexpr std::size_t kPage = 4096;

uint64_t PageHash(const char* bytes, std::size_t length)
{
    uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return hash;
}

// The hashes of the pages of all of `file`, read from its start.
bool PageHashes(FileHandle file, std::vector<uint64_t>& hashes)
{
    hashes.clear();
    char page[kPage];
    for (off_t at = 0;; at += static_cast<off_t>(kPage)) {
        const ssize_t n = ::pread(file, page, kPage, at);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        hashes.push_back(PageHash(page, static_cast<std::size_t>(n)));
    }
}

// Makes the folder and its missing parents, the new ones private.
bool MakeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        if (::mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    return true;
}

// Gives the kept old content at `kept` of the file `target` a visible name
// in its folder, "photo (old content).jpg" for "photo.jpg" (numbered when that
// is taken); returns where it is then.
std::wstring NameKeptContentVisibly(const std::string& kept, const std::wstring& target)
{
    const std::wstring name = target.substr(FolderOf(target).size());
    // The extension after the last dot that does not begin the name.
    const std::size_t dot = name.rfind(L'.');
    const std::size_t split = dot == std::wstring::npos || dot == 0 ? name.size() : dot;
    const std::wstring folder = FolderOf(FileNameToWide(kept));
    for (int number = 1; number <= 100; ++number) {
        const std::wstring suffix = number == 1 ? L" (old content)" : L" (old content " + std::to_wstring(number) + L")";
        const std::wstring candidate = folder + name.substr(0, split) + suffix + name.substr(split);
        if (MoveFileNoReplace(FileNameToWide(kept), candidate))
            return candidate;
        if (errno != EEXIST)
            break;
    }
    return FileNameToWide(kept);
}

// Writes the content of `kept` back over `file` and cuts it to `size`: the
// old bytes need no more room than they had.
bool PutBackContent(FileHandle kept, FileHandle file, off_t size)
{
    struct stat info {};
    return ::lseek(kept, 0, SEEK_SET) == 0 && ::lseek(file, 0, SEEK_SET) == 0 && CopyContent(kept, file) &&
           ::fstat(file, &info) == 0 && (info.st_size == size || ::ftruncate(file, size) == 0);
}

// The whole content of a file, kept aside while a copy rewrites it (see
// above). Removed with its note when it goes out of scope, unless it was
// given a visible name because it could not be put back.
class KeptContent {
public:
    KeptContent() = default;
    KeptContent(const KeptContent&) = delete;
    KeptContent& operator=(const KeptContent&) = delete;
    ~KeptContent()
    {
        if (m_fd >= 0)
            Remove();
    }

    // The folder it goes to.
    static std::string Folder() { return Native(GetKeptContentFolder()); }

    // Copies the whole of `file` (described by `info`, named `path`, to be
    // rewritten with `newSize` bytes) aside with its note; false with errno
    // set when it cannot.
    bool Take(FileHandle file, const struct stat& info, const std::wstring& path, FileHandle source, off_t newSize)
    {
        std::vector<uint64_t> hashes;
        if (!PageHashes(source, hashes))
            return false;
        const std::string folder = Folder();
        std::string pattern = folder + "QVXXXXXX";
        if (!MakeFolders(folder) || (m_fd = ::mkostemp(pattern.data(), O_CLOEXEC)) < 0)
            return false;
        m_path = std::move(pattern);
        const std::string notePath = m_path + ".note";
        m_note = ::open(notePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        char sizes[160];
        std::snprintf(sizes, sizeof sizes, "%llu %llu\n%lld %lld\n%lld.%09ld %lld.%09ld\n",
                      static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                      static_cast<long long>(info.st_size), static_cast<long long>(newSize),
                      static_cast<long long>(info.st_atim.tv_sec), info.st_atim.tv_nsec,
                      static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
        const std::string note = sizes + Native(path) + "\n";
        const PathDescriptor pages(::open((m_path + ".pages").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        const auto hashBytes = static_cast<DWORD>(hashes.size() * sizeof(uint64_t));
        DWORD written = 0;
        const bool ok = m_note >= 0 && ::flock(m_note, LOCK_EX | LOCK_NB) == 0 && ::lseek(file, 0, SEEK_SET) == 0 &&
                        CopyContent(file, m_fd) && ::fsync(m_fd) == 0 && pages.fd >= 0 &&
                        (hashes.empty() || WriteFile(pages.fd, hashes.data(), hashBytes, written)) &&
                        ::fsync(pages.fd) == 0 &&
                        WriteFile(m_note, note.data(), static_cast<DWORD>(note.size()), written) &&
                        ::fsync(m_note) == 0;
        if (ok) {
            const PathDescriptor folderEntry(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            static_cast<void>(::fsync(folderEntry.fd));
            return true;
        }
        const int error = errno != 0 ? errno : EIO;
        Remove();
        errno = error;
        return false;
    }
    bool Taken() const { return m_fd >= 0; }

    // Writes the old content back over `file` and cuts it to that size.
    bool PutBack(FileHandle file, off_t size)
    {
        return PutBackContent(m_fd, file, size);
    }

    // Keeps the old content of `target` (a path) under a visible name in its
    // folder; returns where it is.
    std::wstring KeepVisibly(const std::wstring& target)
    {
        const std::wstring kept = NameKeptContentVisibly(m_path, target);
        ::unlink((m_path + ".note").c_str());
        ::unlink((m_path + ".pages").c_str());
        ::close(std::exchange(m_note, -1));
        ::close(std::exchange(m_fd, -1));
        return kept;
    }

private:
    // The note goes first: old content without a note is a copy that ended.
    void Remove()
    {
        if (m_note >= 0) {
            ::unlink((m_path + ".note").c_str());
            ::close(std::exchange(m_note, -1));
        }
        ::unlink((m_path + ".pages").c_str());
        if (m_fd >= 0) {
            ::close(std::exchange(m_fd, -1));
            ::unlink(m_path.c_str());
        }
    }

    int m_fd = -1;
    int m_note = -1;
    std::string m_path;
};

// Cuts `file` back to `size` where it is not that size (a file system such
// as FAT through FUSE refuses a cut to the size a file already has).
bool CutBack(FileHandle file, off_t size)
{
    struct stat info {};
    return ::fstat(file, &info) == 0 && (info.st_size == size || ::ftruncate(file, size) == 0);
}

} // namespace

bool CopyFileInto(FileHandle source, FileHandle target, const std::wstring& targetPath, CopyFailure& failure)
{
    failure = CopyFailure();
    struct stat sourceInfo {};
    struct stat targetInfo {};
    if (::fstat(source, &sourceInfo) != 0 || ::fstat(target, &targetInfo) != 0) {
        failure.error = errno;
        return false;
    }
    const off_t oldSize = targetInfo.st_size;
    const off_t newSize = sourceInfo.st_size;
    // Room reserved or checked is no promise that every write goes through (a
    // file system that cannot reserve, another writer filling the disk, an
    // I/O error): the old content is kept aside first, and a copy that fails
    // part-way puts it back. Without a way back, nothing is changed. Kept
    // before the room is reserved, so that it needs the room of the old
    // content only.
    KeptContent kept;
    if (oldSize > 0 && !kept.Take(target, targetInfo, targetPath, source, newSize)) {
        failure.error = errno;
        failure.keepAsideFolder = FileNameToWide(KeptContent::Folder());
        // Read, not written: only its access time may have moved.
        struct stat now {};
        if (::fstat(target, &now) == 0 && (now.st_atim.tv_sec != targetInfo.st_atim.tv_sec ||
                                          now.st_atim.tv_nsec != targetInfo.st_atim.tv_nsec)) {
            const struct timespec times[2] = {targetInfo.st_atim, targetInfo.st_mtim};
            failure.touched = ::futimens(target, times) == 0;
        }
        errno = failure.error;
        return false;
    }
    // Reserving the room fails at once when the disk is full, a quota or the
    // file-size limit is reached; it only ever adds zeros past the old end.
    int error = newSize > 0 ? ReserveRoom(target, oldSize, newSize) : 0;
    bool written = false;
    if (error == 0 && ::lseek(source, 0, SEEK_SET) == 0 && ::lseek(target, 0, SEEK_SET) == 0) {
        written = true;
        // A shorter content leaves the old tail behind until it is cut off.
        // The content is on the disk before it counts as copied: a file
        // system that writes late (NFS) reports its failures only then.
        const bool ok = CopyContent(source, target) && CutBack(target, newSize) &&
                        (::fdatasync(target) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP);
        if (!ok)
            error = errno != 0 ? errno : EIO;
    } else if (error == 0) {
        error = errno;
    }
    if (error == 0)
        return true;
    // The reason told is the copy's: putting things back is cleaning up.
    failure.error = error;
    failure.touched = true;
    if (written && kept.Taken()) {
        if (!kept.PutBack(target, oldSize))
            failure.oldContentAt = kept.KeepVisibly(targetPath);
    } else {
        static_cast<void>(CutBack(target, oldSize));
    }
    // Exactly as it was, its times too: a failed save is no change to the file.
    const struct timespec times[2] = {targetInfo.st_atim, targetInfo.st_mtim};
    static_cast<void>(::futimens(target, times));
    // On the disk before the old content kept aside goes.
    static_cast<void>(::fdatasync(target));
    errno = error;
    return false;
}

std::wstring GetKeptContentFolder() { return GetUserDataFolder() + L"/Quorvandale/Kept while copying/"; }

namespace {

// A note is a few short lines and a path: anything larger was not written by
// a copy, and is not read into memory.
constexpr off_t kLargestNote = 8192 + PATH_MAX;

// Whether a file of the kept content's folder may be believed and acted on:
// a regular file of the user's own (the effective user's) under this one name
// that no one else may write, as the web gallery's record asks of its file.
// Anything else may have been put there or changed by someone else, to have
// the recovery write bytes of their choosing into a file the user may write
// and they may not.
bool IsUsersAloneFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1 &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The same of a folder on the way to the kept content: the user's own, and
// no one else may add, remove or rename a name in it.
bool IsUsersAloneFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder of kept content as the start-up recovery may act on it: reached
// from the user's own data folder without a link, each folder below it the
// user's own that no one else may write, and its files opened through the
// descriptor of the folder so checked. A run with another account's
// environment (sudo -E, su -m) thus never takes that account's notes for its
// own. What it will not act on it names in `leftAlone`, once.
class KeptFolder {
public:
    KeptFolder(const std::string& path, std::vector<std::wstring>& leftAlone) : m_path(path), m_leftAlone(leftAlone)
    {
        const std::string data = Native(GetUserDataFolder());
        // The data folder may itself be a link the user made; it must lead to
        // the user's own folder.
        PathDescriptor at(::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (at.fd < 0) {
            LeaveAloneUnlessMissing(data);
            return;
        }
        if (::fstat(at.fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
            m_leftAlone.push_back(FileNameToWide(data));
            return;
        }
        // Each folder below it by name, from its parent's descriptor.
        for (std::size_t from = data.size() + 1, slash = 0; from < path.size(); from = slash + 1) {
            slash = path.find('/', from);
            if (slash == std::string::npos)
                slash = path.size();
            const std::string reached = path.substr(0, slash);
            const std::string part = path.substr(from, slash - from);
            PathDescriptor next(::openat(at.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
            if (next.fd < 0) {
                LeaveAloneUnlessMissing(reached);
                return;
            }
            if (::fstat(next.fd, &info) != 0 || !IsUsersAloneFolder(info)) {
                m_leftAlone.push_back(FileNameToWide(reached));
                return;
            }
            std::swap(at.fd, next.fd);
        }
        m_fd = std::exchange(at.fd, -1);
    }
    KeptFolder(const KeptFolder&) = delete;
    KeptFolder& operator=(const KeptFolder&) = delete;
    ~KeptFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Its names, listed through its descriptor; none when it is not to be
    // acted on.
    DIR* List() const
    {
        const int listed = m_fd >= 0 ? ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (entries == nullptr && listed >= 0)
            ::close(listed);
        return entries;
    }

    // Whether the note `noteName` and the kept and page-hash files beside it
    // are the user's alone (the two others may be missing), and the note of a
    // size a copy writes; else they are named to be left alone.
    bool HoldsOwnCopy(const std::string& noteName)
    {
        const std::string kept = noteName.substr(0, noteName.size() - 5);
        struct stat info {};
        bool own = ::fstatat(m_fd, noteName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && IsUsersAloneFile(info) &&
                   info.st_size <= kLargestNote;
        for (const std::string& beside : {kept, kept + ".pages"})
            own = own && (::fstatat(m_fd, beside.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                              ? IsUsersAloneFile(info)
                              : errno == ENOENT);
        if (!own)
            m_leftAlone.push_back(FileNameToWide(m_path + noteName));
        return own;
    }

    // Opens the file of the folder that `path` names (by its last part)
    // through the folder's descriptor, not through a link, without blocking;
    // -1 with errno set when it cannot, EPERM when it is not the user's alone.
    int Open(const std::string& path, int flags) const
    {
        const std::string name = path.substr(path.rfind('/') + 1);
        const int fd = ::openat(m_fd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !IsUsersAloneFile(info))) {
            ::close(fd);
            errno = EPERM;
            return -1;
        }
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }

private:
    // A folder not made yet holds nothing to act on; any other failure to
    // open it is told.
    void LeaveAloneUnlessMissing(const std::string& folder)
    {
        if (errno != ENOENT)
            m_leftAlone.push_back(FileNameToWide(folder));
    }

    int m_fd = -1;
    std::string m_path;
    std::vector<std::wstring>& m_leftAlone;
};

// What a note says (see KeptContent); false when it cannot be read whole.
struct KeptNote {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long oldSize = 0;
    long long newSize = 0;
    struct timespec accessed {};
    struct timespec modified {};
    std::string path;
};

bool ReadKeptNote(int fd, KeptNote& note)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n = 0; static_cast<off_t>(text.size()) <= kLargestNote &&
                        (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    long long accessed = 0, modified = 0;
    long accessedNs = 0, modifiedNs = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%llu %llu\n%lld %lld\n%lld.%ld %lld.%ld\n%n", &note.device, &note.inode,
                    &note.oldSize, &note.newSize, &accessed, &accessedNs, &modified, &modifiedNs, &consumed) != 8 ||
        consumed <= 0 || text.empty() || text.back() != '\n' || static_cast<off_t>(text.size()) > kLargestNote)
        return false;
    note.accessed = {static_cast<time_t>(accessed), accessedNs};
    note.modified = {static_cast<time_t>(modified), modifiedNs};
    note.path = text.substr(static_cast<std::size_t>(consumed), text.size() - static_cast<std::size_t>(consumed) - 1);
    return !note.path.empty() && note.path.front() == '/';
}

enum class CopyState { CutShort, Whole, ChangedSince };

// Whether `file` is as a copy whose note is `note` left it: its content new
// pages (by the hashes at `pagesPath`), then old ones (`kept`, zeros past its
// end where the room was reserved), at a size the copy gives; or the whole
// new content.
CopyState StateOf(const KeptFolder& folder, FileHandle file, FileHandle kept, const std::string& pagesPath,
                  const KeptNote& note)
{
    struct stat info {};
    if (::fstat(file, &info) != 0)
        return CopyState::ChangedSince;
    std::vector<uint64_t> hashes;
    if (const PathDescriptor pages(folder.Open(pagesPath, O_RDONLY)); pages.fd >= 0) {
        struct stat pagesInfo {};
        if (::fstat(pages.fd, &pagesInfo) != 0)
            return CopyState::ChangedSince;
        hashes.resize(static_cast<std::size_t>(pagesInfo.st_size) / sizeof(uint64_t));
        DWORD read = 0;
        if (!hashes.empty() && !ReadFile(pages.fd, hashes.data(), static_cast<DWORD>(pagesInfo.st_size), read))
            return CopyState::ChangedSince;
    }
    const long long size = info.st_size;
    if (size != note.oldSize && size != note.newSize && size != std::max(note.oldSize, note.newSize))
        return CopyState::ChangedSince;
    char page[kPage];
    char old[kPage];
    // New pages as long as they are new (a page the same in both counts as
    // new), then old ones to the end.
    std::size_t index = 0;
    off_t at = 0;
    for (; at < size && index < hashes.size(); at += static_cast<off_t>(kPage), ++index) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<long long>(static_cast<long long>(kPage), note.newSize - at));
        if (::pread(file, page, length, at) != static_cast<ssize_t>(length) || PageHash(page, length) != hashes[index])
            break;
    }
    // The last new page may be part of a page, the old tail after it.
    at = std::min(at, static_cast<off_t>(note.newSize));
    if (at == note.newSize && size == note.newSize && index == hashes.size())
        return CopyState::Whole;
    for (; at < size; at += static_cast<off_t>(kPage)) {
        const std::size_t length = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(kPage), size - at));
        std::memset(old, 0, length);
        if (::pread(file, page, length, at) != static_cast<ssize_t>(length) || ::pread(kept, old, length, at) < 0 ||
            std::memcmp(page, old, length) != 0)
            return CopyState::ChangedSince;
    }
    return CopyState::CutShort;
}

// Puts the old content kept at `keptPath` back into the file its note names
// when that file is still as the cut copy left it; else keeps it under a
// visible name. Returns what became of it; nothing where the copy was whole
// after all (the new content stays) or the old content is gone.
std::optional<InterruptedCopy> RecoverInterruptedCopy(const KeptFolder& folder, const std::string& keptPath,
                                                      const KeptNote& note)
{
    InterruptedCopy result;
    result.file = FileNameToWide(note.path);
    const int kept = folder.Open(keptPath, O_RDONLY);
    if (kept < 0)
        return std::nullopt;
    FileInformation expected;
    expected.device = note.device;
    expected.inode = note.inode;
    const FileHandle file = OpenSameFileForUpdate(result.file, expected);
    bool putBack = false;
    if (file != INVALID_HANDLE_VALUE) {
        const CopyState state = StateOf(folder, file, kept, keptPath + ".pages", note);
        if (state == CopyState::Whole) {
            // The copy was whole: the new content stays.
            ::close(file);
            ::close(kept);
            ::unlink(keptPath.c_str());
            return std::nullopt;
        }
        putBack = state == CopyState::CutShort && PutBackContent(kept, file, static_cast<off_t>(note.oldSize));
        if (putBack) {
            const struct timespec times[2] = {note.accessed, note.modified};
            static_cast<void>(::futimens(file, times));
            putBack = ::fdatasync(file) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
        }
        ::close(file);
    }
    ::close(kept);
    if (putBack)
        ::unlink(keptPath.c_str());
    else
        result.oldContentAt = NameKeptContentVisibly(keptPath, result.file);
    return result;
}

} // namespace

std::vector<InterruptedCopy> RecoverInterruptedCopies()
{
    std::vector<std::wstring> leftAlone;
    return RecoverInterruptedCopies(leftAlone);
}

std::vector<InterruptedCopy> RecoverInterruptedCopies(std::vector<std::wstring>& leftAlone)
{
    std::vector<InterruptedCopy> recovered;
    const std::string folder = Native(GetKeptContentFolder());
    KeptFolder own(folder, leftAlone);
    const auto close = [](DIR* open) { ::closedir(open); };
    std::unique_ptr<DIR, decltype(close)> entries(own.List(), close);
    if (!entries)
        return recovered;
    std::vector<std::string> notes;
    while (const struct dirent* entry = ::readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (name.size() == 13 && name.rfind("QV", 0) == 0 && name.ends_with(".note"))
            notes.push_back(name);
    }
    for (const std::string& name : notes) {
        const std::string notePath = folder + name;
        const std::string keptPath = notePath.substr(0, notePath.size() - 5);
        if (!own.HoldsOwnCopy(name))
            continue;
        const PathDescriptor note(own.Open(notePath, O_RDWR));
        // A copy going on in another run holds its note.
        if (note.fd < 0 || ::flock(note.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        KeptNote said;
        // A note not written whole: the file was not changed yet.
        if (!ReadKeptNote(note.fd, said)) {
            ::unlink(notePath.c_str());
            ::unlink(keptPath.c_str());
            ::unlink((keptPath + ".pages").c_str());
            continue;
        }
        std::optional<InterruptedCopy> copy = RecoverInterruptedCopy(own, keptPath, said);
        ::unlink(notePath.c_str());
        ::unlink((keptPath + ".pages").c_str());
        if (copy)
            recovered.push_back(std::move(*copy));
    }
    return recovered;
}

} // namespace QV::Platform
