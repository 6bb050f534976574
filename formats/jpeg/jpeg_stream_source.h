// libjpeg's source and destination managers over the program's streams, each
// with its own 64 KiB buffer counted in QV::TempBufferBytes. The JPEG loader
// decodes and encodes through them, and so do the lossless transformations.
// Errors go through the codec's error exit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/stream.h"
#include "formats/jpeg/jpeg_library.h"

namespace QV {

constexpr std::size_t kJpegStreamBufferBytes = 65536;

// Feeds a decompressor from a stream, from where the stream stands. Installed
// on the decompressor by the constructor and removed by the destructor; lives
// at least as long as the decompressor reads. A stream that ends before the
// first byte raises the library's empty-input error; one that ends later
// gives the library's end-of-file warning and a made-up end-of-image marker,
// so that a cut-off file still decodes the rows it has.
class JpegStreamSource final : public jpeg_source_mgr {
public:
    JpegStreamSource(jpeg_decompress_struct& decompressor, IStreamIn& stream);
    ~JpegStreamSource();
    JpegStreamSource(const JpegStreamSource&) = delete;
    JpegStreamSource& operator=(const JpegStreamSource&) = delete;

private:
    static void Init(j_decompress_ptr decompressor);
    static boolean Fill(j_decompress_ptr decompressor);
    static void Skip(j_decompress_ptr decompressor, long count);
    static void Term(j_decompress_ptr decompressor);

    jpeg_decompress_struct& m_decompressor;
    IStreamIn& m_stream;
    uint8_t* m_buffer;
    bool m_startOfFile = true;
};

// Takes a compressor's output into a stream: whole buffers as they fill, the
// rest when compression ends. A failed write raises the library's file-write
// error. The stream is neither flushed nor closed here.
class JpegStreamDestination final : public jpeg_destination_mgr {
public:
    JpegStreamDestination(jpeg_compress_struct& compressor, IStreamOut& stream);
    ~JpegStreamDestination();
    JpegStreamDestination(const JpegStreamDestination&) = delete;
    JpegStreamDestination& operator=(const JpegStreamDestination&) = delete;

private:
    static void Init(j_compress_ptr compressor);
    static boolean Empty(j_compress_ptr compressor);
    static void Term(j_compress_ptr compressor);
    void WriteOut(j_compress_ptr compressor, std::size_t count);

    jpeg_compress_struct& m_compressor;
    IStreamOut& m_stream;
    uint8_t* m_buffer;
};

} // namespace QV
