#include "base/simple_zip.h"

#include <zip.h>

#include "base/file.h"
#include "base/path_helpers.h"
#include "platform/dos_date_time.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr DWORD kPieceSize = 2048;
// General-purpose flag 11: the entry name is UTF-8.
constexpr uLong kUtf8NameFlag = 0x800;
constexpr int kCompressionLevel = 9;

zipFile Handle(void* zip) { return static_cast<zipFile>(zip); }

} // namespace

CSimpleZip::~CSimpleZip() { Close(); }

bool CSimpleZip::Open(const std::wstring& path)
{
    Close();
    m_zip = zipOpen64(Platform::WideToFileName(path).c_str(), APPEND_STATUS_CREATE);
    return m_zip != nullptr;
}

std::wstring CSimpleZip::EntryName(const std::wstring& fileName) const
{
    std::wstring name;
    for (const auto& folder : m_folders)
        name += folder + L"/";
    return name + fileName;
}

bool CSimpleZip::AddStream(const std::wstring& fileName, const FILETIME& fileTime, IStreamIn& stream)
{
    if (m_zip == nullptr)
        return false;
    zip_fileinfo info{};
    info.dosDate = Platform::FileTimeToLocalDosDateTime(fileTime);
    // Entries of 4 GiB or more need the zip64 fields from their local header on.
    ULONGLONG size = 0;
    const int zip64 = stream.GetSize(size) >= 0xFFFFFFFFull ? 1 : 0;
    // A name that is not UTF-8 on disk keeps its bytes, without the UTF-8 flag.
    const std::wstring name = EntryName(fileName);
    const std::string bytes = Platform::WideToFileName(name);
    const uLong flags = bytes == Platform::WideToUtf8(name) ? kUtf8NameFlag : 0;
    if (zipOpenNewFileInZip4_64(Handle(m_zip), bytes.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                kCompressionLevel, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                flags, zip64) != ZIP_OK)
        return false;
    return WriteEntryData(stream, size) && zipCloseFileInZip(Handle(m_zip)) == ZIP_OK;
}

// A failing read must not end the entry as if the data had ended, or a
// truncated entry would count as written. File streams read 0 bytes with
// success at their end; memory streams fail there, once their size is read.
bool CSimpleZip::WriteEntryData(IStreamIn& stream, ULONGLONG size)
{
    char piece[kPieceSize];
    ULONGLONG total = 0;
    for (;;) {
        DWORD read = 0;
        const bool ok = stream.Read(piece, kPieceSize, &read);
        if (read == 0)
            return ok || total >= size;
        if (zipWriteInFileInZip(Handle(m_zip), piece, read) < 0)
            return false;
        total += read;
    }
}

bool CSimpleZip::AddFile(const std::wstring& path, const std::wstring& fileName, const FILETIME& fileTime)
{
    CFile file;
    if (!file.OpenRead(path))
        return false;
    return AddStream(fileName, fileTime, file);
}

bool CSimpleZip::AddFileByPath(const std::wstring& path)
{
    std::wstring fileName = path;
    StripToFileName(fileName);
    return AddFile(path, fileName, GetFileWriteTime(path));
}

bool CSimpleZip::Close()
{
    if (m_zip == nullptr)
        return true;
    const bool closed = zipClose(Handle(m_zip), nullptr) == ZIP_OK;
    m_zip = nullptr;
    return closed;
}

} // namespace QV
