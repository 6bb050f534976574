/*
 * Checks a buffer that takes wide text from a writer and hands it to a reader as UTF-8 bytes.
 * Append gathers text into a chunk, Flush and Finish queue the chunk and announce its size through
 * a callback, and Read answers S_OK, E_PENDING or S_FALSE depending on what is queued and whether
 * the end is reached. A wrapper records the announcements so that tests can compare them with the
 * bytes read back. Finish has to follow the last Append, since without it a reader is told to wait
 * and not that the data has ended.
 */
#include "web/web_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A buffer whose announcements are recorded.
class RecordedBuffer {
public:
    // The callback gets this object's address as its context, so a RecordedBuffer must stay where
    // it was built; a copy would leave the callback writing to the first object.
    RecordedBuffer() { buffer->SetDataCallback(&Record, this, nullptr); }

    // Everything queued so far, read in pieces of `piece` bytes, with the
    // result of the read that ended.
    std::string Drain(ULONG piece, HRESULT& last)
    {
        std::string bytes;
        std::vector<char> out(piece);
        for (;;) {
            ULONG read = 0;
            last = buffer->Read(read, out.data(), piece);
            // The bytes are taken before the result is looked at, because the last ones arrive
            // together with S_FALSE. E_PENDING ends the loop as well, so draining an unfinished
            // buffer does not spin.
            bytes.append(out.data(), read);
            if (last != S_OK)
                return bytes;
        }
    }

    QV::RefPtr<WebBuffer> buffer{new QV::RefObj<WebBuffer>()};
    std::vector<DWORD> announced;

private:
    static HRESULT Record(void* context, DWORD bytes)
    {
        static_cast<RecordedBuffer*>(context)->announced.push_back(bytes);
        return S_OK;
    }
};

TEST(WebBuffer, GathersPiecesIntoChunksAndAnnouncesEachFlush)
{
    // Three pieces of 300 make 900; a fourth would make 1200, more than the 1024 a chunk gathers,
    // so 900 is announced and the other two leave 600 for Finish. The leading 0 shows that a
    // callback must accept an announcement without bytes.
    const struct {
        const char* name;
        std::vector<int> pieces;
        std::vector<DWORD> announced;  // the bytes of every flush, the final one last
    } cases[] = {
        {"1024 bytes in one piece form one chunk", {1024}, {0, 1024}},
        {"1025 bytes in one piece form one chunk of their own size", {1025}, {0, 1025}},
        {"small pieces fill a chunk until the next one would not fit", {300, 300, 300, 300, 300}, {0, 900, 600}},
        {"a large piece after small ones flushes them first", {10, 2000, 10}, {0, 10, 2000, 10}},
        {"nothing written: only the final flush", {}, {0}},
    };
    for (const auto& c : cases) {
        RecordedBuffer recorded;
        std::string written;
        for (int size : c.pieces) {
            // The letter follows from the bytes written so far (after 300 it is 300 % 26 = 14, an
            // 'o'), so pieces queued in the wrong order would change the text.
            const std::string piece(size, static_cast<char>('a' + written.size() % 26));
            recorded.buffer->Append(std::wstring(piece.begin(), piece.end()));
            written += piece;
        }
        recorded.buffer->Finish();
        EXPECT_EQ(recorded.announced, c.announced) << c.name;
        EXPECT_TRUE(recorded.buffer->IsLastData()) << c.name;
        HRESULT last = S_OK;
        // Reads of 7 bytes do not line up with the chunks: 1024 is 146 * 7 + 2, so a chunk ends in
        // the middle of a read.
        EXPECT_EQ(recorded.Drain(7, last), written) << c.name;
        EXPECT_EQ(last, S_FALSE) << c.name;
    }
}

TEST(WebBuffer, ReadWaitsForChunksAndEndsOnceTheLastIsRead)
{
    RecordedBuffer recorded;
    char out[16];
    // Starts at a wrong count to show that a pending read sets it to 0.
    ULONG read = 99;
    EXPECT_EQ(recorded.buffer->Read(read, out, sizeof out), E_PENDING) << "nothing queued yet";
    EXPECT_EQ(read, 0u);

    recorded.buffer->Append(L"hello");
    EXPECT_EQ(recorded.buffer->Read(read, out, sizeof out), E_PENDING) << "the chunk being written is not queued";
    // Queues the chunk without marking it as the last, which is why the read after "hello" is
    // pending again.
    recorded.buffer->Flush(false);
    EXPECT_EQ(recorded.buffer->Read(read, out, sizeof out), S_OK) << "fewer bytes than asked, more to come";
    EXPECT_EQ(std::string(out, read), "hello");
    EXPECT_EQ(recorded.buffer->Read(read, out, sizeof out), E_PENDING);

    recorded.buffer->Append(L"world");
    recorded.buffer->Finish();
    // The buffer is finished, but "ld" is still queued, so the result is S_OK and not yet S_FALSE.
    EXPECT_EQ(recorded.buffer->Read(read, out, 3), S_OK);
    EXPECT_EQ(std::string(out, read), "wor");
    EXPECT_EQ(recorded.buffer->Read(read, out, sizeof out), S_FALSE) << "the last bytes come with the end";
    EXPECT_EQ(std::string(out, read), "ld");
    EXPECT_EQ(recorded.buffer->Read(read, out, sizeof out), S_FALSE);
    EXPECT_EQ(read, 0u);
}

TEST(WebBuffer, TextIsQueuedAsUtf8)
{
    RecordedBuffer recorded;
    recorded.buffer->Append(L"Gr\u00FC\u00DFe \u20AC");
    recorded.buffer->Finish();
    HRESULT last = S_OK;
    // The three special characters take 2, 2 and 3 bytes. The literal is split before the 'e'
    // because that letter is a hex digit and would be read as part of the escape.
    EXPECT_EQ(recorded.Drain(64, last), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
}

TEST(WebBuffer, AnAbandonedBufferAnnouncesNothingButAFinishedOneStaysFinished)
{
    RecordedBuffer abandoned;
    abandoned.buffer->Append(L"queued");
    abandoned.buffer->Flush(false);
    abandoned.buffer->Abandon();
    // Append and Finish after Abandon have no effect: the announcements stay at 0 and 6, and the
    // buffer does not count as finished.
    abandoned.buffer->Append(L"more");
    abandoned.buffer->Finish();
    EXPECT_EQ(abandoned.announced, (std::vector<DWORD>{0, 6}));
    EXPECT_TRUE(abandoned.buffer->IsAbandoned());
    EXPECT_FALSE(abandoned.buffer->IsFinished());
    HRESULT last = S_OK;
    EXPECT_EQ(abandoned.Drain(64, last), "") << "what was queued is dropped";

    RecordedBuffer finished;
    finished.buffer->Append(L"all");
    finished.buffer->Finish();
    // Finish came first, so Abandon changes nothing and the queued text can still be read.
    finished.buffer->Abandon();
    EXPECT_FALSE(finished.buffer->IsAbandoned());
    EXPECT_EQ(finished.Drain(64, last), "all");
}

TEST(WebBuffer, StreamBufferGathersItsWritesIntoTheBuffersChunks)
{
    RecordedBuffer recorded;
    {
        StreamBuffer stream(*recorded.buffer);
        const std::string piece(100, 'x');
        // Ten pieces fill 1000 bytes; the eleventh would make 1100, so it opens a new chunk that
        // is announced with 100.
        for (int i = 0; i < 11; ++i) {
            DWORD written = 0;
            ASSERT_TRUE(stream.Write(piece.data(), static_cast<DWORD>(piece.size()), &written));
            EXPECT_EQ(written, piece.size());
        }
        ULONGLONG size = 5;
        EXPECT_EQ(stream.GetSize(size), 0u);
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(stream.Close(nullptr));
    }
    recorded.buffer->Finish();
    EXPECT_EQ(recorded.announced, (std::vector<DWORD>{0, 1000, 100}));
}

} // namespace
