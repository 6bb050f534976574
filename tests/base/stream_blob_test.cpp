/*
 * Pins down how StreamBlob writes into a caller's blob and how StreamConstBlob reads one. While a
 * StreamBlob is open, the blob's size is its capacity and GetSize tells how much data it holds;
 * Close cuts the blob down to that, so contents are compared after Close. Seeking differs:
 * StreamBlob may go past the end, StreamConstBlob stops at the last byte.
 */
#include "base/stream_blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/blob_text.h"

namespace {

using QV::Test::BlobText;
using QV::Blob;
using QV::StreamBlob;
using QV::StreamConstBlob;

constexpr std::size_t kMiB = 1u << 20;

TEST(StreamBlob, GrowsByDoubling)
{
    struct Case {
        const char* name;
        std::size_t initial;  // bytes already in the blob
        std::size_t write;    // bytes appended
        // The blob's size before Close: the larger of twice the old size and what is needed, so 10
        // + 1 gives 20 but 10 + 100 gives 110.
        std::size_t capacity;
    };
    const Case cases[] = {
        {"a blob without a block gets exactly what is needed", 0, 10, 10},
        {"one byte more doubles", 10, 1, 20},
        {"never less than needed", 10, 100, 110},
        {"doubling at 1 MiB", kMiB, 1, 2 * kMiB},
        {"and above it: large outputs are not copied once per mebibyte", kMiB + kMiB / 2, 1, 3 * kMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Blob blob;
        if (c.initial > 0)
            blob.Allocate(c.initial);
        StreamBlob stream(&blob);
        // The write must append to the initial bytes, and origin 2 with distance 0 is their end.
        stream.Seek(2, 0);
        const std::string bytes(c.write, 'x');
        DWORD written = 0;
        EXPECT_TRUE(stream.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written));
        EXPECT_EQ(written, c.write);
        EXPECT_EQ(blob.Size(), c.capacity);
        ULONGLONG size = 0;
        EXPECT_EQ(stream.GetSize(size), c.initial + c.write);
        stream.Close(nullptr);
        EXPECT_EQ(blob.Size(), c.initial + c.write) << "Close gives the spare room back";
    }
}

TEST(StreamBlob, WritesReadBackAndSmallPiecesKeepTheirOrder)
{
    Blob blob;
    StreamBlob stream(&blob);
    for (const char* piece : {"ab", "cde", "", "f"})
        stream.Write(piece, static_cast<DWORD>(std::char_traits<char>::length(piece)), nullptr);
    // The arguments are origin and distance: one byte from the start, so the read below begins at
    // 'b'.
    EXPECT_EQ(stream.Seek(0, 1), 1u);
    char buffer[16] = {};
    DWORD read = 0;
    // Asking for 16 bytes where 5 are left is a success with a short count.
    EXPECT_TRUE(stream.Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "bcdef");
    EXPECT_FALSE(stream.Read(buffer, sizeof buffer, &read)) << "nothing left at the end";
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(stream.Seek(2, 2), 4u) << "origin 2 counts back from the data size";
    EXPECT_TRUE(stream.Close(nullptr));
    EXPECT_EQ(BlobText(blob), "abcdef");
}

TEST(StreamBlob, SeekPastTheEndReservesRoomAndAWriteThereZeroFillsTheGap)
{
    {
        // Leaves stale bytes where the allocator will likely put the next block of this size.
        Blob stale;
        stale.Allocate(100);
        std::memset(stale.Data(), 'z', 100);
    }
    Blob blob;
    StreamBlob stream(&blob);
    EXPECT_EQ(stream.Seek(0, 100), 100u);
    EXPECT_GE(blob.Size(), 100u);
    ULONGLONG size = 0;
    EXPECT_EQ(stream.GetSize(size), 0u);
    char byte = 0;
    // Starts at a value other than 0, so that a Read which leaves the count alone is noticed.
    DWORD read = 9;
    EXPECT_FALSE(stream.Read(&byte, 1, &read)) << "beyond the data nothing is delivered";
    EXPECT_EQ(read, 0u);

    EXPECT_TRUE(stream.Write("x", 1, nullptr));
    // The data now runs from 0 to the byte written at position 100.
    EXPECT_EQ(stream.GetSize(size), 101u);
    stream.Close(nullptr);
    ASSERT_EQ(blob.Size(), 101u);
    std::string expected(101, '\0');
    expected.back() = 'x';
    EXPECT_EQ(BlobText(blob), expected);

    StreamBlob again(&blob);
    EXPECT_EQ(again.Seek(1, -5), 0u) << "a position below 0 becomes 0";
}

TEST(StreamConstBlob, SeeksClampToTheLastByte)
{
    Blob blob;
    blob.Assign(10, "0123456789");
    struct Case {
        int origin;
        LONG distance;
        DWORD expected;
    };
    // The rows run in order on one stream: {1, 3, 7} counts on from the 4 that the row before it
    // reached. Origin 2 counts back from the size of 10, so 3 gives 7, while 0 gives 10, which is
    // clamped to 9.
    const Case cases[] = {
        {2, 0, 9}, {2, 3, 7}, {0, -5, 0}, {0, 50, 9}, {0, 4, 4}, {1, 3, 7}, {5, -100, 0},
    };
    StreamConstBlob stream(blob);
    for (const Case& c : cases)
        EXPECT_EQ(stream.Seek(c.origin, c.distance), c.expected) << c.origin << "," << c.distance;

    stream.Seek(2, 0);
    char buffer[4] = {};
    DWORD read = 0;
    EXPECT_TRUE(stream.Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "9") << "seeking to the end lands on the last byte";
    EXPECT_FALSE(stream.Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(BlobText(blob), "0123456789");
}

TEST(StreamConstBlob, AnEmptyBlobStaysAtZero)
{
    Blob blob;
    StreamConstBlob stream(blob);
    // There is no last byte to clamp to, and a size of 0 less 1 would wrap round.
    EXPECT_EQ(stream.Seek(2, 0), 0u);
    EXPECT_EQ(stream.Seek(0, 5), 0u);
    char byte = 0;
    DWORD read = 3;
    EXPECT_FALSE(stream.Read(&byte, 1, &read));
    EXPECT_EQ(read, 0u);
    ULONGLONG size = 1;
    EXPECT_EQ(stream.GetSize(size), 0u);
}

} // namespace
