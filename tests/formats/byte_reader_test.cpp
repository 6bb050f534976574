#include "formats/byte_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/exceptions.h"
#include "base/stream_blob.h"
#include "formats/fixture_bytes.h"
#include "imaging/heap_balance.h"

namespace {

using QV::ByteReader;
using QV::Test::Bytes;

// A memory stream whose size claims more bytes than it delivers, as a file
// cut short while it is read would.
class ClaimingStream final : public QV::StreamConstBlob {
public:
    ClaimingStream(const QV::Blob& blob, ULONGLONG claimed) : StreamConstBlob(blob), m_claimed(claimed) {}
    ULONGLONG GetSize(ULONGLONG& size) override { return size = m_claimed; }

private:
    ULONGLONG m_claimed;
};

class ByteReaderTest : public QV::Test::HeapBalanced {};

// Positions count from where the stream stood; numbers come in either order.
TEST_F(ByteReaderTest, ReadsNumbersFromTheStreamsPosition)
{
    const QV::Blob blob = QV::Test::ToBlob({0xEE, 0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                            0x0B, 0x0C, 0x0D});
    QV::StreamConstBlob stream(blob);
    stream.Seek(FILE_BEGIN, 2);
    ByteReader in(stream);
    EXPECT_EQ(in.Size(), 13u);
    EXPECT_EQ(in.Byte(), 0x01);
    EXPECT_EQ(in.Word16LE(), 0x0302);
    EXPECT_EQ(in.Word16BE(), 0x0405);
    EXPECT_EQ(in.Word32LE(), 0x09080706u);
    EXPECT_EQ(in.Word32BE(), 0x0A0B0C0Du);
    EXPECT_EQ(in.Position(), 13u);
    EXPECT_EQ(in.Remaining(), 0u);
    in.Seek(0);
    EXPECT_EQ(in.Byte(), 0x01);
}

// Reads, skips and seeks across the reader's buffer give the stream's bytes.
TEST_F(ByteReaderTest, ReadsAcrossItsBufferAndBack)
{
    const Bytes bytes = QV::Test::PatternPixels(300, 1000, 1);
    const QV::Blob blob = QV::Test::ToBlob(bytes);
    QV::StreamConstBlob stream(blob);
    ByteReader in(stream);
    in.Skip(65530);
    Bytes block(20);
    in.Read(block.data(), block.size());
    EXPECT_EQ(block, Bytes(bytes.begin() + 65530, bytes.begin() + 65550));
    in.Seek(7);
    EXPECT_EQ(in.Byte(), bytes[7]);
    in.Seek(bytes.size() - 1);
    EXPECT_EQ(in.Byte(), bytes.back());
    in.Seek(bytes.size());
    EXPECT_EQ(in.Remaining(), 0u);
}

// Whatever passes the end, or a stream that ends before its stated size,
// throws QV::invalid_file instead of giving bytes that are not there.
TEST_F(ByteReaderTest, ThrowsAtEveryAttemptBeyondTheData)
{
    const QV::Blob four = QV::Test::ToBlob({1, 2, 3, 4});
    const struct {
        const char* name;
        std::function<void(ByteReader&)> step;
    } cases[] = {
        {"a byte past the end", [](ByteReader& in) { in.Skip(4); in.Byte(); }},
        {"a 16-bit number cut in half", [](ByteReader& in) { in.Skip(3); in.Word16LE(); }},
        {"a big-endian 32-bit number cut short", [](ByteReader& in) { in.Skip(1); in.Word32BE(); }},
        {"a read one byte too long", [](ByteReader& in) { Bytes out(5); in.Read(out.data(), out.size()); }},
        {"a read of 2^64 - 1 bytes", [](ByteReader& in) { uint8_t out = 0; in.Read(&out, SIZE_MAX); }},
        {"a skip beyond the end", [](ByteReader& in) { in.Skip(5); }},
        {"a skip of 2^64 - 1 bytes", [](ByteReader& in) { in.Skip(1); in.Skip(UINT64_MAX); }},
        {"a seek beyond the end", [](ByteReader& in) { in.Seek(5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::StreamConstBlob stream(four);
        ByteReader in(stream);
        EXPECT_THROW(c.step(in), QV::invalid_file);
    }

    SCOPED_TRACE("a stream that claims 1 MiB and holds 4 bytes");
    ClaimingStream stream(four, 1 << 20);
    ByteReader in(stream);
    Bytes out(8);
    EXPECT_THROW(in.Read(out.data(), out.size()), QV::invalid_file);
    in.Seek(100000);
    EXPECT_THROW(in.Byte(), QV::invalid_file);
}

} // namespace
