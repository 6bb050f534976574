// zlib compression over the program's streams: CCompressFile is a file whose
// payload is one zlib stream (the older per-folder thumbnail caches), and
// DeflateState/InflateState put a zlib stream in front of any other stream (the
// image archive writes into a StreamBlob and reads from a StreamConstBlob).
// Bad data and every unexpected zlib result throw QV::invalid_file ("Invalid
// File", with zlib's message as the detail).
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/file.h"

namespace QV {

inline constexpr DWORD kCompressBufferSize = 65536;

// Reading or writing, never both on one open file. Seek and GetSize see the
// compressed bytes. Opening failures are results (false).
class CCompressFile : public CFile {
public:
    CCompressFile();
    // Ends zlib's state and closes the file without finishing the stream: only
    // Close writes the end of a compressed output.
    ~CCompressFile() override;

    // Delivers uncompressed bytes. True only when all `count` were delivered:
    // reading 0 bytes, or past the end of the data, gives false with the count
    // of what was there. Damaged data throws.
    bool Read(void* buffer, DWORD count, DWORD* read) override;
    // The file holds the compressed bytes, not what Read delivers.
    Platform::FileHandle GetPlainFile() const override { return Platform::INVALID_HANDLE_VALUE; }
    virtual bool OpenRead(const std::wstring& path);
    virtual bool OpenWrite(const std::wstring& path);
    // Bytes straight from or to the file, without compression (headers in front
    // of the compressed data).
    virtual bool RawRead(void* buffer, DWORD count);
    virtual bool RawWrite(const void* buffer, DWORD count);

    bool Write(const void* buffer, DWORD count, DWORD* written) override;
    // Writes out everything given so far (a sync flush), then flushes the file.
    bool Flush() override;
    // Finishes the zlib stream when writing, then closes the file.
    bool Close(IStatus* status) override;

private:
    void EndZlib();

    std::unique_ptr<z_stream> m_stream;
    bool m_writing = false;
    bool m_zlibActive = false;
    Bytef m_buffer[kCompressBufferSize];
};

// The state of one compression into `output`; a plain record the caller owns,
// usually a local. Its destructor ends zlib's state if DeflateEnd did not.
struct DeflateState {
    DeflateState() = default;
    DeflateState(const DeflateState&) = delete;
    DeflateState& operator=(const DeflateState&) = delete;
    ~DeflateState();

    z_stream stream{};
    Bytef buffer[kCompressBufferSize];
    IStreamOut* output = nullptr;
    bool active = false;
    int level = 0;  // zlib's level of the active stream
};

// zlib's levels: the smallest output (files), and the fastest that still
// compresses (many small records written one after another).
inline constexpr int kDeflateBestLevel = 9;
inline constexpr int kDeflateFastLevel = 1;
// No compression: stored blocks in the same zlib stream, for data that deflate
// gains little on (the pixels of photographs' thumbnails) and that is read back
// far more often than written.
inline constexpr int kDeflateStoreLevel = 0;

// The state of one decompression from `input`, as DeflateState.
struct InflateState {
    InflateState() = default;
    InflateState(const InflateState&) = delete;
    InflateState& operator=(const InflateState&) = delete;
    ~InflateState();

    z_stream stream{};
    Bytef buffer[kCompressBufferSize];
    IStreamIn* input = nullptr;
    bool active = false;
};

// Callers pair them: Begin, any number of Write or Read steps, Finish (for
// compression), End. Each throws QV::invalid_file on a zlib failure or when the
// output stream takes fewer bytes than given. End ignores zlib's result while
// an exception unwinds, so that the first exception reaches the caller.
// A state still active at the same level is reset and used again (zlib's
// working memory is kept); another level starts afresh.
void DeflateBegin(IStreamOut& output, DeflateState& state, int level = kDeflateBestLevel);
void DeflateWrite(DeflateState& state, const void* data, DWORD count);
void DeflateFinish(DeflateState& state);
void DeflateEnd(DeflateState& state);

void InflateBegin(IStreamIn& input, InflateState& state);
// The same over a whole zlib stream held in memory, read straight from there
// (the bytes must outlive the reads). A state still active is reset and used
// again, zlib's working memory kept.
void InflateBeginMemory(const void* data, std::size_t size, InflateState& state);
// Stores in `read` how many of `count` bytes were delivered; fewer when the
// input ends first.
void InflateRead(InflateState& state, void* data, DWORD count, DWORD* read);
void InflateEnd(InflateState& state);

// A zlib stream in memory made of stored blocks only (what level 0 writes),
// read where it lies: no zlib state and no copy but into the reader's own
// buffers. Open takes such a stream only when it is whole and sound (its
// header, every block's length against its complement, a final block, the
// checksum over all its bytes, checked before anything is read); any other
// stream (compressed blocks, a preset dictionary, damage, cut short) is
// refused, for zlib to read or to report what is wrong with it. Bytes after
// the stream are not looked at. The bytes must outlive the reads.
class StoredZlibReader {
public:
    bool Open(const void* data, std::size_t size);
    // The stream's bytes not read yet.
    std::size_t Remaining() const { return m_remaining; }
    // Copies the next `count` bytes, or, when fewer remain, none (false).
    bool Read(void* destination, std::size_t count);
    // Passes over the next `count` bytes; false, and none passed, when fewer remain.
    bool Skip(std::size_t count);

private:
    // Moves `count` bytes on, copying them when `destination` is not null;
    // the caller checked that they remain.
    void Take(uint8_t* destination, std::size_t count);

    const uint8_t* m_at = nullptr;     // the next byte of the current block
    std::size_t m_blockLeft = 0;       // bytes left in the current block
    const uint8_t* m_next = nullptr;   // the next block's header
    std::size_t m_remaining = 0;
};

} // namespace QV
