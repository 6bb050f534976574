#include "base/compress_file.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/file_fixtures.h"
#include "base/stream_blob.h"

namespace {

using QV::Blob;
using QV::CCompressFile;
using QV::Test::ReadText;
using QV::Test::TempFolder;
using QV::Test::WriteText;

// 300 KB that compress to more than one 64 KiB block: text runs and noise.
std::string SampleData()
{
    std::string data;
    std::mt19937 random(42);
    while (data.size() < 300000) {
        data += "Quorvandale keeps pictures. ";
        for (int i = 0; i < 200; ++i)
            data += static_cast<char>(random());
    }
    return data;
}

std::string PlainZlibCompress(const std::string& data)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
    out.resize(size);
    return out;
}

std::string PlainZlibUncompress(const std::string& compressed, std::size_t size)
{
    std::string out(size, '\0');
    uLongf length = size;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                         reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()),
              Z_OK);
    out.resize(length);
    return out;
}

std::string Text(const Blob& blob) { return std::string(reinterpret_cast<const char*>(blob.Data()), blob.Size()); }

// A blob stream that records the size of every write it is given.
class RecordingBlobStream : public QV::StreamBlob {
public:
    using StreamBlob::StreamBlob;
    bool Write(const void* buffer, DWORD count, DWORD* written) override
    {
        sizes.push_back(count);
        return StreamBlob::Write(buffer, count, written);
    }
    std::vector<DWORD> sizes;
};

std::string Compress(const std::string& data)
{
    Blob blob;
    QV::StreamBlob out(&blob);
    QV::DeflateState state;
    QV::DeflateBegin(out, state);
    QV::DeflateWrite(state, data.data(), static_cast<DWORD>(data.size()));
    QV::DeflateFinish(state);
    QV::DeflateEnd(state);
    out.Close(nullptr);
    return Text(blob);
}

// Inflates everything; `read` is the count the last read delivered.
std::string Inflate(const std::string& compressed, DWORD want, DWORD& read)
{
    Blob blob;
    blob.Assign(compressed.size(), compressed.data());
    QV::StreamConstBlob in(blob);
    QV::InflateState state;
    QV::InflateBegin(in, state);
    std::string out(want, '\0');
    QV::InflateRead(state, out.data(), want, &read);
    QV::InflateEnd(state);
    out.resize(read);
    return out;
}

TEST(DeflateState, RoundTripIsByteExactAndAStandardZlibStream)
{
    const std::string data = SampleData();
    Blob blob;
    RecordingBlobStream out(&blob);
    QV::DeflateState deflate;
    QV::DeflateBegin(out, deflate);
    // Uneven pieces, so that the buffer fills across calls.
    for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 % 9973 + 1)
        QV::DeflateWrite(deflate, data.data() + at, static_cast<DWORD>(std::min(piece, data.size() - at)));
    QV::DeflateFinish(deflate);
    QV::DeflateEnd(deflate);
    out.Close(nullptr);

    const std::string compressed = Text(blob);
    EXPECT_EQ(compressed, PlainZlibCompress(data)) << "level 9, window 15, memory level 8, default strategy";
    EXPECT_EQ(PlainZlibUncompress(compressed, data.size()), data);
    ASSERT_GE(out.sizes.size(), 2u);
    for (std::size_t i = 0; i + 1 < out.sizes.size(); ++i)
        EXPECT_EQ(out.sizes[i], QV::kCompressBufferSize) << "whole blocks but the last";

    QV::StreamConstBlob in(blob);
    QV::InflateState inflate;
    QV::InflateBegin(in, inflate);
    std::string back;
    char piece[7000];
    DWORD read = 0;
    do {
        QV::InflateRead(inflate, piece, sizeof piece, &read);
        back.append(piece, read);
    } while (read == sizeof piece);
    QV::InflateEnd(inflate);
    EXPECT_EQ(back, data);
}

TEST(InflateState, DamagedDataThrowsAndTruncatedDataReadsShort)
{
    const std::string data = SampleData();
    const std::string compressed = Compress(data);
    struct Case {
        const char* name;
        std::string input;
        bool throws;
    };
    std::string badHeader = compressed, badMiddle = compressed, badChecksum = compressed;
    badHeader[0] = 0x12;
    badMiddle[compressed.size() / 2] ^= 0x5A;
    badChecksum.back() ^= 1;
    const Case cases[] = {
        {"damaged header", badHeader, true},
        {"damaged data", badMiddle, true},
        {"damaged checksum", badChecksum, true},
        {"truncated", compressed.substr(0, compressed.size() / 2), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD read = 0;
        try {
            const std::string back = Inflate(c.input, static_cast<DWORD>(data.size()), read);
            EXPECT_FALSE(c.throws);
            EXPECT_LT(read, data.size());
            EXPECT_EQ(back, data.substr(0, read)) << "what is there is delivered";
        } catch (const QV::invalid_file& e) {
            EXPECT_TRUE(c.throws);
            EXPECT_STREQ(e.what(), "Invalid File");
        }
    }
}

TEST(DeflateState, FailuresThrowAndCleanUpNeverHidesTheFirstException)
{
    // An output that takes nothing.
    QV::CFile closed;
    QV::DeflateState state;
    QV::DeflateBegin(closed, state);
    const std::string data = SampleData();
    EXPECT_THROW(QV::DeflateWrite(state, data.data(), static_cast<DWORD>(data.size())), QV::invalid_file);

    // Ending an unfinished compression is an error, except as clean-up.
    QV::DeflateBegin(closed, state);
    QV::DeflateWrite(state, "abc", 3);
    EXPECT_THROW(QV::DeflateEnd(state), QV::invalid_file);
    try {
        QV::DeflateState unfinished;
        QV::DeflateBegin(closed, unfinished);
        QV::DeflateWrite(unfinished, "abc", 3);
        struct EndOnExit {
            QV::DeflateState& state;
            ~EndOnExit() { QV::DeflateEnd(state); }
        } cleanUp{unfinished};
        throw std::runtime_error("first");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
}

TEST(CCompressFile, WritesAZlibPayloadBehindRawBytesAndReadsItBack)
{
    TempFolder folder;
    const std::wstring path = folder.Wide("cache.db");
    const std::string data = SampleData();
    {
        CCompressFile file;
        ASSERT_TRUE(file.OpenWrite(path));
        EXPECT_TRUE(file.RawWrite("QVC1", 4));
        DWORD written = 0;
        EXPECT_TRUE(file.Write(data.data(), 1000, &written));
        EXPECT_EQ(written, 1000u);
        EXPECT_TRUE(file.Flush());
        // After a flush the file holds everything given so far.
        z_stream stream{};
        inflateInit(&stream);
        std::string sofar = ReadText(folder.path / "cache.db").substr(4), out(2000, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(sofar.data());
        stream.avail_in = static_cast<uInt>(sofar.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(inflate(&stream, Z_SYNC_FLUSH), Z_OK);
        EXPECT_EQ(out.substr(0, stream.total_out), data.substr(0, 1000));
        inflateEnd(&stream);

        EXPECT_TRUE(file.Write(data.data() + 1000, static_cast<DWORD>(data.size() - 1000), nullptr));
        EXPECT_TRUE(file.Close(nullptr));
    }
    const std::string stored = ReadText(folder.path / "cache.db");
    ASSERT_EQ(stored.substr(0, 4), "QVC1");
    EXPECT_EQ(PlainZlibUncompress(stored.substr(4), data.size()), data);

    CCompressFile file;
    ASSERT_TRUE(file.OpenRead(path));
    char header[4];
    EXPECT_TRUE(file.RawRead(header, 4));
    std::string back(data.size() - 10, '\0');
    DWORD read = 0;
    EXPECT_TRUE(file.Read(back.data(), static_cast<DWORD>(back.size()), &read));
    EXPECT_EQ(back, data.substr(0, back.size()));
    char tail[100];
    EXPECT_FALSE(file.Read(tail, sizeof tail, &read)) << "more than the file holds";
    EXPECT_EQ(std::string(tail, read), data.substr(back.size()));
    EXPECT_FALSE(file.Read(tail, 0, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(file.Close(nullptr));
}

TEST(CCompressFile, DamagedDataThrowsAndTruncatedDataReadsShort)
{
    const std::string data = SampleData();
    const std::string compressed = Compress(data);
    std::string damaged = compressed;
    damaged[compressed.size() / 3] ^= 0x5A;
    struct Case {
        const char* name;
        std::string content;
        bool throws;
    };
    const Case cases[] = {
        {"damaged", damaged, true},
        {"truncated", compressed.substr(0, compressed.size() - 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteText(folder.path / "cache.db", c.content);
        CCompressFile file;
        ASSERT_TRUE(file.OpenRead(folder.Wide("cache.db")));
        std::string back(data.size(), '\0');
        DWORD read = 0;
        try {
            EXPECT_FALSE(file.Read(back.data(), static_cast<DWORD>(back.size()), &read));
            EXPECT_FALSE(c.throws);
            EXPECT_GT(read, 0u);
            EXPECT_LT(read, data.size());
        } catch (const QV::invalid_file& e) {
            EXPECT_TRUE(c.throws);
            EXPECT_STREQ(e.what(), "Invalid File");
            EXPECT_EQ(e.detail().rfind("zlib: ", 0), 0u) << e.detail();
        }
    }
}

TEST(CCompressFile, OpeningFailuresAreResults)
{
    TempFolder folder;
    CCompressFile file;
    EXPECT_FALSE(file.OpenRead(folder.Wide("missing")));
    EXPECT_FALSE(file.OpenWrite(folder.Wide("no/such/folder")));
    char byte = 0;
    DWORD read = 5;
    EXPECT_FALSE(file.Read(&byte, 1, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(file.Close(nullptr));
}

} // namespace
