// Feeds arbitrary bytes to the compressed stream readers: CCompressFile over a
// file (the older per-folder thumbnail caches come from disk) and InflateRead
// over memory (stored image archives). Bad data may only ever end in
// QV::invalid_file or a short read; anything else is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/compress_file.h"
#include "base/exceptions.h"
#include "base/stream_blob.h"
#include "platform/text.h"

namespace {

// One in-memory file for the whole run, reached by path as the reader needs.
const std::wstring& InputPath(int& fd)
{
    static int file = ::memfd_create("compress_file_fuzz", 0);
    static const std::wstring path = QV::Platform::FileNameToWide("/proc/self/fd/" + std::to_string(file));
    if (file < 0)
        std::abort();
    fd = file;
    return path;
}

// The first byte chooses the size of the reads, so that pieces that end inside
// zlib's blocks and at the 64 KiB buffer's edge are both tried.
DWORD ReadSize(const uint8_t* data, std::size_t size)
{
    static const DWORD sizes[] = {1, 7, 512, 4096, 65535, 65536, 65537, 300000};
    return size == 0 ? 4096 : sizes[data[0] % (sizeof sizes / sizeof sizes[0])];
}

void ReadFile(const uint8_t* data, std::size_t size, DWORD piece)
{
    int fd = -1;
    const std::wstring& path = InputPath(fd);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    std::vector<uint8_t> buffer(piece);
    try {
        QV::CCompressFile file;
        if (!file.OpenRead(path))
            std::abort();
        DWORD read = 0;
        while (file.Read(buffer.data(), piece, &read)) {
        }
        file.Close(nullptr);
    } catch (const QV::invalid_file&) {
    }
}

void ReadMemory(const uint8_t* data, std::size_t size, DWORD piece)
{
    QV::Blob blob;
    blob.Assign(size, data);
    QV::StreamConstBlob stream(blob);
    std::vector<uint8_t> buffer(piece);
    try {
        QV::InflateState state;
        QV::InflateBegin(stream, state);
        for (DWORD read = piece; read == piece;)
            QV::InflateRead(state, buffer.data(), piece, &read);
        QV::InflateEnd(state);
    } catch (const QV::invalid_file&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const DWORD piece = ReadSize(data, size);
    ReadFile(data, size, piece);
    ReadMemory(data, size, piece);
    return 0;
}
