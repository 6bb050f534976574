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

// A small shared memory that never grows: rows named beyond it are refused.
class FuzzArea final : public QV::HelperArea {
public:
    uint8_t* Reach(uint64_t offset, uint64_t size, bool) override
    {
        if (offset > sizeof m_bytes || size > sizeof m_bytes - offset)
            throw QV::helper_failure("the shared memory does not hold what the helper named");
        return m_bytes + offset;
    }

private:
    uint8_t m_bytes[64 * 1024] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzChannel channel(data, size);
    QV::Fuzz::CheckingSink sink;
    const QV::Blob original;
    QV::StreamConstBlob stream(original);
    FuzzArea area;
    try {
        QV::ReplayHelperAnswer(channel, channel, area, sink, stream);
    } catch (const QV::invalid_file&) {
    }
    return 0;
}
