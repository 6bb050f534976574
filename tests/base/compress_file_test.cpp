/*
 * Tests zlib compression in three forms: the functions that deflate and inflate over a stream, the
 * CCompressFile class that keeps raw bytes and a compressed payload in one file, and
 * StoredZlibReader, which reads uncompressed zlib blocks straight from memory. Calls to zlib
 * itself serve as the yardstick in both directions. Damaged input makes the first two throw
 * invalid_file, while input that ends early delivers what could be decoded. The stored reader
 * decides in Open instead, and takes a stream only when it is whole.
 */
#include "base/compress_file.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/blob_text.h"
#include "base/file_fixtures.h"
#include "base/stream_blob.h"

namespace {

using QV::Test::BlobText;
using QV::Blob;
using QV::CCompressFile;
using QV::Test::ReadText;
using QV::Test::TempFolder;
using QV::Test::WriteText;

// 300 KB that compress to more than one 64 KiB block: text runs and noise.
std::string SampleData()
{
    std::string data;
    // The fixed seed gives the same bytes on every run, which keeps the damage tests below hitting
    // the same spots.
    std::mt19937 random(42);
    // Each round adds 28 bytes of text and 200 of noise, so the loop ends after 1316 rounds with
    // 300048 bytes.
    while (data.size() < 300000) {
        data += "Quorvandale keeps pictures. ";
        for (int i = 0; i < 200; ++i)
            data += static_cast<char>(random());
    }
    return data;
}

std::string PlainZlibCompress(const std::string& data)
{
    // compressBound gives the worst case, so compress2 cannot run out of room; it then stores the
    // real length in size.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
    out.resize(size);
    return out;
}

std::string PlainZlibUncompress(const std::string& compressed, std::size_t size)
{
    // A zlib stream does not record how long its data is, so the caller has to supply the size.
    std::string out(size, '\0');
    uLongf length = size;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                         reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()),
              Z_OK);
    out.resize(length);
    return out;
}

// A blob stream that records the size of every write it is given.
class RecordingBlobStream : public QV::StreamBlob {
public:
    using StreamBlob::StreamBlob;
    bool Write(const void* buffer, DWORD count, DWORD* written) override
    {
        // The size is noted before the data is passed on, so one run shows both how the output was
        // cut and what it contains.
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
    // Finishing has to come before DeflateEnd, which throws when a compression is still open.
    QV::DeflateFinish(state);
    QV::DeflateEnd(state);
    out.Close(nullptr);
    return BlobText(blob);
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
    // A truncated stream delivers fewer bytes than asked for, and this cuts off the unused zeros.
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

    // Being equal to zlib's one-call output also shows that cutting the input into pieces leaves
    // no trace in the stream.
    const std::string compressed = BlobText(blob);
    EXPECT_EQ(compressed, PlainZlibCompress(data)) << "level 9, window 15, memory level 8, default strategy";
    EXPECT_EQ(PlainZlibUncompress(compressed, data.size()), data);
    // With fewer than two writes the loop below would check nothing.
    ASSERT_GE(out.sizes.size(), 2u);
    for (std::size_t i = 0; i + 1 < out.sizes.size(); ++i)
        EXPECT_EQ(out.sizes[i], QV::kCompressBufferSize) << "whole blocks but the last";

    QV::StreamConstBlob in(blob);
    QV::InflateState inflate;
    QV::InflateBegin(in, inflate);
    std::string back;
    char piece[7000];
    DWORD read = 0;
    // A short count marks the end. The 300048 bytes take 42 full reads and a last one of 6048; an
    // exact multiple of 7000 would end on a read of 0.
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
    // The low four bits of a zlib stream's first byte name the method, which has to be 8; 0x12 has
    // 2 there.
    badHeader[0] = 0x12;
    badMiddle[compressed.size() / 2] ^= 0x5A;
    // A zlib stream ends with a checksum of its data. Damage there leaves all the data decodable,
    // so the throw shows that the checksum is tested even when a read asks for no more than the
    // data.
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
    // The sample compresses to more than the output buffer holds, so this one call has to write to
    // the closed file and meets the failure at once.
    const std::string data = SampleData();
    EXPECT_THROW(QV::DeflateWrite(state, data.data(), static_cast<DWORD>(data.size())), QV::invalid_file);

    // Ending an unfinished compression is an error, except as clean-up.
    QV::DeflateBegin(closed, state);
    // Three bytes stay buffered, so this write succeeds although the output takes nothing, and the
    // exception comes from ending too early.
    QV::DeflateWrite(state, "abc", 3);
    EXPECT_THROW(QV::DeflateEnd(state), QV::invalid_file);
    try {
        QV::DeflateState unfinished;
        QV::DeflateBegin(closed, unfinished);
        QV::DeflateWrite(unfinished, "abc", 3);
        // The destructor runs while the runtime_error is on its way out. Destructors do not let
        // exceptions escape by default, so a throw from DeflateEnd here would terminate the
        // program; it has to stay silent during unwinding.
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
        // The tag goes in uncompressed ahead of the payload, so a reader must take the same four
        // bytes with RawRead before its first Read.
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
        // A flush does not end the stream, so zlib answers Z_OK and not Z_STREAM_END. The 2000
        // bytes of room are more than the 1000 written, so nothing is held back.
        EXPECT_EQ(inflate(&stream, Z_SYNC_FLUSH), Z_OK);
        EXPECT_EQ(out.substr(0, stream.total_out), data.substr(0, 1000));
        inflateEnd(&stream);

        EXPECT_TRUE(file.Write(data.data() + 1000, static_cast<DWORD>(data.size() - 1000), nullptr));
        EXPECT_TRUE(file.Close(nullptr));
    }
    const std::string stored = ReadText(folder.path / "cache.db");
    ASSERT_EQ(stored.substr(0, 4), "QVC1");
    // The flush in the middle leaves a mark in the stream, so the file is judged by what it
    // decodes to and not against zlib's one-call output.
    EXPECT_EQ(PlainZlibUncompress(stored.substr(4), data.size()), data);

    CCompressFile file;
    ASSERT_TRUE(file.OpenRead(path));
    char header[4];
    EXPECT_TRUE(file.RawRead(header, 4));
    // Ten bytes are left over for the oversized read that follows.
    std::string back(data.size() - 10, '\0');
    DWORD read = 0;
    EXPECT_TRUE(file.Read(back.data(), static_cast<DWORD>(back.size()), &read));
    EXPECT_EQ(back, data.substr(0, back.size()));
    char tail[100];
    // A short read returns false but still delivers its bytes, so a caller has to look at the
    // count as well as the result.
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
            // The damaged file throws inside this call, so the checks after it apply to the
            // truncated one.
            EXPECT_FALSE(file.Read(back.data(), static_cast<DWORD>(back.size()), &read));
            EXPECT_FALSE(c.throws);
            EXPECT_GT(read, 0u);
            EXPECT_LT(read, data.size());
        } catch (const QV::invalid_file& e) {
            EXPECT_TRUE(c.throws);
            EXPECT_STREQ(e.what(), "Invalid File");
            // The message stays the fixed text, and zlib's part in the failure is told only in the
            // detail.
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
    // Starting at 5 shows that a failed read sets the count to 0 and does not leave it alone.
    DWORD read = 5;
    EXPECT_FALSE(file.Read(&byte, 1, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(file.Close(nullptr));
}

// Level 0 through zlib itself, with a sync flush after every `piece` bytes
// (0: none), so that small data already spans many blocks, empty ones among them.
std::string StoredZlibStream(const std::string& data, std::size_t piece = 0)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 0), Z_OK);
    // The spare room is for block headers. For 1000 bytes in pieces of 7, about 143 data blocks
    // and as many empty ones take 5 bytes each, some 1430 in all, and 2024 are spare.
    std::string out(data.size() * 2 + 1024, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    std::size_t at = 0;
    // The body runs once even for empty data, which still needs a finished stream.
    do {
        const std::size_t size = piece == 0 ? data.size() - at : std::min(piece, data.size() - at);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
        stream.avail_in = static_cast<uInt>(size);
        // Moving on before the call lets the test below tell the last piece, which must finish the
        // stream, from those that only flush.
        at += size;
        EXPECT_EQ(deflate(&stream, at < data.size() ? Z_SYNC_FLUSH : Z_FINISH), at < data.size() ? Z_OK : Z_STREAM_END);
    } while (at < data.size());
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// What zlib's one-call reader makes of a stream; nullopt when it refuses it.
std::optional<std::string> ZlibReads(const std::string& stream, std::size_t size)
{
    // The extra byte lets a stream that decodes to one byte too many come back and be compared,
    // where a tight buffer would make zlib refuse it.
    std::string out(size + 1, '\0');
    uLongf length = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(stream.data()),
                   stream.size()) != Z_OK)
        return std::nullopt;
    out.resize(length);
    return out;
}

TEST(StoredZlibReader, ReadsStoredStreamsWhereTheyLieAcrossEveryBlock)
{
    const std::string sample = SampleData();
    struct Case {
        const char* name;
        std::string data;
        std::size_t flushEvery;
    };
    // A stored block gives its length in 16 bits, so 65535 bytes is the most that one can hold and
    // 65536 bytes need a second.
    const Case cases[] = {
        {"nothing", "", 0},
        {"one byte", "x", 0},
        {"one whole block", sample.substr(0, 65535), 0},
        {"one byte into a second block", sample.substr(0, 65536), 0},
        {"300 KB", sample, 0},
        {"blocks of 7 bytes between empty ones", sample.substr(0, 1000), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stream = StoredZlibStream(c.data, c.flushEvery);
        // The reader has to find the end of the stream by itself and leave what follows out of its
        // count.
        stream += "bytes after the stream";
        QV::StoredZlibReader reader;
        ASSERT_TRUE(reader.Open(stream.data(), stream.size()));
        // Each stored block tells only its own length, so Open must have added them all up before
        // the first read.
        EXPECT_EQ(reader.Remaining(), c.data.size());
        // Uneven reads and skips, so that they begin and end anywhere in a block.
        std::string back;
        std::size_t at = 0;
        // The pieces run 1, 6, 31, 156, 781 and so on. Those divisible by 3, such as 6 and 156,
        // are skipped and the others read.
        for (std::size_t piece = 1; at < c.data.size(); piece = piece * 5 % 9973 + 1) {
            const std::size_t size = std::min(piece, c.data.size() - at);
            if (piece % 3 == 0) {
                ASSERT_TRUE(reader.Skip(size));
                // Skipped bytes are filled in from the source, so that the result can be compared
                // as a whole.
                back.append(c.data, at, size);
            } else {
                std::string part(size, '\0');
                ASSERT_TRUE(reader.Read(part.data(), size));
                back += part;
            }
            at += size;
            EXPECT_EQ(reader.Remaining(), c.data.size() - at);
        }
        EXPECT_EQ(back, c.data);
        // The marker shows that a refused read leaves the buffer untouched.
        char byte = 'k';
        EXPECT_FALSE(reader.Read(&byte, 1));
        EXPECT_EQ(byte, 'k');
        EXPECT_FALSE(reader.Skip(1));
    }
    // A read longer than what remains takes nothing.
    const std::string stream = StoredZlibStream("abcdef", 2);
    QV::StoredZlibReader reader;
    ASSERT_TRUE(reader.Open(stream.data(), stream.size()));
    std::string part(7, '-');
    EXPECT_FALSE(reader.Read(part.data(), 7));
    EXPECT_EQ(reader.Remaining(), 6u);
    ASSERT_TRUE(reader.Read(part.data(), 6));
    // The refused read did not move the position, and the dash shows that the read of six wrote no
    // further.
    EXPECT_EQ(part, "abcdef-");
}

TEST(StoredZlibReader, TakesOnlyWholeSoundStoredStreamsAndReadsThemAsZlibDoes)
{
    const std::string data = SampleData().substr(0, 300);
    const std::string stored = StoredZlibStream(data, 40);
    std::string dictionary;
    {
        // A preset dictionary: zlib's reader needs it given, so the stream goes to zlib.
        z_stream stream{};
        deflateInit(&stream, 0);
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>("dict"), 4);
        dictionary.assign(deflateBound(&stream, data.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(dictionary.data());
        stream.avail_out = static_cast<uInt>(dictionary.size());
        EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        dictionary.resize(stream.total_out);
        deflateEnd(&stream);
    }
    std::string wideWindow = stored;
    wideWindow[0] = static_cast<char>(0x88);  // a 64 KiB window, more than zlib's reader takes
    // The first two bytes, taken as one number, must be divisible by 31. Here 0x8800 leaves 3, so
    // 28 is added and the stream is not refused for a bad header check.
    wideWindow[1] = static_cast<char>(31 - (0x88 * 256) % 31);
    const struct {
        const char* name;
        std::string stream;
    } refused[] = {
        {"compressed blocks", PlainZlibCompress(data)},
        {"a preset dictionary", dictionary},
        {"a window wider than 32 KiB", wideWindow},
        {"no stream", ""},
        {"not zlib", "\x1f\x8b\x08\x00"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        QV::StoredZlibReader reader;
        EXPECT_FALSE(reader.Open(c.stream.data(), c.stream.size()));
        // A refused stream must leave nothing to read.
        EXPECT_EQ(reader.Remaining(), 0u);
    }
    // Every stream cut short, and every byte changed in three of its bits: the
    // reader takes a stream only when zlib's reader gives the same bytes (a
    // changed padding bit of a block header changes nothing), never other bytes.
    for (std::size_t size = 0; size < stored.size(); ++size) {
        QV::StoredZlibReader reader;
        EXPECT_FALSE(reader.Open(stored.data(), size)) << "cut at " << size;
    }
    // Counting the accepted streams keeps the test from passing with a reader that refuses
    // everything.
    int taken = 0;
    for (std::size_t at = 0; at < stored.size(); ++at) {
        // In the first byte of a stored block, bit 0 marks the last block, bits 1 and 2 give the
        // type and the rest is padding. So 0x08 and 0x80 change only padding there, while 0x01
        // changes the meaning.
        for (const uint8_t bit : {0x01, 0x08, 0x80}) {
            std::string damaged = stored;
            damaged[at] = static_cast<char>(damaged[at] ^ bit);
            QV::StoredZlibReader reader;
            // Refusing a changed stream is acceptable, so only those that are taken go on to the
            // comparison.
            if (!reader.Open(damaged.data(), damaged.size()))
                continue;
            ++taken;
            std::string back(reader.Remaining(), '\0');
            ASSERT_TRUE(reader.Read(back.data(), back.size()));
            EXPECT_EQ(ZlibReads(damaged, data.size()), std::optional<std::string>(back))
                << "byte " << at << " bit " << int{bit};
            EXPECT_EQ(back, data) << "byte " << at << " bit " << int{bit};
        }
    }
    EXPECT_GT(taken, 0) << "padding bits of block headers";
}

} // namespace
