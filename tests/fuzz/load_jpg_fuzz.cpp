// Fuzzes the JPEG loader's read: the file as given, decoded into a sink that
// checks each row's length and keeps nothing, at full size for inputs of even
// length and as a reduced thumbnail decode for odd ones. Every failure must be
// a false result, never an exception or a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/blob.h"
#include "base/referenced.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/jpeg/load_jpg.h"
#include "fuzz/quiet_sink.h"
#include "imaging/image_stream.h"

namespace {

class DiscardingSink final : public QV::Fuzz::QuietSink {
public:
    explicit DiscardingSink(bool thumbnail) : m_thumbnail(thumbnail) {}

    void CreatePage(const RECT& rect, QV::PixelFormat format, bool) override
    {
        m_stride = static_cast<std::size_t>(QV::CalcStride(format, rect.right - rect.left));
        m_height = rect.bottom - rect.top;
    }
    void SetLine(int y, const uint8_t* row) override
    {
        if (y < 0 || y >= m_height)
            std::abort();
        // Touches the whole padded row, as the plain sinks copy it.
        uint8_t sum = 0;
        for (std::size_t i = 0; i < m_stride; ++i)
            sum = static_cast<uint8_t>(sum + row[i]);
        m_sum += sum;
    }
    void SetPalette(const uint32_t*) override {}
    SIZE GetThumbnailSize() override { return SIZE{64, 64}; }
    bool IsThumbnail() override { return m_thumbnail; }
    bool WantOriginalStream() override { return true; }

    unsigned m_sum = 0;

private:
    bool m_thumbnail;
    std::size_t m_stride = 0;
    int m_height = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static QV::ScopeObj<CLoadJpg> loader;
    QV::Blob blob;
    blob.Assign(size, data);
    QV::StreamConstBlob stream(blob);
    DiscardingSink sink(size % 2 == 1);
    loader.Read(L"", stream, sink, QV::g_NullStatus);
    return 0;
}
