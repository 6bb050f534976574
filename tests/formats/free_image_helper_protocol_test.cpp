/*
 * Checks both directions of the helper protocol without starting a helper. A request goes from
 * WriteHelperRequest to ReadHelperRequest, with the file either copied into the area or passed as
 * a descriptor. An answer goes from HelperAnswerSink, which turns sink calls into messages, to
 * ReplayHelperAnswer, which makes the calls again on another sink. Byte vectors play the channel
 * and the shared memory, so messages can also be laid out word by word. Rows travel in the area,
 * so the replay needs the very area the answer was written with.
 */
#include "formats/free_image_helper_protocol.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/compress_file.h"
#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/stream_blob.h"
#include "formats/fixture_bytes.h"
#include "formats/recording_sink.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "imaging/pixel_budget.h"

namespace {

using QV::Test::Bytes;
using QV::Test::RecordingSink;

// Both ends of a channel in memory: what is written can be read back; with
// `carriesDescriptors`, descriptors too (duplicates, closed at the end).
class MemoryChannel final : public QV::HelperInput, public QV::HelperOutput {
public:
    // Closes the duplicates nobody received; a received one has left the list and belongs to its
    // receiver.
    ~MemoryChannel()
    {
        for (const int fd : descriptors)
            close(fd);
    }
    void ReadExact(void* data, std::size_t size) override
    {
        // The read position never passes the end, so the unsigned subtraction cannot wrap. With
        // too few bytes nothing is taken, and a test below expects the text "closed".
        if (bytes.size() - at < size)
            throw QV::helper_failure("closed");
        std::memcpy(data, bytes.data() + at, size);
        at += size;
    }
    void WriteAll(const void* data, std::size_t size) override
    {
        const auto* from = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + size);
    }
    bool CarriesDescriptors() const override { return carriesDescriptors; }
    void SendDescriptor(int fd) override
    {
        ASSERT_TRUE(carriesDescriptors);
        // The sender keeps its own descriptor and may close it at once. The duplicate shares the
        // open file, so its access mode is the sender's, which a test below looks at.
        descriptors.push_back(dup(fd));
    }
    int ReceiveDescriptor() override
    {
        if (descriptors.empty())
            throw QV::helper_failure("no descriptor");
        // First sent, first received; taking it off the list hands the duty to close it to the
        // caller.
        const int fd = descriptors.front();
        descriptors.erase(descriptors.begin());
        return fd;
    }
    Bytes bytes;
    std::size_t at = 0;
    bool carriesDescriptors = false;
    std::vector<int> descriptors;
};

// The shared memory, in memory.
class MemoryArea final : public QV::HelperArea {
public:
    // Without grow, a range has to lie within what is already there; with it, the area is extended
    // to fit. Extending can move the vector, so a pointer from an earlier call holds only until
    // the next one that grows.
    uint8_t* Reach(uint64_t offset, uint64_t size, bool grow) override
    {
        // The sum is 64 bits wide: offset 0xFFFFFFF0 and the 16 bytes of a 2 × 2 page make 4 GiB
        // here, not 0.
        if (offset + size > bytes.size()) {
            if (!grow)
                throw QV::helper_failure("the shared memory does not hold what the helper named");
            bytes.resize(offset + size);
        }
        return bytes.data() + offset;
    }
    Bytes bytes;
};

// Lays out each word low byte first, whatever the machine: 0x0102 becomes 02 01 00 00. In an
// answer the first two words of a message are its kind and its payload's length in bytes.
void Words(Bytes& out, std::initializer_list<uint32_t> values)
{
    for (const uint32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(value >> shift));
}

// An answer as the helper's sink writes it, its rows in the area.
Bytes Answer(const std::function<void(QV::HelperAnswerSink&)>& calls, MemoryArea& area)
{
    QV::HelperRequest request;
    MemoryChannel channel;
    // The program's answers to the questions, read by the sink.
    MemoryChannel answers;
    // Laid in beforehand, since nobody replies while the calls run. Questions use up these sixteen
    // bytes of 1, and one that needed more than are left would throw "closed".
    answers.bytes.assign(16, 1);
    QV::HelperAnswerSink sink(request, answers, channel, area);
    calls(sink);
    return channel.bytes;
}

void OnePage(QV::HelperAnswerSink& sink)
{
    sink.CreatePage(RECT{0, 0, 2, 2}, QV::PixelFormat24, true);
    const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    sink.SetLine(0, row);
    sink.SetLine(1, row);
}

// Every call the loader makes crosses over as it was made.
TEST(HelperAnswerSink, ReplaysEveryCallOnTheProgramsSink)
{
    QV::ImageProperties properties;
    properties.OriginalImageSize = SIZE{2, 2};
    // No two bytes of these halves are alike, so swapped halves or a wrong byte order would show.
    properties.DateTaken = FILETIME{0x89ABCDEF, 0x01234567};
    properties.ExposureTime = QV::URational{1, 250};
    MemoryArea area;
    const Bytes answer = Answer([&](QV::HelperAnswerSink& sink) {
        sink.SetStatistics(L"2x2x24 Zürich");
        sink.SetLoaderName(L"TARGA");
        sink.SetProperties(properties);
        OnePage(sink);
        sink.SetFrameDelay(70);
        sink.SetDisposalMethod(2);
        sink.SetTransparentColor(0x00FF00);
        sink.AddImageFlags(0x40);
        sink.SetMetaData(QV::MetaData(3, QV::MetaDataXmp, "<x>"));
        sink.Finish();
        sink.SendResult(true);
    }, area);
    MemoryChannel channel;
    channel.bytes = answer;
    RecordingSink sink;
    const QV::Blob empty;
    QV::StreamConstBlob original(empty);
    // One channel serves as both input and output: whatever the replay writes lands behind the
    // answer, after the messages it still has to read.
    EXPECT_TRUE(QV::ReplayHelperAnswer(channel, channel, area, sink, original));
    EXPECT_EQ(sink.statistics, L"2x2x24 Zürich");
    EXPECT_EQ(sink.loaderName, L"TARGA");
    EXPECT_EQ(sink.properties, properties);
    ASSERT_EQ(sink.pages.size(), 1u);
    EXPECT_EQ(sink.pages[0].rows[1], (Bytes{1, 2, 3, 4, 5, 6, 0, 0}));
    // The last six calls, from SetFrameDelay to Finish, so the checks do not depend on how many
    // calls came before them.
    const std::vector<std::wstring> tail(sink.calls.end() - 6, sink.calls.end());
    EXPECT_EQ(tail[0], L"SetFrameDelay: 70");
    EXPECT_EQ(tail[1], L"SetDisposalMethod: 2");
    EXPECT_EQ(tail[3], L"AddImageFlags: 0x40");
    EXPECT_EQ(tail[5], L"Finish");
    EXPECT_EQ(sink.imageFlags, 0x40u);
    ASSERT_EQ(sink.metaData.size(), 1u);
    EXPECT_EQ(sink.metaData[0].Kind, QV::MetaDataXmp);
}

// The answer is outside data: whatever no helper sends ends the read with an
// error, and nothing reaches the sink beyond what was sound.
TEST(HelperAnswerSink, RefusesAnswersNoHelperSends)
{
    MemoryArea area;
    const Bytes page =
        Answer([](QV::HelperAnswerSink& sink) { sink.CreatePage(RECT{0, 0, 2, 2}, QV::PixelFormat24, true); }, area);
    // By default the words follow a sound page message for two rows, so that only what comes after
    // it is wrong; with false they are the whole answer.
    const auto with = [&page](std::initializer_list<uint32_t> words, bool afterPage = true) {
        Bytes bytes = afterPage ? page : Bytes();
        Words(bytes, words);
        return bytes;
    };
    // {2, 4, 2} is a row message whose 4 bytes name row 2, past rows 0 and 1 of the page. A page
    // message has 32 bytes, eight words: four edges, the format, a flag, and the offset of its
    // rows as two words, low one first. The helper's own error gives its length as 13, the
    // characters of "out of memory".
    const struct {
        const char* name;
        Bytes answer;
        // The refusals share one exception type, so the text tells the expected one from another.
        // The 4 GiB message, for one, has no payload here and would end in "closed" if its length
        // were not refused first.
        const char* error;
    } cases[] = {
        {"a row before any page", with({2, 4, 0}, false), "the helper sent a row that does not fit its page"},
        {"a row with bytes of its own", with({2, 8, 0, 0}), "the helper sent a row that does not fit its page"},
        {"a row below the page", with({2, 4, 2}), "the helper sent a row outside its page"},
        {"a row above the page", with({2, 4, 0xFFFFFFFF}), "the helper sent a row outside its page"},
        {"rows beyond the shared memory", with({1, 32, 0, 0, 2, 2, 8, 1, 0x1000, 0}, false),
         "the shared memory does not hold what the helper named"},
        {"rows at 4 GiB", with({1, 32, 0, 0, 2, 2, 8, 1, 0xFFFFFFF0, 0}, false),
         "the shared memory does not hold what the helper named"},
        {"a message of 4 GiB", with({11, 0xFFFFFFFF}), "the helper sent a message larger than any it sends"},
        {"an unknown kind", with({99, 0}), "the helper sent a message of an unknown kind"},
        {"a short palette", with({3, 8, 0, 0}), "the helper sent a palette of the wrong size"},
        {"a page of an unknown format", with({1, 32, 0, 0, 1, 1, 11, 1, 0, 0}, false),
         "the helper sent a page that cannot be"},
        {"a page of negative width", with({1, 32, 5, 0, 1, 1, 8, 1, 0, 0}, false), "the helper sent a page that cannot be"},
        {"a page message cut short", with({1, 8, 0, 0}, false), "the helper's message is shorter than its kind"},
        {"a flag message too long", with({5, 8, 1, 2}), "the helper's message is longer than its kind"},
        {"the answer ends early", page, "closed"},
        {"the helper's own error", [] { Bytes b; Words(b, {19, 13}); b.insert(b.end(), {'o','u','t',' ','o','f',' ','m','e','m','o','r','y'}); return b; }(), "out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryChannel channel;
        channel.bytes = c.answer;
        RecordingSink sink;
        const QV::Blob empty;
        QV::StreamConstBlob original(empty);
        try {
            QV::ReplayHelperAnswer(channel, channel, area, sink, original);
            ADD_FAILURE() << "accepted";
        } catch (const QV::helper_failure& failure) {
            EXPECT_STREQ(failure.what(), c.error);
        }
        // The sound page message may have made a page, but no case sends a row that may be
        // delivered.
        for (const auto& delivered : sink.pages)
            for (const auto& row : delivered.rows)
                EXPECT_TRUE(row.empty());
    }
}

// A page over the sink's budget is refused by the sink before it is made.
TEST(HelperAnswerSink, ThePagesSizeMeetsTheSinksBudget)
{
    Bytes answer;
    // 30000 rows of 30000 pixels at 3 bytes are 2.7 GB. The area stays empty, so getting
    // image_too_large and not the area's helper_failure shows that the sink is asked before the
    // rows are reached for.
    Words(answer, {1, 32, 0, 0, 30000, 30000, 8, 1, 0, 0});
    MemoryChannel channel;
    channel.bytes = answer;
    MemoryArea area;
    QV::Image image;
    QV::ImageStream<QV::IImageStream, 0> sink(image);
    const QV::Blob empty;
    QV::StreamConstBlob original(empty);
    EXPECT_THROW(QV::ReplayHelperAnswer(channel, channel, area, sink, original), QV::image_too_large);
    EXPECT_TRUE(image.Pages.empty());
}

// The request carries the file whole and what the sink asks.
TEST(HelperAnswerSink, ARequestCarriesTheFileAndTheSinksQuestions)
{
    const Bytes file = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
    const QV::Blob blob = QV::Test::ToBlob(file);
    QV::StreamConstBlob stream(blob);
    // Moves the stream off its start; the request still has to carry all nine bytes, not the five
    // that are left.
    stream.Seek(FILE_BEGIN, 4);
    RecordingSink sink;
    sink.thumbnail = true;
    sink.thumbnailSize = SIZE{160, 120};
    MemoryChannel channel;
    MemoryArea area;
    QV::WriteHelperRequest(channel, area, 25, sink, stream);
    QV::HelperRequest request;
    ASSERT_TRUE(QV::ReadHelperRequest(channel, area, request));
    EXPECT_EQ(request.format, 25);
    EXPECT_TRUE(request.thumbnail);
    EXPECT_EQ(request.thumbnailSize.cx, 160);
    EXPECT_EQ(request.thumbnailSize.cy, 120);
    ASSERT_EQ(request.fileSize, file.size());
    EXPECT_EQ(Bytes(request.file, request.file + file.size()), file);
    // With nothing left to read, the end of the channel before a new request gives false, not an
    // exception.
    EXPECT_FALSE(QV::ReadHelperRequest(channel, area, request)) << "the channel ended between requests";
}

// A plain file goes to the helper as a read-only descriptor that the helper
// maps, not copied; a stream whose bytes are not its file's (a compressed
// file) or that has no file is copied into the area as its Read delivers it,
// and so is every stream where the channel carries no descriptors.
TEST(HelperAnswerSink, APlainFileGoesByDescriptorOtherStreamsAsCopies)
{
    QV::Test::TempFolder folder;
    const std::string content = "P6\n2 1\n255\n" + std::string(6, '\x7f');
    QV::Test::WriteText(folder.path / "plain.ppm", content);
    {
        QV::CCompressFile compressed;
        ASSERT_TRUE(compressed.OpenWrite(folder.Wide("packed.z")));
        ASSERT_TRUE(compressed.Write(content.data(), static_cast<DWORD>(content.size()), nullptr));
        ASSERT_TRUE(compressed.Close(nullptr));
    }
    const Bytes bytes(content.begin(), content.end());
    const QV::Blob blob = QV::Test::ToBlob(bytes);
    enum Kind { Plain, Compressed, Memory };
    // Going by descriptor takes both a plain file and a channel that carries descriptors; each of
    // the last three cases lacks one of the two.
    const struct {
        Kind kind;
        bool carries;
        bool byDescriptor;
    } cases[] = {
        {Plain, true, true}, {Plain, false, false}, {Compressed, true, false}, {Memory, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stream " << c.kind << ", descriptors " << c.carries);
        std::unique_ptr<QV::IStreamIn> stream;
        if (c.kind == Plain) {
            auto file = std::make_unique<QV::CFile>();
            ASSERT_TRUE(file->OpenRead(folder.Wide("plain.ppm")));
            stream = std::move(file);
        } else if (c.kind == Compressed) {
            auto file = std::make_unique<QV::CCompressFile>();
            ASSERT_TRUE(file->OpenRead(folder.Wide("packed.z")));
            stream = std::move(file);
        } else {
            stream = std::make_unique<QV::StreamConstBlob>(blob);
        }
        // For the compressed file this need not be the length of the content, so the comparison
        // below takes the smaller of the two.
        ULONGLONG size = 0;
        stream->GetSize(size);
        RecordingSink sink;
        MemoryChannel channel;
        channel.carriesDescriptors = c.carries;
        MemoryArea area;
        QV::WriteHelperRequest(channel, area, 13, sink, *stream);
        // Counted before the request is read, since ReadHelperRequest takes the descriptor off the
        // channel.
        ASSERT_EQ(channel.descriptors.size(), c.byDescriptor ? 1u : 0u);
        if (c.byDescriptor) {
            EXPECT_EQ(fcntl(channel.descriptors[0], F_GETFL) & O_ACCMODE, O_RDONLY) << "the helper cannot write";
            EXPECT_TRUE(area.bytes.empty()) << "nothing copied";
        }
        QV::HelperRequest request;
        ASSERT_TRUE(QV::ReadHelperRequest(channel, area, request));
        EXPECT_TRUE(request.fileError.empty()) << request.fileError;
        EXPECT_TRUE(channel.descriptors.empty()) << "the helper took the descriptor";
        // What the stream's Read delivers, for as many bytes as its size.
        const std::size_t expected = static_cast<std::size_t>(std::min<ULONGLONG>(size, content.size()));
        ASSERT_GE(request.fileSize, expected);
        EXPECT_EQ(std::string(request.file, request.file + expected), content.substr(0, expected));
    }
}

// A descriptor of something that is no regular file is that request's error,
// named; the helper serves on.
TEST(HelperAnswerSink, AHandedDescriptorThatIsNoFileIsTheFilesError)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    MemoryChannel channel;
    channel.carriesDescriptors = true;
    const uint32_t header[] = {0x49465651, 2, 13, 4, 0, 0, 100, 0};  // "QVFI", protocol version 2, ...
    channel.WriteAll(header, sizeof header);
    // The channel holds a duplicate, so closing both ends of the pipe below does not take it away.
    channel.SendDescriptor(pipeEnds[0]);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    MemoryArea area;
    QV::HelperRequest request;
    ASSERT_TRUE(QV::ReadHelperRequest(channel, area, request));
    EXPECT_EQ(request.fileError, "not a regular file");
    EXPECT_EQ(request.file, nullptr);
    EXPECT_EQ(request.fileSize, 0u);
}

} // namespace
