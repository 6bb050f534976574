// Writes zip archives over minizip: entries named by the folders being added
// (joined with "/") and the file name, in UTF-8 with the archive's UTF-8 flag,
// dated by the files' last-write times, deflated at level 9, read from any input
// stream in small pieces. Used by the zip and e-mail commands and the crash report.
#pragma once

#include <string>
#include <vector>

#include "base/stream.h"
#include "platform/win_types.h"

namespace QV {

class CSimpleZip {
public:
    CSimpleZip() = default;
    CSimpleZip(const CSimpleZip&) = delete;
    CSimpleZip& operator=(const CSimpleZip&) = delete;
    // Closes the archive.
    virtual ~CSimpleZip();

    // Creates (or truncates) the archive; false when it cannot be created, and
    // then nothing can be added.
    bool Open(const std::wstring& path);
    bool IsOpen() const { return m_zip != nullptr; }

    // Adds the stream's bytes up to its end as the entry `fileName` under the
    // current folders. False on any failure: the stream failing to read, or
    // minizip failing to write (entries already written stay in the archive).
    bool AddStream(const std::wstring& fileName, const FILETIME& fileTime, IStreamIn& stream);
    // Adds the file at `path`; false when it cannot be opened or added.
    bool AddFile(const std::wstring& path, const std::wstring& fileName, const FILETIME& fileTime);
    // AddFile under the path's file name, dated by its last-write time.
    bool AddFileByPath(const std::wstring& path);
    // The folders inside the archive: every entry added while a folder is
    // pushed is named under it. `identity` tells folders apart (their real
    // path); a folder that is being added already is refused (false, nothing
    // pushed), so a link back into it is not followed without end. The folder
    // model adds folders and their items through these (folder/simple_zip_folder.h).
    bool PushFolder(const std::wstring& name, const std::wstring& identity);
    void PopFolder();

    // Writes the archive's directory and closes it; false when that fails (the
    // archive is then damaged). True when no archive was open.
    bool Close();

private:
    std::wstring EntryName(const std::wstring& fileName) const;
    bool WriteEntryData(IStreamIn& stream, ULONGLONG size);

    // minizip's archive handle, null while no archive is open.
    void* m_zip = nullptr;
    // The folders inside the archive under which files are being added, and
    // their identities, outermost first.
    std::vector<std::wstring> m_folders;
    std::vector<std::wstring> m_folderIdentities;
};

} // namespace QV
