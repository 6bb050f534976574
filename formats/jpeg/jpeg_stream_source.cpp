/*
 * Connects libjpeg's buffer callbacks to streams. Each constructor sets the manager's function
 * pointers and hangs the object on the codec, so the static callbacks find it again through src or
 * dest and cast it back to the derived class. Data passes through one buffer per object: Fill
 * loads it for the decoder, while Empty and Term drain it through WriteOut. The codec must outlive
 * the object, since the destructor still looks at it.
 */
#include "formats/jpeg/jpeg_stream_source.h"

#include "base/referenced.h"
#include "formats/image_loader.h"

namespace QV {
namespace {

// What a cut-off file ends with, so that the decoder finishes what it has.
constexpr JOCTET kFakeEndOfImage[] = {0xFF, JPEG_EOI};

} // namespace

JpegStreamSource::JpegStreamSource(jpeg_decompress_struct& decompressor, IStreamIn& stream)
    : jpeg_source_mgr{}, m_decompressor(decompressor), m_stream(stream),
      m_buffer(AllocByteBuffer(kJpegStreamBufferBytes))
{
    init_source = &Init;
    fill_input_buffer = &Fill;
    skip_input_data = &Skip;
    resync_to_restart = &jpeg_resync_to_restart;
    term_source = &Term;
    decompressor.src = this;
}

JpegStreamSource::~JpegStreamSource()
{
    // Another manager may have been installed since; that one stays.
    if (m_decompressor.src == this)
        m_decompressor.src = nullptr;
    FreeCounted(m_buffer);
}

void JpegStreamSource::Init(j_decompress_ptr decompressor)
{
    auto* self = static_cast<JpegStreamSource*>(decompressor->src);
    self->m_startOfFile = true;
    // With nothing buffered, the decoder's first request for data goes to Fill.
    self->bytes_in_buffer = 0;
}

boolean JpegStreamSource::Fill(j_decompress_ptr decompressor)
{
    auto* self = static_cast<JpegStreamSource*>(decompressor->src);
    DWORD read = 0;
    // A failed read counts as the end of the stream: an error before the first byte, a warning
    // afterwards.
    if (!self->m_stream.Read(self->m_buffer, kJpegStreamBufferBytes, &read))
        read = 0;
    if (read == 0) {
        if (self->m_startOfFile)
            ERREXIT(decompressor, JERR_INPUT_EMPTY);
        WARNMS(decompressor, JWRN_JPEG_EOF);
        self->next_input_byte = kFakeEndOfImage;
        self->bytes_in_buffer = sizeof kFakeEndOfImage;
        return TRUE;
    }
    self->next_input_byte = self->m_buffer;
    self->bytes_in_buffer = read;
    self->m_startOfFile = false;
    return TRUE;
}

void JpegStreamSource::Skip(j_decompress_ptr decompressor, long count)
{
    if (count <= 0)
        return;
    auto* self = static_cast<JpegStreamSource*>(decompressor->src);
    auto remaining = static_cast<std::size_t>(count);
    // Skipping 70000 bytes with 65536 buffered leaves 4464; after a full refill the pointer moves
    // on by those, with 61072 bytes left. Past the end of the stream each Fill still supplies two
    // bytes, so the loop ends.
    while (remaining > self->bytes_in_buffer) {
        remaining -= self->bytes_in_buffer;
        Fill(decompressor);
    }
    self->next_input_byte += remaining;
    self->bytes_in_buffer -= remaining;
}

void JpegStreamSource::Term(j_decompress_ptr) {}

JpegStreamDestination::JpegStreamDestination(jpeg_compress_struct& compressor, IStreamOut& stream)
    : jpeg_destination_mgr{}, m_compressor(compressor), m_stream(stream),
      m_buffer(AllocByteBuffer(kJpegStreamBufferBytes))
{
    init_destination = &Init;
    empty_output_buffer = &Empty;
    term_destination = &Term;
    compressor.dest = this;
}

JpegStreamDestination::~JpegStreamDestination()
{
    if (m_compressor.dest == this)
        m_compressor.dest = nullptr;
    FreeCounted(m_buffer);
}

void JpegStreamDestination::Init(j_compress_ptr compressor)
{
    auto* self = static_cast<JpegStreamDestination*>(compressor->dest);
    self->next_output_byte = self->m_buffer;
    self->free_in_buffer = kJpegStreamBufferBytes;
}

boolean JpegStreamDestination::Empty(j_compress_ptr compressor)
{
    // The library calls this with the buffer full, whatever free_in_buffer says.
    auto* self = static_cast<JpegStreamDestination*>(compressor->dest);
    self->WriteOut(compressor, kJpegStreamBufferBytes);
    return TRUE;
}

void JpegStreamDestination::Term(j_compress_ptr compressor)
{
    auto* self = static_cast<JpegStreamDestination*>(compressor->dest);
    // The last buffer is usually part full: with 65000 bytes free, 536 are written.
    const std::size_t used = kJpegStreamBufferBytes - self->free_in_buffer;
    if (used > 0)
        self->WriteOut(compressor, used);
}

void JpegStreamDestination::WriteOut(j_compress_ptr compressor, std::size_t count)
{
    DWORD written = 0;
    // A short write is an error too. The error exit does not return, so the buffer is reused only
    // once its bytes are out.
    if (!m_stream.Write(m_buffer, static_cast<DWORD>(count), &written) || written != count)
        ERREXIT(compressor, JERR_FILE_WRITE);
    next_output_byte = m_buffer;
    free_in_buffer = kJpegStreamBufferBytes;
}

} // namespace QV
