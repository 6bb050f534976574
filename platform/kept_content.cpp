#include "platform/kept_content.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
// its old access and write times, its path; then, after a NUL that no path
// holds, items "name value" each ending in a newline, which a note of an
// earlier version lacks), and the hashes of the new content's pages (FNV-1a,
// 64 bits), by which the next run tells a file the cut copy left (each page
// new or old: a write cut short by the end of the process ends at a page's
// edge, and a power cut loses pages in any order) from one changed since. All
// are on the disk before the file is first changed.
//
// The note is written under a name the next run does not take for a note
// (".writing"), locked, and only then given its own name: a note that can be
// found is whole, and its lock tells a copy going on in another run from one
// cut short. What a run ended before its note was named leaves (the file not
// yet changed) is removed by a later run only while it holds the folder's
// lock, which each run holds shared while it keeps old content aside.
constexpr std::size_t kPage = 4096;
constexpr const char* kNoteSuffix = ".note";
constexpr const char* kUnnamedNoteSuffix = ".writing";
constexpr const char* kPagesSuffix = ".pages";
// The items of a note that name the whole new output: beside the file (its
// name), or in the temporary folder where the file's folder took no new file
// (its path).
constexpr const char* kOutputItem = "output ";
constexpr const char* kTemporaryOutputItem = "temporary output ";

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

// The last part of a path.
std::string LastPart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Gives the kept old content at `kept` of the file `target` a visible name
// in its folder, "photo (old content).jpg" for "photo.jpg" (numbered when that
// is taken); returns where it is then.
std::wstring NameKeptContentVisibly(const std::string& kept, const std::wstring& target)
{
    const std::wstring name = target.substr(target.rfind(L'/') + 1);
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

// Renames within one folder, never over a name that is taken where the file
// system can refuse that.
bool RenameInFolder(int folder, const char* from, const char* to)
{
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return true;
    return (errno == EINVAL || errno == ENOSYS) && ::renameat(folder, from, folder, to) == 0;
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
    // rewritten with `newSize` bytes from `source`, which lies at `sourcePath`
    // when that is not empty) aside with its note; false with errno set when
    // it cannot.
    bool Take(FileHandle file, const struct stat& info, const std::wstring& path, FileHandle source,
              const std::wstring& sourcePath, off_t newSize)
    {
        std::vector<uint64_t> hashes;
        if (!PageHashes(source, hashes))
            return false;
        const std::string folder = Folder();
        if (!MakeFolders(folder))
            return false;
        // Held (shared) until the note has its name: until then what is made
        // here is no leftover for another run to remove. A file system that
        // locks no folders lets no run remove such leftovers either.
        const PathDescriptor folderEntry(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folderEntry.fd < 0)
            return false;
        while (::flock(folderEntry.fd, LOCK_SH) != 0 && errno == EINTR) {
        }
        std::string pattern = folder + "QVXXXXXX";
        if ((m_fd = ::mkostemp(pattern.data(), O_CLOEXEC)) < 0)
            return false;
        m_path = std::move(pattern);
        const std::string name = LastPart(m_path);
        m_note = ::openat(folderEntry.fd, (name + kUnnamedNoteSuffix).c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        char sizes[160];
        std::snprintf(sizes, sizeof sizes, "%llu %llu\n%lld %lld\n%lld.%09ld %lld.%09ld\n",
                      static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                      static_cast<long long>(info.st_size), static_cast<long long>(newSize),
                      static_cast<long long>(info.st_atim.tv_sec), info.st_atim.tv_nsec,
                      static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
        std::string note = sizes + Native(path) + "\n";
        // Only an output beside the file, by its name, or in the user's
        // temporary folder: the next run removes nothing elsewhere.
        if (!sourcePath.empty() && FolderOf(sourcePath) == FolderOf(path))
            note += std::string(1, '\0') + kOutputItem + LastPart(Native(sourcePath)) + "\n";
        else if (!sourcePath.empty() && FolderOf(sourcePath) == GetTempPath())
            note += std::string(1, '\0') + kTemporaryOutputItem + Native(sourcePath) + "\n";
        const PathDescriptor pages(::openat(folderEntry.fd, (name + kPagesSuffix).c_str(),
                                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        const auto hashBytes = static_cast<DWORD>(hashes.size() * sizeof(uint64_t));
        DWORD written = 0;
        const bool ok = m_note >= 0 && ::flock(m_note, LOCK_EX | LOCK_NB) == 0 && ::lseek(file, 0, SEEK_SET) == 0 &&
                        CopyContent(file, m_fd) && ::fsync(m_fd) == 0 && pages.fd >= 0 &&
                        (hashes.empty() || WriteFile(pages.fd, hashes.data(), hashBytes, written)) &&
                        ::fsync(pages.fd) == 0 &&
                        WriteFile(m_note, note.data(), static_cast<DWORD>(note.size()), written) &&
                        ::fsync(m_note) == 0 &&
                        RenameInFolder(folderEntry.fd, (name + kUnnamedNoteSuffix).c_str(), (name + kNoteSuffix).c_str());
        if (ok) {
            m_named = true;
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
        ::unlink(NotePath().c_str());
        ::unlink((m_path + kPagesSuffix).c_str());
        ::close(std::exchange(m_note, -1));
        ::close(std::exchange(m_fd, -1));
        return kept;
    }

private:
    std::string NotePath() const { return m_path + (m_named ? kNoteSuffix : kUnnamedNoteSuffix); }

    // The note goes first: old content without a note is a copy that ended.
    void Remove()
    {
        if (m_note >= 0) {
            ::unlink(NotePath().c_str());
            ::close(std::exchange(m_note, -1));
        }
        ::unlink((m_path + kPagesSuffix).c_str());
        if (m_fd >= 0) {
            ::close(std::exchange(m_fd, -1));
            ::unlink(m_path.c_str());
        }
    }

    int m_fd = -1;
    int m_note = -1;
    // Whether the note has its own name yet.
    bool m_named = false;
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

bool CopyFileInto(FileHandle source, FileHandle target, const std::wstring& targetPath, CopyFailure& failure,
                  const std::wstring& sourcePath)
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
    // The note names the file by a path any later run can follow.
    if (oldSize > 0 && (targetPath.empty() || targetPath.front() != L'/')) {
        failure.error = EINVAL;
        errno = EINVAL;
        return false;
    }
    KeptContent kept;
    if (oldSize > 0 && !kept.Take(target, targetInfo, targetPath, source, sourcePath, newSize)) {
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
            // The folder that holds the files must be the user's alone; one
            // above it need only be the user's own (other parts of the
            // program make "Quorvandale" under the user's mask, which may
            // let the user's group write): whoever may rename in it still
            // cannot put a folder of the user's own holding files of the
            // user's own in the place of the kept one.
            const bool last = slash == path.size() || path.find_first_not_of('/', slash) == std::string::npos;
            if (::fstat(next.fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
                (last && !IsUsersAloneFolder(info))) {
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

    // A descriptor of its own of the folder (for a lock of its own); -1 when
    // it is not to be acted on.
    int Reopen() const
    {
        return m_fd >= 0 ? ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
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

// What a note says (see KeptContent).
struct KeptNote {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long oldSize = 0;
    long long newSize = 0;
    struct timespec accessed {};
    struct timespec modified {};
    std::string path;
    // The name of the whole new output beside the file; empty when none.
    std::string output;
    // The path of the whole new output in the temporary folder; empty when none.
    std::string temporaryOutput;
};

enum class NoteText {
    Read,
    // Not written whole: an earlier version made its note before writing
    // it, and a run ended then had not changed the file yet.
    Unfinished,
    // Whole, but not understood: the file may have been changed, so its old
    // content is kept.
    NotUnderstood,
};

NoteText ReadKeptNote(int fd, KeptNote& note)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n = 0; static_cast<off_t>(text.size()) <= kLargestNote &&
                        (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    // What an earlier version wrote, then the items that came later.
    const std::size_t end = text.find('\0');
    const std::string head = text.substr(0, end);
    if (head.empty() || head.back() != '\n')
        return NoteText::Unfinished;
    long long accessed = 0, modified = 0;
    long accessedNs = 0, modifiedNs = 0;
    int consumed = 0;
    if (std::sscanf(head.c_str(), "%llu %llu\n%lld %lld\n%lld.%ld %lld.%ld\n%n", &note.device, &note.inode,
                    &note.oldSize, &note.newSize, &accessed, &accessedNs, &modified, &modifiedNs, &consumed) != 8 ||
        consumed <= 0 || static_cast<off_t>(text.size()) > kLargestNote)
        return NoteText::NotUnderstood;
    note.accessed = {static_cast<time_t>(accessed), accessedNs};
    note.modified = {static_cast<time_t>(modified), modifiedNs};
    note.path = head.substr(static_cast<std::size_t>(consumed), head.size() - static_cast<std::size_t>(consumed) - 1);
    for (std::size_t at = end; at != std::string::npos && at < text.size();) {
        const std::size_t next = text.find('\0', at + 1);
        const std::string item = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (item.empty() || item.back() != '\n')
            return NoteText::NotUnderstood;
        if (item.rfind(kOutputItem, 0) == 0)
            note.output = item.substr(std::strlen(kOutputItem), item.size() - std::strlen(kOutputItem) - 1);
        else if (item.rfind(kTemporaryOutputItem, 0) == 0)
            note.temporaryOutput =
                item.substr(std::strlen(kTemporaryOutputItem), item.size() - std::strlen(kTemporaryOutputItem) - 1);
        at = next;
    }
    if (note.path.empty() || note.path.front() != '/' || note.oldSize < 0 || note.newSize < 0 ||
        note.output.find('/') != std::string::npos ||
        (!note.temporaryOutput.empty() && note.temporaryOutput.front() != '/'))
        return NoteText::NotUnderstood;
    return NoteText::Read;
}

enum class CopyState { CutShort, Whole, ChangedSince };

// The hashes of the new content's pages kept at `pagesPath`, for `newSize`
// bytes; none where they cannot be read whole (then no page counts as new).
std::vector<uint64_t> KeptPageHashes(const KeptFolder& folder, const std::string& pagesPath, long long newSize)
{
    std::vector<uint64_t> hashes;
    const PathDescriptor pages(folder.Open(pagesPath, O_RDONLY));
    struct stat pagesInfo {};
    const auto count = static_cast<std::size_t>((newSize + static_cast<long long>(kPage) - 1) / static_cast<long long>(kPage));
    if (pages.fd < 0 || ::fstat(pages.fd, &pagesInfo) != 0 ||
        static_cast<unsigned long long>(pagesInfo.st_size) != count * sizeof(uint64_t))
        return hashes;
    hashes.resize(count);
    DWORD read = 0;
    if (count > 0 && (!ReadFile(pages.fd, hashes.data(), static_cast<DWORD>(pagesInfo.st_size), read) ||
                      read != static_cast<DWORD>(pagesInfo.st_size)))
        hashes.clear();
    return hashes;
}

// Whether `file` holds just what a copy whose note is `note` can leave: at a
// size between the old and the new one (a file grows page by page where no
// room is reserved, and a way back cut short can leave any of them), each
// page the new content's (by `hashes`; its old tail after the new content's
// end) or the old one's (`kept`, zeros past its end where the room was
// reserved), in any order. Whole: the new content and its size.
CopyState StateOf(FileHandle file, FileHandle kept, const std::vector<uint64_t>& hashes, const KeptNote& note)
{
    struct stat info {};
    if (::fstat(file, &info) != 0)
        return CopyState::ChangedSince;
    const long long size = info.st_size;
    if (size < std::min(note.oldSize, note.newSize) || size > std::max(note.oldSize, note.newSize))
        return CopyState::ChangedSince;
    const bool hashesKnown = note.newSize == 0 || !hashes.empty();
    bool allNew = hashesKnown;
    char page[kPage];
    char old[kPage];
    for (off_t at = 0; at < size; at += static_cast<off_t>(kPage)) {
        const std::size_t length = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(kPage), size - at));
        std::memset(old, 0, length);
        if (::pread(file, page, length, at) != static_cast<ssize_t>(length) || ::pread(kept, old, length, at) < 0)
            return CopyState::ChangedSince;
        // The new content's part of this page, if any.
        const std::size_t newLength =
            at < note.newSize ? static_cast<std::size_t>(std::min<long long>(static_cast<long long>(kPage), note.newSize - at)) : 0;
        const bool isNew = hashesKnown && newLength > 0 && newLength <= length &&
                           PageHash(page, newLength) == hashes[static_cast<std::size_t>(at) / kPage] &&
                           std::memcmp(page + newLength, old + newLength, length - newLength) == 0;
        allNew = allNew && isNew;
        if (!isNew && std::memcmp(page, old, length) != 0)
            return CopyState::ChangedSince;
    }
    return allNew && size == note.newSize ? CopyState::Whole : CopyState::CutShort;
}

// The regular file `name` in the folder `folder`, opened to read and write
// without following a link and without blocking on a FIFO; -1 with errno set
// (ELOOP for a link, ENODEV for anything else that is no regular file).
int OpenRegularIn(int folder, const char* name, int access)
{
    const int fd = ::openat(folder, name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        errno = S_ISREG(info.st_mode) ? error : ENODEV;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Another name in the folder `folder` (at `folderPath`) of the file the note
// names by its device and inode, when it still holds the cut copy; empty when
// none is found there.
std::string CutCopyElsewhere(int folder, const std::string& folderPath, FileHandle kept,
                             const std::vector<uint64_t>& hashes, const KeptNote& note, CopyState& state)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return std::string();
    const auto close = [](DIR* open) { ::closedir(open); };
    std::unique_ptr<DIR, decltype(close)> entries(::fdopendir(listed), close);
    if (!entries) {
        ::close(listed);
        return std::string();
    }
    while (const struct dirent* entry = ::readdir(entries.get())) {
        if (entry->d_ino != note.inode)
            continue;
        const PathDescriptor other(OpenRegularIn(folder, entry->d_name, O_RDONLY));
        struct stat info {};
        if (other.fd < 0 || ::fstat(other.fd, &info) != 0 || info.st_dev != note.device || info.st_ino != note.inode)
            continue;
        state = StateOf(other.fd, kept, hashes, note);
        if (state != CopyState::ChangedSince)
            return folderPath + entry->d_name;
    }
    state = CopyState::ChangedSince;
    return std::string();
}

// What became of a cut copy: nothing to tell (the copy was whole, the old
// content is gone), or not settled yet (the file is not there).
enum class Settled { Told, NothingToTell, Later };

// Puts the old content kept at `keptPath` back into the file its note names
// when that file holds just what the cut copy can leave; else keeps it under
// a visible name and says why in `result`. The old content stays where it is
// while the file is not there (its disk not mounted).
Settled RecoverInterruptedCopy(const KeptFolder& own, const std::string& keptPath, const KeptNote& note,
                               InterruptedCopy& result)
{
    using Outcome = InterruptedCopy::Outcome;
    result.file = FileNameToWide(note.path);
    const PathDescriptor kept(own.Open(keptPath, O_RDONLY));
    if (kept.fd < 0)
        return Settled::NothingToTell;
    const std::string folderPath = note.path.substr(0, note.path.rfind('/') + 1);
    const PathDescriptor folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const int fd = folder.fd < 0 ? -1 : OpenRegularIn(folder.fd, LastPart(note.path).c_str(), O_RDWR);
    const int openError = fd < 0 ? errno : 0;
    if (openError == ENOENT || openError == ENOTDIR)
        return Settled::Later;
    const std::vector<uint64_t> hashes = KeptPageHashes(own, keptPath + kPagesSuffix, note.newSize);
    bool putBack = false;
    if (fd < 0) {
        const bool noFile = openError == ELOOP || openError == ENODEV || openError == EISDIR;
        result.outcome = noFile ? Outcome::NotFound : Outcome::NotWritten;
        result.error = noFile ? 0 : openError;
    } else {
        const PathDescriptor file(fd);
        struct stat info {};
        const bool sameFile = ::fstat(file.fd, &info) == 0 && info.st_dev == note.device && info.st_ino == note.inode;
        CopyState state = StateOf(file.fd, kept.fd, hashes, note);
        // A new file at the name: the one the copy wrote into may still hold
        // the cut copy under another name.
        if (state == CopyState::ChangedSince && !sameFile) {
            const std::string elsewhere = CutCopyElsewhere(folder.fd, folderPath, kept.fd, hashes, note, state);
            if (state == CopyState::CutShort)
                result.cutCopyAt = FileNameToWide(elsewhere);
            else if (state != CopyState::Whole)
                state = CopyState::ChangedSince;
        }
        // The copy was whole (under the name, or another one of its file):
        // the new content stays.
        if (state == CopyState::Whole) {
            ::unlink(keptPath.c_str());
            return Settled::NothingToTell;
        }
        // Told where the cut copy is, not written into under a name the
        // user did not save to.
        if (!result.cutCopyAt.empty())
            state = CopyState::ChangedSince;
        if (state == CopyState::CutShort) {
            putBack = PutBackContent(kept.fd, file.fd, static_cast<off_t>(note.oldSize));
            if (putBack) {
                const struct timespec times[2] = {note.accessed, note.modified};
                static_cast<void>(::futimens(file.fd, times));
                putBack = ::fdatasync(file.fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
            }
            result.outcome = putBack ? Outcome::PutBack : Outcome::NotWritten;
            result.error = putBack ? 0 : (errno != 0 ? errno : EIO);
        } else {
            result.outcome = sameFile ? Outcome::ChangedSince : Outcome::NotAsCopyLeftIt;
        }
    }
    if (putBack)
        ::unlink(keptPath.c_str());
    else
        result.oldContentAt = NameKeptContentVisibly(keptPath, result.file);
    return Settled::Told;
}

// Removes the whole new output `name` of the folder at `folderPath` that a
// note names, when it is still a regular file there of the user's own under
// that one name, holding just the new content (by the note's page hashes).
void RemoveNamedOutput(const KeptFolder& own, const std::string& pagesPath, const KeptNote& note,
                       const std::string& folderPath, const std::string& name)
{
    // Only a name the commit gives its output: "QV" and four hexadecimal
    // digits, ".TMP", hidden or not.
    const std::size_t start = name.starts_with('.') ? 1 : 0;
    if (name.size() != start + 10 || name.compare(start, 2, "QV") != 0 || name.compare(start + 6, 4, ".TMP") != 0 ||
        !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(start + 2), name.begin() + static_cast<std::ptrdiff_t>(start + 6),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
        return;
    const PathDescriptor folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const PathDescriptor output(folder.fd < 0 ? -1 : OpenRegularIn(folder.fd, name.c_str(), O_RDONLY));
    struct stat info {};
    struct stat named {};
    std::vector<uint64_t> hashes;
    if (output.fd < 0 || ::fstat(output.fd, &info) != 0 || info.st_uid != ::geteuid() || info.st_nlink != 1 ||
        info.st_size != note.newSize || !PageHashes(output.fd, hashes) ||
        hashes != KeptPageHashes(own, pagesPath, note.newSize))
        return;
    if (::fstatat(folder.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev &&
        named.st_ino == info.st_ino)
        ::unlinkat(folder.fd, name.c_str(), 0);
}

// Removes the whole new output a note names, beside its file or in the
// temporary folder, as RemoveNamedOutput allows.
void RemoveNamedOutputs(const KeptFolder& own, const std::string& pagesPath, const KeptNote& note)
{
    if (!note.output.empty())
        RemoveNamedOutput(own, pagesPath, note, note.path.substr(0, note.path.rfind('/') + 1), note.output);
    if (!note.temporaryOutput.empty()) {
        const std::size_t slash = note.temporaryOutput.rfind('/');
        RemoveNamedOutput(own, pagesPath, note, note.temporaryOutput.substr(0, slash + 1),
                          note.temporaryOutput.substr(slash + 1));
    }
}

// A name in the folder of kept content of the form "QV" and six characters
// of mkostemp's, then `suffix`.
bool IsKeptName(const std::string& name, const std::string& suffix)
{
    return name.size() == 8 + suffix.size() && name.rfind("QV", 0) == 0 && name.ends_with(suffix) &&
           std::all_of(name.begin() + 2, name.begin() + 8, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes what a run ended while it kept old content aside left before its
// note had its name (the file was not changed yet): the unnamed note with its
// old content and hashes, or an empty file made for old content before the
// note was begun. Only while no run is keeping old content aside, which holds
// the folder's lock shared. Old content with no note at all (kept where it
// could not be given a visible name) stays.
void RemoveUnnamedKeptContent(const KeptFolder& own)
{
    const PathDescriptor folderEntry(own.Reopen());
    if (folderEntry.fd < 0 || ::flock(folderEntry.fd, LOCK_EX | LOCK_NB) != 0)
        return;
    const int listed = ::dup(folderEntry.fd);
    const auto close = [](DIR* open) { ::closedir(open); };
    std::unique_ptr<DIR, decltype(close)> entries(listed < 0 ? nullptr : ::fdopendir(listed), close);
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(entries.get()))
        names.emplace_back(entry->d_name);
    const auto has = [&names](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    for (const std::string& name : names) {
        if (!IsKeptName(name, kUnnamedNoteSuffix) || has(name.substr(0, 8) + kNoteSuffix))
            continue;
        const std::string stem = name.substr(0, 8);
        ::unlinkat(folderEntry.fd, stem.c_str(), 0);
        ::unlinkat(folderEntry.fd, (stem + kPagesSuffix).c_str(), 0);
        ::unlinkat(folderEntry.fd, name.c_str(), 0);
    }
    struct stat info {};
    for (const std::string& name : names)
        if (IsKeptName(name, "") && !has(name + kNoteSuffix) && !has(name + kUnnamedNoteSuffix) &&
            ::fstatat(folderEntry.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_size == 0)
            ::unlinkat(folderEntry.fd, name.c_str(), 0);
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
    RemoveUnnamedKeptContent(own);
    std::vector<std::string> notes;
    while (const struct dirent* entry = ::readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (IsKeptName(name, kNoteSuffix))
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
        // Settled by another run between the look and the lock.
        struct stat noteInfo {};
        if (::fstat(note.fd, &noteInfo) != 0 || noteInfo.st_nlink == 0)
            continue;
        KeptNote said;
        const NoteText text = ReadKeptNote(note.fd, said);
        if (text == NoteText::Unfinished) {
            ::unlink(notePath.c_str());
            ::unlink(keptPath.c_str());
            ::unlink((keptPath + kPagesSuffix).c_str());
            continue;
        }
        InterruptedCopy copy;
        Settled settled = Settled::Told;
        if (text == NoteText::NotUnderstood) {
            copy.outcome = InterruptedCopy::Outcome::NoteUnreadable;
            copy.file = FileNameToWide(said.path);
            if (::access(keptPath.c_str(), F_OK) != 0)
                settled = Settled::NothingToTell;
            else
                copy.oldContentAt = NameKeptContentVisibly(
                    keptPath, FileNameToWide("/" + (said.path.empty() ? LastPart(keptPath) : LastPart(said.path))));
        } else {
            settled = RecoverInterruptedCopy(own, keptPath, said, copy);
            if (settled == Settled::Later)
                continue;
            RemoveNamedOutputs(own, keptPath + kPagesSuffix, said);
        }
        ::unlink(notePath.c_str());
        ::unlink((keptPath + kPagesSuffix).c_str());
        if (settled == Settled::Told)
            recovered.push_back(std::move(copy));
    }
    return recovered;
}

} // namespace QV::Platform
