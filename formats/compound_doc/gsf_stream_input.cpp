/*
 * Lets libgsf pull bytes from an IStreamIn through a GObject subclass of GsfInput.
 * CreateGsfStreamInput measures the stream from its current position and NewInput wraps that
 * range; the class functions then serve libgsf's reads and duplicates. An input and its duplicates
 * share one stream, so StreamInputRead sets the position before reading and relies on nothing left
 * by an earlier call. The stream is borrowed and is not released at finalize.
 */
#include "formats/compound_doc/gsf_stream_input.h"

#include <gsf/gsf-input-impl.h>

#include <algorithm>
#include <cstdint>

#include "base/stream.h"

namespace {

// The largest piece one Read carries.
constexpr uint64_t kLargestPiece = 0x40000000;

struct QvGsfStreamInput {
    // Has to stay first: the casts between GsfInput, GObject and this struct rely on equal
    // addresses.
    GsfInput parent;
    QV::IStreamIn* stream;
    uint64_t start;     // where the document begins in the stream
    guint8* buffer;     // what Read returns when the caller gives no buffer
    size_t capacity;
};

struct QvGsfStreamInputClass {
    GsfInputClass parent;
};

G_DEFINE_TYPE(QvGsfStreamInput, qv_gsf_stream_input, GSF_INPUT_TYPE)

QvGsfStreamInput* Self(GsfInput* input) { return reinterpret_cast<QvGsfStreamInput*>(input); }

// Sets the stream's position; false when the stream does not arrive there.
bool SeekTo(QV::IStreamIn& stream, uint64_t position)
{
    return stream.Seek(FILE_BEGIN, static_cast<LONGLONG>(position)) == position;
}

GsfInput* NewInput(QV::IStreamIn& stream, uint64_t start, uint64_t size)
{
    auto* input = static_cast<QvGsfStreamInput*>(g_object_new(qv_gsf_stream_input_get_type(), nullptr));
    input->stream = &stream;
    input->start = start;
    gsf_input_set_size(GSF_INPUT(input), static_cast<gsf_off_t>(size));
    return GSF_INPUT(input);
}

// The duplicate covers the same range over the same stream but grows a buffer of its own.
GsfInput* StreamInputDup(GsfInput* input, GError**)
{
    QvGsfStreamInput* self = Self(input);
    return NewInput(*self->stream, self->start, static_cast<uint64_t>(gsf_input_size(input)));
}

// libgsf has checked that the bytes lie inside the input.
const guint8* StreamInputRead(GsfInput* input, size_t count, guint8* buffer)
{
    QvGsfStreamInput* self = Self(input);
    // The input's own buffer is reused, so bytes returned this way last until the next such read
    // or the input's end.
    if (buffer == nullptr) {
        if (count > self->capacity) {
            auto* grown = static_cast<guint8*>(g_try_realloc(self->buffer, count));
            if (grown == nullptr)
                return nullptr;
            self->buffer = grown;
            self->capacity = count;
        }
        buffer = self->buffer;
    }
    if (!SeekTo(*self->stream, self->start + static_cast<uint64_t>(input->cur_offset)))
        return nullptr;
    for (size_t done = 0; done < count;) {
        const auto piece = static_cast<DWORD>(std::min<uint64_t>(count - done, kLargestPiece));
        DWORD read = 0;
        // A short read counts as failure, since libgsf expects count bytes or null.
        if (!self->stream->Read(buffer + done, piece, &read) || read != piece)
            return nullptr;
        done += piece;
    }
    return buffer;
}

// Every read seeks for itself; libgsf has checked the position.
gboolean StreamInputSeek(GsfInput*, gsf_off_t, GSeekType) { return FALSE; }

void StreamInputFinalize(GObject* object)
{
    g_free(reinterpret_cast<QvGsfStreamInput*>(object)->buffer);
    G_OBJECT_CLASS(qv_gsf_stream_input_parent_class)->finalize(object);
}

// g_object_new hands out zeroed memory, so buffer starts null and capacity 0.
void qv_gsf_stream_input_init(QvGsfStreamInput*) {}

void qv_gsf_stream_input_class_init(QvGsfStreamInputClass* type)
{
    G_OBJECT_CLASS(type)->finalize = StreamInputFinalize;
    GsfInputClass* input = &type->parent;
    input->Dup = StreamInputDup;
    input->Read = StreamInputRead;
    input->Seek = StreamInputSeek;
}

} // namespace

namespace QV {

GsfInput* CreateGsfStreamInput(IStreamIn& stream)
{
    const ULONGLONG position = stream.Seek(FILE_CURRENT, 0);
    ULONGLONG size = 0;
    stream.GetSize(size);
    // A position past the end would make the unsigned difference below wrap to a huge size.
    if (position == INVALID_SET_FILE_POINTER || size < position)
        return nullptr;
    return NewInput(stream, position, size - position);
}

} // namespace QV
