/*
 * Runs the stream that reads an address and the one that posts an upload against a server on this
 * computer, which can also break off, stall or never end its answer. A reader is opened and then
 * read until it gives no more bytes, and its failure text tells whether that was the end. An
 * uploader is connected and then posts a body in blocks, asking the status for a cancel between
 * them. Post returns true even when the sending failed or was cancelled, so the outcome has to be
 * taken from the answer object.
 */
#include "flickr/internet_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process_globals.h"
#include "flickr/response.h"
#include "platform/text.h"
#include "tests/base/recording_status.h"
#include "tests/flickr/loopback_server.h"
#include "tests/flickr/piece_stream.h"
#include "support/test_labels.h"

namespace {

using QV::Platform::Utf8ToWide;
using QV::Platform::WideToUtf8;
using QV::Test::ClosedAddress;
using QV::Test::HttpReply;
using QV::Test::HttpRequest;
using QV::Test::LoopbackServer;

// Bytes that differ from block to block, so that a lost or repeated block shows.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    // Without the second term the bytes would repeat after 256, and blocks of 1024 would be alike.
    // With it, byte 0 is 0, while byte 1024 is 7168 + 4 = 7172, whose low eight bits are 4.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Collects the stream in pieces of the given size. It stops at a failed read just as at the end,
// so a caller that has to tell them apart asks for the failure afterwards.
std::string ReadAll(QV::IStreamIn& stream, DWORD piece)
{
    std::string all;
    std::vector<char> buffer(piece);
    DWORD read = 0;
    while (stream.Read(buffer.data(), piece, &read) && read > 0)
        all.append(buffer.data(), read);
    return all;
}

// Both limits are zero, which means no limit. The first is a time in milliseconds and the second a
// size in bytes, as the limits further down show.
constexpr QV::Platform::InternetLimits kNoLimits{};

QV_SUITE_STARTS_THREADS(InternetStreamIn);

TEST(InternetStreamIn, ReadsTheWholeAnswerWithItsSizeAndCannotSeek)
{
    // Not a multiple of the 65536 bytes read at a time, so the last piece is a short one.
    const std::string image = Pattern(300 * 1024 + 17);
    LoopbackServer server([&](const HttpRequest&) { return HttpReply{200, image}; });
    const std::wstring address = server.Address() + L"/1/2_3.jpg";
    InternetStreamIn stream;
    ASSERT_TRUE(stream.Open(address, kNoLimits));
    ULONGLONG size = 0;
    EXPECT_EQ(stream.GetSize(size), image.size());
    std::wstring name;
    stream.GetFileName(name);
    EXPECT_EQ(name, address);

    // Ten bytes are taken first so that the stream stands in the middle of the answer. The refused
    // seek and the empty read that follow must not move it, or the joined text below would have a
    // gap.
    char first[10];
    DWORD read = 0;
    ASSERT_TRUE(stream.Read(first, sizeof first, &read));
    ASSERT_EQ(read, sizeof first);
    // A failed seek gives -1, the largest value of the unsigned type.
    EXPECT_EQ(stream.Seek(FILE_BEGIN, 0), static_cast<ULONGLONG>(-1));
    EXPECT_TRUE(stream.Read(nullptr, 0, nullptr));
    EXPECT_EQ(std::string(first, sizeof first) + ReadAll(stream, 65536), image);
    // Reading at the end succeeds with zero bytes; false is kept for failures.
    EXPECT_TRUE(stream.Read(first, sizeof first, &read));
    EXPECT_EQ(read, 0u);

    const auto connections = server.WaitForConnections(1);
    EXPECT_EQ(connections[0].request.method, "GET");
    EXPECT_EQ(connections[0].request.target, "/1/2_3.jpg");
    EXPECT_EQ(connections[0].request.headers.at("user-agent"), "Quorvandale");
}

TEST(InternetStreamIn, AnAnswerWithoutContentLengthHasSizeZeroAndIsReadToItsEnd)
{
    const std::string body = Pattern(70 * 1024);
    // The false leaves out the Content-Length, so the client learns the end from the connection
    // being closed.
    LoopbackServer server([&](const HttpRequest&) { return HttpReply{200, body, false}; });
    InternetStreamIn stream;
    ASSERT_TRUE(stream.Open(server.Address() + L"/services/rest/?a=b", kNoLimits));
    ULONGLONG size = 99;
    // Zero here means that the size is not known, not that the answer is empty: 70 KB follow.
    EXPECT_EQ(stream.GetSize(size), 0u);
    EXPECT_EQ(ReadAll(stream, 1000), body);
}

TEST(InternetStreamIn, AddressesThatCannotBeOpenedCloseTheStreamAndSayWhy)
{
    LoopbackServer server([](const HttpRequest&) { return HttpReply{404, "<html>gone</html>"}; });
    // Two cases share this reason: plain http to another host, and a scheme that is not http at
    // all.
    const std::wstring https = L"The address is not an https address (plain http reaches only this computer).";
    const struct {
        const char* name;
        std::wstring address;
        std::wstring failure;
    } cases[] = {
        {"an HTTP error", server.Address() + L"/missing.jpg", L"The server answered with HTTP status 404."},
        {"nothing listens", ClosedAddress() + L"/x", L"The host 127.0.0.1 cannot be reached (Connection refused)."},
        {"plain http off this computer", L"http://192.0.2.1/services/rest/", https},
        {"another scheme", L"file:///etc/passwd", https},
        {"no address", L"", L"There is no address to reach."},
    };
    for (const auto& c : cases) {
        InternetStreamIn stream;
        // The loop asks for the same behaviour in each case: the reason can be read after the
        // failed open, and later reads fail too instead of looking like an empty answer.
        EXPECT_FALSE(stream.Open(c.address, kNoLimits)) << c.name;
        EXPECT_EQ(stream.GetFailure(), c.failure) << c.name;
        char byte;
        // Starts at 7, so the zero checked below must have been written by the failing read.
        DWORD read = 7;
        EXPECT_FALSE(stream.Read(&byte, 1, &read)) << c.name;
        EXPECT_EQ(read, 0u) << c.name;
        ULONGLONG size = 5;
        EXPECT_EQ(stream.GetSize(size), 0u) << c.name;
    }
    // The server records a connection only after it has sent its answer, so
    // the client can be done before the record is: wait for it.
    EXPECT_EQ(server.WaitForConnections(1).size(), 1u) << "only the loopback server was asked";
}

// An answer that breaks off, or that a limit cuts off, fails with the reason
// (the open, or the read that meets its end); what came before is all the
// reader gets.
TEST(InternetStreamIn, AnAnswerThatBreaksOffOrRunsPastALimitFailsWithTheReason)
{
    using Ending = HttpReply::Ending;
    const std::string body = Pattern(5000);
    // Short only where a server that never finishes needs cutting off.
    constexpr QV::Platform::InternetLimits kShortTime{300, 0};
    // Below the 5000 bytes of the body, so the limit is met both by a length announced in the
    // headers and by counting what arrives.
    constexpr QV::Platform::InternetLimits kSmallSize{0, 4096};
    // In a reply the third value tells whether the length is announced, and the last one after how
    // many bytes the ending sets in. The first row promises 5000 bytes and sends 2000, which gives
    // the "2000 of 5000" in its reason.
    const struct {
        const char* name;
        HttpReply reply;
        QV::Platform::InternetLimits limits;
        std::wstring failure;
    } cases[] = {
        {"cut off", {200, body, true, Ending::Cut, 2000}, kNoLimits, L"The answer broke off after 2000 of 5000 bytes."},
        {"stalls", {200, body, false, Ending::Stall, 100}, kShortTime,
         L"The answer did not arrive in full within 300 milliseconds."},
        {"trickles", {200, body, false, Ending::Trickle, 100}, kShortTime,
         L"The answer did not arrive in full within 300 milliseconds."},
        {"never answers", {200, body, true, Ending::Silent}, kShortTime,
         L"The answer did not arrive in full within 300 milliseconds."},
        {"never ends", {200, body, false, Ending::Endless}, kSmallSize, L"The answer is larger than 4096 bytes."},
        {"announced too large", {200, body}, kSmallSize, L"The answer is larger than 4096 bytes."},
    };
    for (const auto& c : cases) {
        LoopbackServer server([&](const HttpRequest&) { return c.reply; });
        InternetStreamIn stream;
        // Some cases fail here already and others while reading, so a successful open is not
        // required; the reason is checked either way.
        if (stream.Open(server.Address() + L"/1/2_3.jpg", c.limits)) {
            const std::string arrived = ReadAll(stream, 1024);
            // The endless answer has no length of its own to compare with, so it is held to the
            // limit: at most 4096 bytes may get through. The others must fall short of the full
            // 5000.
            EXPECT_LT(arrived.size(), c.reply.ending == Ending::Endless ? 4097u : body.size()) << c.name;
            EXPECT_EQ(arrived, body.substr(0, arrived.size())) << c.name;
        }
        EXPECT_EQ(stream.GetFailure(), c.failure) << c.name;
        stream.Close(nullptr);
        EXPECT_EQ(stream.GetFailure(), c.failure) << c.name << ": the reason stays";
    }
}

TEST(AppendFormField, WritesTheDelimiterTheTwoHeadersAndTheValue)
{
    std::wstring body = L"start\r\n";
    // The quotes and the ampersand are expected unchanged: the value stands in the part's content,
    // where neither has a meaning.
    AppendFormField(body, L"title", L"Dune & sea \"1\"");
    EXPECT_EQ(body, L"start\r\n--" + g_MultipartBoundary +
                        L"\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
                        L"Content-Disposition: form-data; name=\"title\"\r\n\r\nDune & sea \"1\"\r\n");
    // The delimiter between parts begins with two dashes, while the header below names the
    // boundary without them. The receiver adds the dashes itself when it looks for the parts.
    EXPECT_EQ(UploadBoundary().size(), 43u);
    EXPECT_EQ(UploadBoundary().substr(0, 2), L"--");
    EXPECT_EQ(UploadHeader(), L"Content-Type: multipart/form-data; boundary=" + g_MultipartBoundary + L"\n");
}

const char kUploaded[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"ok\">\n<photoid>1234</photoid>\n</rsp>\n";

QV_TEST_STARTS_THREADS(InternetUpload, PostsTheBodyInBlocksWithProgressAndReadsTheAnswer);

TEST(InternetUpload, PostsTheBodyInBlocksWithProgressAndReadsTheAnswer)
{
    // At 1024 bytes a block this makes four full blocks and a last one of 904, hence the step from
    // 4096 to 5000 in the progress.
    const std::string body = Pattern(5000);
    LoopbackServer server([](const HttpRequest&) { return HttpReply{200, kUploaded}; });
    InternetUpload upload;
    ASSERT_TRUE(upload.Connect(server.Address()));
    QV::Test::PieceStream stream(body);
    QV::Test::RecordingStatus status;
    UploadResponse answer;
    EXPECT_TRUE(upload.Post(L"/services/upload/", answer, stream, UploadHeader(), status));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.photoid, L"1234");
    EXPECT_EQ(status.Of(L"Progress"),
              (std::vector<std::wstring>{L"1024/5000", L"2048/5000", L"3072/5000", L"4096/5000", L"5000/5000"}));

    const auto connections = server.WaitForConnections(1);
    const HttpRequest& request = connections[0].request;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/services/upload/");
    EXPECT_EQ(request.headers.at("content-type"), "multipart/form-data; boundary=" + WideToUtf8(g_MultipartBoundary));
    // The length goes out ahead of the body, so the size of the stream has to be known before the
    // first block is read.
    EXPECT_EQ(request.headers.at("content-length"), "5000");
    EXPECT_EQ(request.body, body);
}

QV_TEST_STARTS_THREADS(InternetUpload, ACancelStopsTheBodyBetweenBlocksAndStillEndsTheRequest);

TEST(InternetUpload, ACancelStopsTheBodyBetweenBlocksAndStillEndsTheRequest)
{
    const std::string body = Pattern(200 * 1024);
    LoopbackServer server([](const HttpRequest&) { return HttpReply{200, kUploaded}; });
    InternetUpload upload;
    ASSERT_TRUE(upload.Connect(server.Address()));
    QV::Test::PieceStream stream(body);
    QV::Test::RecordingStatus status;
    // Five polls pass and the sixth reports the cancel. A block is read, then the status is asked,
    // then the block is sent: so six reads and six polls, but progress for five blocks.
    status.cancelAfterPolls = 5;
    UploadResponse answer;
    // A cancel still counts as a finished call. The caller learns from the answer that no photo
    // was taken.
    EXPECT_TRUE(upload.Post(L"/services/upload/", answer, stream, UploadHeader(), status));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.failure, L"") << "the user's own cancel needs no reason";
    EXPECT_EQ(status.polls, 6) << "no block is offered after the cancel";
    EXPECT_EQ(status.Of(L"Progress").size(), 5u);
    EXPECT_EQ(stream.reads, 6) << "the block read before the cancel is the last";

    const auto connections = server.WaitForConnections(1);
    // The headers promised 200 KB, so the server sees a request that ended early and cannot take
    // it for a whole one.
    EXPECT_FALSE(connections[0].complete);
    // An upper bound only, since the last of the five sent blocks may be lost when the connection
    // closes.
    EXPECT_LE(connections[0].bodyBytes, 5u * 1024);
}

TEST(InternetUpload, AFailedSendStillClosesAndFailsThroughTheAnswer)
{
    const std::string body = Pattern(3000);
    const struct {
        const char* name;
        std::wstring endpoint;
        // Connect judges the address but does not reach the host. A port where nothing listens
        // therefore passes here, and the refusal comes with the Post.
        bool connects;
        std::wstring failure;
    } cases[] = {
        {"nothing listens", ClosedAddress(), true, L"The host 127.0.0.1 cannot be reached (Connection refused)."},
        {"plain http off this computer", L"http://192.0.2.1", false,
         L"The address is not an https address (plain http reaches only this computer)."},
    };
    for (const auto& c : cases) {
        InternetUpload upload;
        EXPECT_EQ(upload.Connect(c.endpoint), c.connects) << c.name;
        QV::Test::PieceStream stream(body);
        QV::Test::RecordingStatus status;
        UploadResponse answer;
        // Post may be called even after a failed Connect. The reason is kept and ends up in the
        // answer, so the caller has one place to look.
        EXPECT_TRUE(upload.Post(L"/services/upload/", answer, stream, UploadHeader(), status)) << c.name;
        EXPECT_FALSE(answer.ok) << c.name;
        EXPECT_EQ(answer.failure, c.failure) << c.name;
        // No block went out, so no progress may be shown.
        EXPECT_TRUE(status.Of(L"Progress").empty()) << c.name;
        char byte;
        DWORD read = 0;
        EXPECT_FALSE(upload.Read(&byte, 1, &read)) << c.name << ": the request is closed";
    }
}

} // namespace
