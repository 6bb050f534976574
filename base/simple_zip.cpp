#include "base/simple_zip.h"

#include <zip.h>

#include <algorithm>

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
    // The entry is opened raw: the data is deflated here, so that the entry's
    // checksum and size are ours to give when it is closed.
    if (zipOpenNewFileInZip4_64(Handle(m_zip), bytes.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                kCompressionLevel, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                flags, zip64) != ZIP_OK)
        return false;
    return WriteEntryData(stream, size);
}

// Deflates the stream into the open raw entry and closes it. A failing read
// must not end the entry as if the data had ended: the entry is then closed
// with its compressed data unfinished and a checksum that cannot match, so
// that every reader rejects it rather than taking a truncated file for whole.
// File streams read 0 bytes with success at their end; memory streams fail
// there, once their size is read.
bool CSimpleZip::WriteEntryData(IStreamIn& stream, ULONGLONG size)
{
    z_stream deflater{};
    if (deflateInit2(&deflater, kCompressionLevel, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
        zipCloseFileInZipRaw64(Handle(m_zip), 0, 1);  // an empty entry with a wrong checksum
        return false;
    }
    char piece[kPieceSize];
    Bytef out[kPieceSize];
    ULONGLONG total = 0;
    uLong crc = crc32(0, nullptr, 0);
    // Deflates what is in `deflater` with `flush` and writes what comes out;
    // true when the entry took every byte (and, finishing, the data ended).
    const auto pump = [&](int flush) {
        for (;;) {
            deflater.next_out = out;
            deflater.avail_out = sizeof out;
            const int result = deflate(&deflater, flush);
            const auto produced = static_cast<unsigned>(sizeof out - deflater.avail_out);
            if (result == Z_STREAM_ERROR || (produced > 0 && zipWriteInFileInZip(Handle(m_zip), out, produced) < 0))
                return false;
            if (flush == Z_FINISH ? result == Z_STREAM_END : deflater.avail_out > 0)
                return true;
        }
    };
    bool complete = false;
    for (bool writing = true; writing;) {
        DWORD read = 0;
        const bool ok = stream.Read(piece, kPieceSize, &read);
        if (read == 0) {
            complete = (ok || total >= size) && pump(Z_FINISH);
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(piece), read);
        total += read;
        deflater.next_in = reinterpret_cast<Bytef*>(piece);
        deflater.avail_in = read;
        writing = pump(Z_NO_FLUSH);
    }
    deflateEnd(&deflater);
    const bool closed = zipCloseFileInZipRaw64(Handle(m_zip), total, complete ? crc : ~crc & 0xFFFFFFFFul) == ZIP_OK;
    return complete && closed;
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

bool CSimpleZip::PushFolder(const std::wstring& name, const std::wstring& identity)
{
    if (std::find(m_folderIdentities.begin(), m_folderIdentities.end(), identity) != m_folderIdentities.end())
        return false;
    m_folders.push_back(name);
    m_folderIdentities.push_back(identity);
    return true;
}

void CSimpleZip::PopFolder()
{
    if (m_folders.empty())
        return;
    m_folders.pop_back();
    m_folderIdentities.pop_back();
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
