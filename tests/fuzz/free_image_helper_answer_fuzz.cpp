// Fuzzes the program's reading of the FreeImage helper's answer: a helper that
// a damaged file took over may send anything, and the program must refuse it
// with QV::helper_failure (or the sink's own refusal), never read or write
// outside a buffer or hand the sink a row outside its page.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/exceptions.h"
#include "base/stream_blob.h"
#include "formats/free_image_helper_protocol.h"
#include "fuzz/checking_sink.h"

namespace {

class FuzzChannel final : public QV::HelperInput, public QV::HelperOutput {
public:
    FuzzChannel(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    void ReadExact(void* data, std::size_t size) override
    {
        if (m_size - m_at < size)
            throw QV::helper_failure("closed");
        std::memcpy(data, m_data + m_at, size);
        m_at += size;
    }
    void WriteAll(const void*, std::size_t) override {}

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzChannel channel(data, size);
    QV::Fuzz::CheckingSink sink;
    const QV::Blob original;
    QV::StreamConstBlob stream(original);
    try {
        QV::ReplayHelperAnswer(channel, channel, sink, stream);
    } catch (const QV::invalid_file&) {
    }
    return 0;
}
