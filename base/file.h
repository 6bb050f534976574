// Streams over files: CFile reads or writes a file opened by path; CFileTemp
// writes a temporary file and replaces its target only when it is committed, so
// that an unfinished output never replaces a file. Used by loaders, savers,
// caches and tools; the folder-item streams derive from them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/stream.h"
#include "platform/file_handle.h"

namespace QV {
namespace Platform {
class FolderEntries;
}

// Failures are results: false from the opens, reads, writes and flushes,
// INVALID_SET_FILE_POINTER from Seek.
class CFile : public IStreamIn, public IStreamOut {
public:
    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile() override;

    // An existing regular file, for reading; false when it cannot be opened.
    bool OpenRead(const std::wstring& path);
    // A file created or truncated for writing.
    bool OpenWrite(const std::wstring& path);
    bool IsOpen() const { return m_hFile != Platform::INVALID_HANDLE_VALUE; }
    // The descriptor whose file holds exactly the bytes Read delivers, for a
    // reader that takes the file whole (the FreeImage helper, by descriptor);
    // invalid when none is open, and for streams that change the bytes.
    virtual Platform::FileHandle GetPlainFile() const { return m_hFile; }

    // Reading 0 bytes returns true and leaves `read` alone; at the end of the
    // file the result is true with 0 bytes read, so callers compare the count.
    bool Read(void* buffer, DWORD count, DWORD* read) override;
    bool Write(const void* buffer, DWORD count, DWORD* written) override;
    bool Flush() override;
    // Positions are 64-bit; FILE_END means the end plus distance. A position
    // before the start fails and leaves the position where it was.
    ULONGLONG Seek(int origin, LONGLONG distance) override;
    ULONGLONG GetSize(ULONGLONG& size) override;
    void GetFileName(std::wstring& name) override;
    bool Abort() override;
    bool Close(IStatus* status) override;

protected:
    // Keeps a freshly opened handle as this object's own; false for an invalid one.
    bool Attach(Platform::FileHandle file, const std::wstring& name);

    Platform::FileHandle m_hFile = Platform::INVALID_HANDLE_VALUE;
    bool m_owned = false;
    std::wstring m_name;
};

// Writes a temporary file; Close (or destruction after a normal end) puts it in
// the target's place, Abort discards it. Destruction while an exception
// unwinds discards it too, and so does a Close after a failed write, so a
// writer that fails never leaves a partial target. The temporary file is
// private until it is in place, and a commit that fails leaves none behind
// (but for the one case GetKeptPath names).
class CFileTemp : public CFile {
public:
    // What the user is told of a save refused because another program changed
    // the picture's name meanwhile (swapped it for a link, say), by the
    // commit and by whoever finds so before it.
    static constexpr const wchar_t* kNameChangedText =
        L"The picture's name was changed by another program during the save.";

    CFileTemp();
    ~CFileTemp() override;

    // What becomes of a symbolic link at the target.
    enum class LinkAtTarget {
        // The link is replaced itself, never written through: what it leads
        // to is someone else's file. For names the program makes itself (in
        // an output folder, the results of a batch run).
        Replace,
        // The link stays, and the file it leads to (through a chain of links)
        // is the target: the temporary file is made beside that file, and
        // the commit replaces it with that file's permissions. A link that
        // leads nowhere gets the file it names made. For a file the user
        // chose to replace: a save of the user's own picture. A link is
        // followed only where the user may follow it (as
        // Platform::FileBehindLinks says): else the open fails with EACCES
        // and nothing is written. The commit writes nothing, and fails with
        // ESTALE, when the name no longer leads to the file found at the
        // open (or now leads to one where there was none).
        WriteItsFile,
        // The name is replaced, whatever holds it: a link or a named pipe,
        // a socket or a device itself (never opened), and a file with a
        // second name too, whose other names keep their old content and
        // permissions. The new file is written only into the file itself
        // where no rename can be made: a folder that takes no new file, a
        // file mounted over its name; where the name may not be replaced
        // (another account's, in a folder everyone may write), the commit
        // fails with the system's reason and nothing is written. For a file
        // the user chose to replace by another ("Yes, replace" of a copy or
        // a move).
        ReplaceTheName,
    };

    // Creates the temporary file beside the target under a hidden name, so
    // that the commit is one rename. Only when the target's folder takes no
    // new file but the target is a file we may write is it made in the user's
    // temporary folder instead (the commit then copies it into the target).
    // False, with the system's error, when neither can be.
    bool OpenWrite(const std::wstring& target, LinkAtTarget link = LinkAtTarget::Replace);

    // Writes to the temporary file; a write that fails or falls short is
    // remembered, so that the output is never committed.
    bool Write(const void* buffer, DWORD count, DWORD* written) override;
    // Discards the temporary file; the target is not touched.
    bool Abort() override;
    // Commits. The target is looked at once (its name itself), and what is
    // decided is done only to what that look found: the target is replaced
    // by a rename that puts back what it replaced when that is not the file
    // looked at (the name changed meanwhile), and where nothing was found
    // takes the name only while it is free; either way the commit then fails
    // with ESTALE. A link there is replaced itself, never written through
    // (but see LinkAtTarget); a named pipe, a socket or a device is not
    // written (EINVAL, but see LinkAtTarget). A file with a second name (a
    // hard link) is written through by a copy, which first makes sure the
    // content fits (but see LinkAtTarget::ReplaceTheName). The copy writes
    // only into the file found at the open (else ESTALE), and one that gives
    // up leaves it exactly as it was, its times too. The new file gets the
    // permission bits and group of the file looked at (of what a link there
    // leads to; those of a new file when there was none, or of
    // SetPermissionsFrom's model). A refusal because the name was changed
    // during the save says so in GetFailure and the item error. When a
    // write failed, discards the temporary file instead, reports the failed
    // write's system text (a full disk, the file-size limit) through
    // status->SetItemError and returns false. When the output cannot be put in
    // place (or the temporary file vanished), reports the system's text the
    // same way, leaves the target as it was, removes the temporary file and
    // returns false.
    bool Close(IStatus* status) override;

    // From now on the commit never replaces anything: when the target exists
    // by then (made meanwhile by someone else), `nextTarget` is asked for
    // another path, and the commit fails once it gives none. Set after OpenWrite.
    void SetNoReplace(std::function<bool(std::wstring& target)> nextTarget) { m_nextTarget = std::move(nextTarget); }
    // Where the output goes, or went (the last path tried by a no-replace
    // commit; the file behind a link written through).
    const std::wstring& GetTargetPath() const { return m_targetPath; }
    // The error number of the first write that failed or fell short (ENOSPC
    // for a full disk); 0 while every write went through. Kept after Abort,
    // so that a writer that gave up can say why.
    int GetWriteError() const { return m_writeError; }
    // From now on the commit first has `readBack` read what was written (the
    // temporary file's path): when it finds the output unusable, the temporary
    // file is discarded, the target stays as it was, and Close answers false
    // (readBack reports why). For an output that replaces a file the user
    // keeps no other copy of. Set after OpenWrite.
    void SetCommitCheck(std::function<bool(const std::wstring& written)> readBack) { m_readBack = std::move(readBack); }
    // From now on the commit lets the target go through `letGo` (to the Trash,
    // say) just before the new file takes its name, instead of replacing it.
    // A hidden second name of the original is kept meanwhile (where the file
    // system keeps no second names, a hidden copy with its owner, permissions,
    // extended attributes and access list, and the original's write time when
    // it is put back): when the new file then cannot take the name, the
    // original is put back (RestoredOriginal); when it cannot be, the new file is kept
    // beside the target under a free visible name (GetKeptPath). When the
    // original cannot be guarded so, or letGo answers false (it reports why),
    // nothing is committed and the target stays. Set after OpenWrite.
    void SetLetGoOfTarget(std::function<bool(const std::wstring& target)> letGo) { m_letGo = std::move(letGo); }
    // From now on the new file gets the permission bits and group of `model`.
    void SetPermissionsFrom(const std::wstring& model) { m_permissionsModel = model; }

    // After a failed Close: the system's text of the failure (empty when a
    // check or letGo refused; a name changed by another program during the
    // save, and a target that is no file, are said as such; a copy that
    // could not keep the old content aside names the folder that could not
    // take it, and one that could not put it back says where it is),
    // whether a let-go original was put back in its place, and the path of
    // the output when it was kept because the original could not be put
    // back: a free name beside the target derived from its name,
    // "photo (2).jpg" (empty when the output is gone too).
    const std::wstring& GetFailure() const { return m_failure; }
    // After a failed Close: whether it failed because the target's name no
    // longer held what the output was made for (GetFailure then says
    // kNameChangedText), for a caller that words that for its own operation.
    bool NameWasChanged() const { return m_nameChanged; }
    bool RestoredOriginal() const { return m_restored; }
    const std::wstring& GetKeptPath() const { return m_keptPath; }

private:
    bool CreateTempIn(const std::wstring& folder, bool hidden);
    bool Commit();
    // Fails the commit because the target's name no longer holds what the
    // save was made for, telling the user so; errno is kept.
    bool NameChanged();
    // Whether the target as named still leads to the file found at the open
    // (or still to no file), by the same rule for links; false with errno
    // set when not.
    bool StillLeadsToTarget() const;
    // Records the commit as the program's own write, under the name given
    // as well as the file written.
    void NoteCommitted() const;
    bool CommitByLettingGo();
    // Guards the original by a hidden copy beside it (`backup`), made while
    // `folder` is held where it can be; `placeholderTime` is then the write
    // time given to the copy and to be given to the placeholder. False, with
    // errno set and nothing made, when it cannot be.
    bool GuardByCopy(const Platform::FolderEntries& folder, const Platform::FileInformation& original,
                     std::wstring& backup, std::optional<FILETIME>& placeholderTime) const;
    // Copies the output into the target file itself.
    bool CommitByCopy();
    // Gives the output that could not take the target's place a visible name
    // of its own beside it; returns where it is.
    std::wstring KeepOutputVisibly(const Platform::FilePermissions& permissions);
    // Closes and removes the temporary file.
    void Discard();

    std::wstring m_tempPath;
    std::wstring m_targetPath;
    std::wstring m_givenPath;  // the target as named to OpenWrite
    LinkAtTarget m_link = LinkAtTarget::Replace;
    // What the target was at the open; none when nothing was there.
    std::optional<Platform::FileInformation> m_targetAtOpen;
    bool m_besideTarget = false;
    int m_besideError = 0;  // why no temporary file could be made beside the target
    int m_writeError = 0;   // the first failed write's error number
    int m_uncaughtExceptions;
    std::function<bool(std::wstring& target)> m_nextTarget;
    std::function<bool(const std::wstring& written)> m_readBack;
    std::function<bool(const std::wstring& target)> m_letGo;
    std::wstring m_permissionsModel;
    std::wstring m_failure;
    // What the user is told of a failed commit where the system's text alone
    // would not say it (where the old content went); empty: the system's text.
    std::wstring m_failureText;
    bool m_nameChanged = false;
    bool m_restored = false;
    std::wstring m_keptPath;
};

// A new name "QVxxxx.TMP" in the user's temporary folder, numbered by a
// process-wide counter that never hands one number out twice; nothing is created.
void GetTempFileName(std::wstring& path);

} // namespace QV
