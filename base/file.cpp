#include "base/file.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "base/own_writes.h"
#include "base/temp_leftovers.h"
#include "platform/folder_entries.h"
#include "platform/file_time.h"
#include "platform/format.h"
#include "platform/kept_content.h"

namespace QV {
namespace {

// Seeded once with the time, incremented before every use; atomic so that two
// threads never receive the same number.
uint32_t NextTempNumber()
{
    static std::atomic<uint32_t> counter{static_cast<uint32_t>(std::time(nullptr))};
    return ++counter;
}

// The name the system's temporary-name function forms: the prefix, the low 16
// bits of the number in hexadecimal, ".TMP". `hidden` puts a dot in front, so
// that folder views and watchers skip an output beside its target.
std::wstring TempFileNameIn(const std::wstring& folder, bool hidden = false)
{
    return folder + (hidden ? L"." : L"") + Platform::FormatString(L"QV%04X.TMP", NextTempNumber() & 0xFFFF);
}

} // namespace

void GetTempFileName(std::wstring& path) { path = TempFileNameIn(Platform::GetTempPath()); }

// CFile

CFile::~CFile()
{
    if (IsOpen() && m_owned)
        CFile::Close(nullptr);
}

bool CFile::Attach(Platform::FileHandle file, const std::wstring& name)
{
    if (file == Platform::INVALID_HANDLE_VALUE)
        return false;
    m_hFile = file;
    m_owned = true;
    m_name = name;
    return true;
}

bool CFile::OpenRead(const std::wstring& path)
{
    CFile::Close(nullptr);
    return Attach(Platform::OpenFileRead(path), path);
}

bool CFile::OpenWrite(const std::wstring& path)
{
    CFile::Close(nullptr);
    return Attach(Platform::OpenFileWrite(path), path);
}

bool CFile::Read(void* buffer, DWORD count, DWORD* read)
{
    if (count == 0)
        return true;
    DWORD local = 0;
    return Platform::ReadFile(m_hFile, buffer, count, read != nullptr ? *read : local);
}

bool CFile::Write(const void* buffer, DWORD count, DWORD* written)
{
    if (count == 0)
        return true;
    DWORD local = 0;
    return Platform::WriteFile(m_hFile, buffer, count, written != nullptr ? *written : local);
}

bool CFile::Flush() { return IsOpen() && Platform::FlushFileBuffers(m_hFile); }

ULONGLONG CFile::Seek(int origin, LONGLONG distance) { return Platform::SetFilePointer(m_hFile, distance, origin); }

ULONGLONG CFile::GetSize(ULONGLONG& size)
{
    if (!Platform::GetFileSize(m_hFile, size))
        size = 0;
    return size;
}

void CFile::GetFileName(std::wstring& name) { name = m_name; }

bool CFile::Abort()
{
    if (IsOpen())
        Platform::CloseHandle(std::exchange(m_hFile, Platform::INVALID_HANDLE_VALUE));
    return true;
}

bool CFile::Close(IStatus*)
{
    if (IsOpen()) {
        Platform::CloseHandle(std::exchange(m_hFile, Platform::INVALID_HANDLE_VALUE));
        m_owned = false;
    }
    return true;
}

// CFileTemp

CFileTemp::CFileTemp() : m_uncaughtExceptions(std::uncaught_exceptions()) {}

CFileTemp::~CFileTemp()
{
    // A writer that fails by an exception destroys its output while unwinding:
    // what was written so far must not replace the target.
    if (std::uncaught_exceptions() > m_uncaughtExceptions)
        CFileTemp::Abort();
    else
        CFileTemp::Close(&g_NullStatus);
}

bool CFileTemp::OpenWrite(const std::wstring& target, LinkAtTarget link)
{
    CFileTemp::Abort();
    m_nextTarget = nullptr;
    m_readBack = nullptr;
    m_letGo = nullptr;
    m_permissionsModel.clear();
    m_failure.clear();
    m_failureText.clear();
    m_nameChanged = false;
    m_restored = false;
    m_keptPath.clear();
    m_givenPath = target;
    m_link = link;
    m_targetPath = link == LinkAtTarget::WriteItsFile ? Platform::FileBehindLinks(target) : target;
    m_targetAtOpen.reset();
    m_writeError = 0;
    m_hFile = Platform::INVALID_HANDLE_VALUE;
    m_owned = false;
    if (m_targetPath.empty())
        return false;
    if (Platform::FileInformation found; Platform::GetLinkInformation(m_targetPath, found))
        m_targetAtOpen = found;
    // What a run ended during a commit left here goes before the next write.
    TempLeftoverSweeper::ForProcess().SweepOnce(Platform::FolderOf(m_targetPath));
    m_besideTarget = CreateTempIn(Platform::FolderOf(m_targetPath), true);
    if (m_besideTarget)
        return true;
    // A folder that takes no new file: a file in it we may write can still be
    // written through a copy; nothing else can be committed, so nothing is
    // written anywhere.
    m_besideError = Platform::GetLastError();
    if (!Platform::IsWritableFile(m_targetPath)) {
        errno = m_besideError;
        return false;
    }
    return CreateTempIn(Platform::GetTempPath(), false);
}

bool CFileTemp::CreateTempIn(const std::wstring& folder, bool hidden)
{
    // The names repeat after 65,536 numbers and other processes use the same
    // scheme, so a taken name only means: try the next number.
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        m_tempPath = TempFileNameIn(folder, hidden);
        if (Attach(Platform::CreateNewPrivateFile(m_tempPath), m_tempPath))
            return true;
        if (Platform::GetLastError() != EEXIST)
            return false;
    }
    return false;
}

bool CFileTemp::Write(const void* buffer, DWORD count, DWORD* written)
{
    if (count == 0)
        return true;
    DWORD done = 0;
    const bool ok = CFile::Write(buffer, count, &done);
    if (written != nullptr)
        *written = done;
    if ((!ok || done != count) && m_writeError == 0) {
        // A short write without an error is the file system running out of
        // room.
        const int error = ok ? 0 : Platform::GetLastError();
        m_writeError = error != 0 ? error : ENOSPC;
    }
    return ok;
}

bool CFileTemp::Abort()
{
    const bool created = IsOpen() && m_owned;
    CFile::Abort();
    if (created)
        Platform::DeleteFile(m_tempPath);
    return true;
}

void CFileTemp::Discard()
{
    // Only while its name still holds the file written: a rename undone by
    // an exchange back that failed leaves what held the target's name there.
    Platform::FileInformation written;
    Platform::FileInformation named;
    const bool held = !IsOpen() || (Platform::GetFileInformation(m_hFile, written) &&
                                    Platform::GetLinkInformation(m_tempPath, named) &&
                                    Platform::IsSameObject(written, named));
    if (IsOpen())
        CFile::Close(nullptr);
    if (held)
        Platform::DeleteFile(m_tempPath);
}

bool CFileTemp::Close(IStatus* status)
{
    if (!IsOpen() || !m_owned)
        return true;
    IStatus& report = status != nullptr ? *status : g_NullStatus;
    const auto fail = [&](int error) {
        m_failure = m_failureText.empty() ? Platform::SystemErrorText(error) : m_failureText;
        report.SetItemError(m_failure);
        errno = error;
        return false;
    };
    if (m_writeError != 0) {
        // What was written is not the whole output: the target stays.
        CFileTemp::Abort();
        return fail(m_writeError);
    }
    // A temporary file that vanished (removed by a cleaner of the temporary
    // folder, say) holds nothing to commit: the output is lost, not kept.
    if (!Platform::PathExists(m_tempPath)) {
        CFile::Close(status);
        return fail(ENOENT);
    }
    if (m_readBack && !m_readBack(m_tempPath)) {
        Discard();
        return false;
    }
    // The descriptor stays open until the file is in place: its permissions
    // are set on the very file committed, and only once no one else can see
    // it under a temporary name.
    if (Commit()) {
        CFile::Close(status);
        return true;
    }
    const int error = Platform::GetLastError();
    if (m_keptPath.empty())
        Discard();
    else
        CFile::Close(status);
    // A let-go refused has said why itself.
    return error == 0 ? false : fail(error);
}

bool CFileTemp::StillLeadsToTarget() const
{
    // A no-replace commit only ever takes a free name.
    if (m_link != LinkAtTarget::WriteItsFile || m_nextTarget)
        return true;
    const std::wstring now = Platform::FileBehindLinks(m_givenPath);
    // A link that may not be followed (EACCES), or a loop: errno says so.
    if (now.empty())
        return false;
    Platform::FileInformation found;
    const bool exists = Platform::GetLinkInformation(now, found);
    if (now == m_targetPath && exists == m_targetAtOpen.has_value() &&
        (!exists || Platform::IsSameObject(found, *m_targetAtOpen)))
        return true;
    // "Stale file handle": what the save was opened for is no longer what
    // the name leads to. No other error's text says that: "File exists" or
    // "No such file or directory" would each fit one case only, and would
    // read as a fault of the name itself.
    errno = ESTALE;
    return false;
}

void CFileTemp::NoteCommitted() const
{
    OwnWrites::Note(m_targetPath);
    // A link written through: the one who named it asks about it by its name.
    if (m_givenPath != m_targetPath && m_nextTarget == nullptr)
        OwnWrites::Note(m_givenPath);
}

namespace {

constexpr const wchar_t* kNotAFileText =
    L"It is not a file but a named pipe, a socket or a device: a picture can be saved only into a file.";

} // namespace

bool CFileTemp::NameChanged()
{
    const int error = errno;
    m_failureText = kNameChangedText;
    m_nameChanged = true;
    errno = error;
    return false;
}

// The target is never removed before the new content is in place: a rename
// replaces it in one step; a copy first makes sure the content fits and leaves
// the target as it was when it does not. The name is looked at once, and
// everything is decided on that look (permissions, rename or copy) and done
// only to what it found: a name looked up again could lead elsewhere by then
// (another account swapping it for a link to a private file of the user's).
// A commit done is recorded as the program's own write.
bool CFileTemp::Commit()
{
    const auto done = [this](const Platform::FilePermissions& permissions) {
        Platform::ApplyPermissions(m_hFile, permissions);
        NoteCommitted();
        return true;
    };
    if (!StillLeadsToTarget())
        return NameChanged();
    if (m_letGo)
        return CommitByLettingGo();
    if (m_nextTarget) {
        // A new file: the name is taken only when nothing holds it, checked by
        // the rename itself so that a file made meanwhile is never lost.
        if (!m_besideTarget) {
            errno = m_besideError;
            return false;
        }
        const Platform::FilePermissions permissions = Platform::PermissionsOf(m_permissionsModel);
        while (!Platform::MoveFileNoReplace(m_tempPath, m_targetPath)) {
            if (Platform::GetLastError() != EEXIST || !m_nextTarget(m_targetPath))
                return false;
        }
        return done(permissions);
    }
    const std::wstring folderPath = Platform::FolderOf(m_targetPath);
    const std::wstring name = m_targetPath.substr(folderPath.size());
    const Platform::HeldFolder folder(folderPath);
    Platform::NameLook look;
    if (!folder.IsOpen() || !folder.Look(name, look))
        return false;
    // The user's own file is the one found at the open, still: else the
    // name was changed since (a link there now is one swapped in).
    if (m_link == LinkAtTarget::WriteItsFile &&
        (look.exists != m_targetAtOpen.has_value() ||
         (look.exists && (look.isLink || !Platform::IsSameObject(look.information, *m_targetAtOpen))))) {
        errno = ESTALE;
        return NameChanged();
    }
    if (look.information.isFolder) {
        errno = EISDIR;
        return false;
    }
    // A named pipe, a socket or a device: nothing to write into.
    const bool special = look.exists && !look.isLink && !look.information.isRegularFile;
    if (special && m_link != LinkAtTarget::ReplaceTheName) {
        m_failureText = kNotAFileText;
        errno = EINVAL;
        return false;
    }
    const Platform::FilePermissions permissions = !m_permissionsModel.empty() ? Platform::PermissionsOf(m_permissionsModel)
                                                  : look.exists                 ? look.permissions
                                                                                : Platform::PermissionsOf(L"");
    // A link, a pipe or a socket is replaced itself: what a link leads to is
    // someone else's file.
    const bool itself = look.isLink || special;
    const bool byRename = !look.exists || itself ||
                          (look.writable && (look.linkCount == 1 || m_link == LinkAtTarget::ReplaceTheName));
    if (m_besideTarget && byRename) {
        const std::wstring tempName = m_tempPath.substr(Platform::FolderOf(m_tempPath).size());
        if (folder.ReplaceLookedAt(m_hFile, tempName, name, look))
            return done(permissions);
        if (Platform::GetLastError() == ESTALE)
            return NameChanged();
        // A file mounted over its name cannot be renamed over: it is copied into.
        if (itself || !look.exists || (Platform::GetLastError() != EBUSY && Platform::GetLastError() != EXDEV))
            return false;
    }
    if (itself) {
        // Only a copy could reach it, and that would write through the link.
        errno = m_besideError != 0 ? m_besideError : EACCES;
        return false;
    }
    // Only into the file looked at, which must be the one found at the open.
    if (look.exists && m_targetAtOpen && !Platform::IsSameObject(look.information, *m_targetAtOpen)) {
        errno = ESTALE;
        return NameChanged();
    }
    return CommitByCopy();
}

// A second name of the file sees the new content too; the file keeps its own
// permissions. The copy writes only into the file found at the open, opened
// anew without following a link and checked to be that very file: a name
// changed after the check above (a link swapped in) gets nothing.
bool CFileTemp::CommitByCopy()
{
    if (!m_targetAtOpen) {
        errno = ESTALE;
        return NameChanged();
    }
    const Platform::FileHandle target = Platform::OpenSameFileForUpdate(m_targetPath, *m_targetAtOpen);
    if (target == Platform::INVALID_HANDLE_VALUE)
        return Platform::GetLastError() == ESTALE ? NameChanged() : false;
    // The output as written, whatever its name has become meanwhile.
    const Platform::FileHandle source = Platform::ReopenForReading(m_hFile);
    Platform::CopyFailure failure;
    bool copied = source != Platform::INVALID_HANDLE_VALUE;
    if (!copied)
        failure.error = Platform::GetLastError();
    else
        copied = Platform::CopyFileInto(source, target, m_targetPath, failure, m_tempPath);
    if (source != Platform::INVALID_HANDLE_VALUE)
        Platform::CloseHandle(source);
    if (!Platform::CloseHandle(target) && copied) {
        copied = false;
        failure.error = Platform::GetLastError();
    }
    if (copied) {
        Platform::DeleteFile(m_tempPath);
        NoteCommitted();
        return true;
    }
    // A file put back as it was is still the program's own doing: no change
    // on disk for the user to be asked about.
    if (failure.touched)
        NoteCommitted();
    const std::wstring reason = Platform::SystemErrorText(failure.error);
    if (!failure.keepAsideFolder.empty())
        m_failureText = Platform::FormatString(L"The folder %s could not take a copy of the old content: %s",
                                               failure.keepAsideFolder.c_str(), reason.c_str());
    else if (!failure.oldContentAt.empty())
        m_failureText = Platform::FormatString(L"%s. The old content could not be put back; it is kept in %s",
                                               reason.c_str(), failure.oldContentAt.c_str());
    errno = failure.error;
    return false;
}

// Keeps a hidden second name of the original while it is let go, so that it
// can be put back when the new file cannot take its name. Where the file
// system keeps no second names (FAT, exFAT), a hidden copy does that; an
// original that cannot be guarded either way is not let go.
bool CFileTemp::CommitByLettingGo()
{
    if (!m_besideTarget) {
        // The original would have to leave a folder that takes no new file.
        errno = m_besideError;
        return false;
    }
    const Platform::FilePermissions permissions =
        Platform::PermissionsOf(m_permissionsModel.empty() ? m_targetPath : m_permissionsModel);
    const std::wstring folder = Platform::FolderOf(m_targetPath);
    Platform::FileInformation original;
    if (!Platform::GetLinkInformation(m_targetPath, original))
        return false;
    std::wstring backup;
    for (int error = EEXIST, attempt = 0; attempt < 0x10000 && error == EEXIST; ++attempt) {
        backup = TempFileNameIn(folder, true);
        error = Platform::CreateHardLink(m_targetPath, backup) ? 0 : Platform::GetLastError();
        if (error != 0)
            backup.clear();
    }
    // Where the guard is a copy, the file system has no rename that refuses
    // an existing name either, and the name is taken for a moment by an empty
    // placeholder (MoveFileNoReplace): a run ended right then would leave an
    // empty file at the name. So the copy is named after the file it guards,
    // the placeholder gets the copy's write time, by which it is known as
    // this commit's, and the folder is held while the commit goes on: the
    // next sweep of the folder, once no commit holds it, puts the copy back
    // over such a placeholder. Not a placeholder that is a copy of the
    // original: that would need the original's room once more on a disk that
    // may be nearly full, and a run ended while it is written would leave a
    // cut copy.
    std::optional<Platform::FolderEntries> held;
    std::optional<FILETIME> placeholderTime;
    if (backup.empty()) {
        held.emplace(folder);
        if (!GuardByCopy(*held, original, backup, placeholderTime))
            return false;
    }
    const auto moveNoReplace = [&placeholderTime](const std::wstring& from, const std::wstring& to) {
        return placeholderTime ? Platform::MoveFileNoReplace(from, to, *placeholderTime)
                               : Platform::MoveFileNoReplace(from, to);
    };
    if (!m_letGo(m_targetPath)) {
        Platform::DeleteFile(backup);
        errno = 0;
        return false;
    }
    if (moveNoReplace(m_tempPath, m_targetPath)) {
        Platform::DeleteFile(backup);
        Platform::ApplyPermissions(m_hFile, permissions);
        NoteCommitted();
        return true;
    }
    const int error = Platform::GetLastError();
    m_restored = moveNoReplace(backup, m_targetPath);
    if (m_restored && held) {
        // The copy was given the commit's time, and a rename on FAT through
        // FUSE gives a file the time of the rename.
        Platform::SetLastWriteTime(m_targetPath, original.lastWriteTime);
    } else if (!m_restored) {
        // The original is wherever letGo put it; the new file is all there is
        // here, if it is there at all.
        Platform::DeleteFile(backup);
        if (Platform::PathExists(m_tempPath))
            m_keptPath = KeepOutputVisibly(permissions);
    }
    errno = error;
    return false;
}

bool CFileTemp::GuardByCopy(const Platform::FolderEntries& folder, const Platform::FileInformation& original,
                            std::wstring& backup, std::optional<FILETIME>& placeholderTime) const
{
    const std::wstring folderPath = Platform::FolderOf(m_targetPath);
    const std::wstring guarded = m_targetPath.substr(folderPath.size());
    // A copy that names what it guards is made only while the folder is held:
    // another instance's sweep would otherwise deal with it at once. Else,
    // and where every such name is too long for the file system, the copy
    // gets a plain hidden name, which is only ever removed once abandoned.
    const bool named = folder.LockShared();
    // The form of name reached: a name too long for one number is so for any.
    std::size_t form = 0;
    int error = EEXIST;
    for (int attempt = 0; attempt < 0x10000 && error == EEXIST; ++attempt) {
        const std::wstring plain = TempFileNameIn(folderPath, true).substr(folderPath.size());
        std::vector<std::wstring> names;
        if (named)
            names = TempLeftoverSweeper::GuardCopyNames(plain, guarded, original.lastWriteTime);
        names.push_back(plain);
        for (error = ENAMETOOLONG; error == ENAMETOOLONG && form < names.size();) {
            backup = folderPath + names[form];
            error = Platform::CopyFileNoReplace(m_targetPath, backup) ? 0 : Platform::GetLastError();
            if (error == ENAMETOOLONG)
                ++form;
        }
    }
    if (error != 0) {
        // No room for the copy, say: the original stays, unguarded it does not go.
        backup.clear();
        errno = error;
        return false;
    }
    // The copy is as young as the commit, so that no sweep takes it for an
    // abandoned leftover meanwhile (on FAT its change time is its write time).
    // Its write time as the file system keeps it (FAT's in steps of two
    // seconds) is the one the placeholder gets.
    Platform::FileInformation stamped;
    if (Platform::SetLastWriteTime(backup, Platform::GetSystemTimeAsFileTime()) &&
        Platform::GetLinkInformation(backup, stamped))
        placeholderTime = stamped.lastWriteTime;
    return true;
}

// A hidden name is a leftover's, which a later sweep removes: the output the
// user is told about gets a free visible name beside the target instead,
// "photo (2).jpg" for "photo.jpg". Where it cannot (a full folder), it stays
// under its hidden name, which is still where it is.
std::wstring CFileTemp::KeepOutputVisibly(const Platform::FilePermissions& permissions)
{
    constexpr int kMostNumbers = 1000;
    const std::wstring folder = Platform::FolderOf(m_targetPath);
    const std::wstring name = m_targetPath.substr(folder.size());
    // The extension after the last dot that does not begin the name.
    const std::size_t dot = name.rfind(L'.');
    const std::size_t split = dot == std::wstring::npos || dot == 0 ? name.size() : dot;
    for (int number = 2; number <= kMostNumbers; ++number) {
        const std::wstring kept =
            folder + name.substr(0, split) + Platform::FormatString(L" (%d)", number) + name.substr(split);
        if (Platform::MoveFileNoReplace(m_tempPath, kept)) {
            Platform::ApplyPermissions(m_hFile, permissions);
            return kept;
        }
        if (Platform::GetLastError() != EEXIST)
            break;
    }
    return m_tempPath;
}

} // namespace QV
