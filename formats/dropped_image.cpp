#include "formats/dropped_image.h"

#include <limits>

#include "base/exceptions.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/bmp/load_bmp.h"
#include "formats/png/load_png.h"
#include "imaging/image_stream.h"

namespace QV {
namespace {

// The received bytes as a stream, without copying them.
class StreamDropped : public StreamConstBlob {
public:
    explicit StreamDropped(std::span<const uint8_t> bytes) : StreamConstBlob(bytes.data(), bytes.size()) {}
};

template <typename Loader>
bool ReadWith(std::span<const uint8_t> bytes, Image& image)
{
    Image decoded;
    bool read = false;
    {
        StreamDropped stream(bytes);
        ImageStream<IImageStream, 0> sink(decoded);
        // A refused picture is an answer here, not an error: the receiver
        // shows the no-drop effect. Anything else (memory) goes on up.
        try {
            Loader loader;
            read = loader.Read(std::wstring(), stream, sink, g_NullStatus);
        } catch (const invalid_file&) {
            read = false;
        }
        sink.Finish();
    }
    if (!read || decoded.Pages.empty())
        return false;
    // No format of its own: saving asks where and how.
    decoded.LoaderName.clear();
    image = std::move(decoded);
    return true;
}

} // namespace

bool IsDroppedImageFormat(std::string_view format)
{
    return format == kDroppedPngFormat || format == kDroppedBmpFormat;
}

bool ReadDroppedImage(std::string_view format, std::span<const uint8_t> bytes, Image& image)
{
    // The streams count positions in 32 bits.
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return false;
    if (format == kDroppedPngFormat)
        return ReadWith<CLoadPng>(bytes, image);
    if (format == kDroppedBmpFormat)
        return ReadWith<CLoadBmp>(bytes, image);
    return false;
}

} // namespace QV
