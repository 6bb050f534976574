// Streams over memory: StreamBlob reads and writes a growable QV::Blob (undo
// records, cached image data, archives, request bodies); StreamConstBlob reads a
// blob's bytes without changing them. Neither owns the memory: the caller keeps
// it alive for the stream's life.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"
#include "base/blob.h"

namespace QV {

// The blob's data length is the stream's capacity; the data size counts the
// bytes written. Writers Close the stream before they use the blob, which trims
// it to the data size. Growth fails as the blob's Resize does (std::bad_alloc).
class StreamBlob : public IStreamIn, public IStreamOut {
public:
    explicit StreamBlob(Blob* blob);
    StreamBlob(const StreamBlob&) = delete;
    StreamBlob& operator=(const StreamBlob&) = delete;

    // True when at least one byte was delivered; nothing is delivered at or
    // beyond the data size.
    bool Read(void* buffer, DWORD count, DWORD* read) override;
    // Grows the capacity when needed; a gap left by a seek past the data size
    // reads back as zeros.
    bool Write(const void* buffer, DWORD count, DWORD* written) override;
    bool Flush() override { return true; }
    // FILE_BEGIN: distance; FILE_END: data size - distance; else position +
    // distance. A position below 0 becomes 0. The capacity grows to cover the
    // position; the data size does not change. Positions are 32-bit.
    ULONGLONG Seek(int origin, LONGLONG distance) override;
    ULONGLONG GetSize(ULONGLONG& size) override { return size = m_dataSize; }
    void GetFileName(std::wstring& name) override { name.clear(); }
    bool Abort() override { return true; }
    // Trims the blob to the data size.
    bool Close(IStatus* status) override;

private:
    void Reserve(uint64_t needed);

    Blob* m_blob;
    DWORD m_position = 0;
    ULONGLONG m_dataSize;
};

class StreamConstBlob : public IStreamIn {
public:
    explicit StreamConstBlob(const Blob& blob);
    StreamConstBlob(const StreamConstBlob&) = delete;
    StreamConstBlob& operator=(const StreamConstBlob&) = delete;

    // True when at least one byte was delivered.
    bool Read(void* buffer, DWORD count, DWORD* read) override;
    // FILE_BEGIN: distance; FILE_END: size - distance; else position +
    // distance; then clamped to 0 .. size - 1, so seeking to the end lands on
    // the last byte. Positions are 32-bit.
    ULONGLONG Seek(int origin, LONGLONG distance) override;
    ULONGLONG GetSize(ULONGLONG& size) override { return size = m_size; }
    void GetFileName(std::wstring& name) override { name.clear(); }
    bool Abort() override { return true; }
    bool Close(IStatus*) override { return true; }

protected:
    StreamConstBlob(const uint8_t* data, ULONGLONG size);

private:
    const uint8_t* m_data;
    ULONGLONG m_size;
    DWORD m_position = 0;
};

} // namespace QV
