/*
 * Runs CPlugProtocol requests against small page generators registered for these tests, and
 * compares what the sink recorded and what Read hands out with fixed expectations. The fixture's
 * Start begins a request, its generator writes into a WebBuffer, and tests that need the outcome
 * wait on the sink before draining the bytes with ReadAll. Rendering happens on another thread, so
 * a shared gate holds one generator back where a test needs an unfinished page, and a counter
 * shows which generators still live. The gate must be open before anything waits for the
 * generations to end, or a generator held there would block that wait.
 */
#include "web/plug_protocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "base/process_globals.h"
#include "platform/text.h"
#include "web/recording_protocol_sink.h"
#include "web/web.h"
#include "web/web_buffer.h"
#include "support/test_labels.h"

namespace {

using QV::Test::RecordingProtocolSink;
using Call = RecordingProtocolSink::Call;

// Atomic because generators may be created and destroyed on different threads. Tests compare it
// with 0 or 1, so a generator left over from one test would upset the next.
std::atomic<int> g_liveGenerators{0};

// Generators of the test: each counts itself while it lives.
class CountedPage : public WebHTML {
public:
    explicit CountedPage(WebBuffer* buffer) : WebHTML(buffer) { ++g_liveGenerators; }
    ~CountedPage() override { --g_liveGenerators; }
};

// Writes one piece of 'x' bytes per number of "sizes" ("1024,1").
class PiecesPage final : public CountedPage {
public:
    using CountedPage::CountedPage;
    // With sizes=1024,1 this makes two Append calls, of 1024 and 1 characters, before Finish, so a
    // test decides how many pieces the buffer receives. Entries must be numeric, since std::stoi
    // throws on anything else.
    HRESULT Render() override
    {
        std::wstring sizes;
        m_properties.ReadString(L"sizes", sizes);
        std::wistringstream list(sizes);
        for (std::wstring size; std::getline(list, size, L',');)
            m_buffer->Append(std::wstring(std::stoi(size), L'x'));
        m_buffer->Finish();
        return S_OK;
    }
};

// Writes "gated" once the test opens the gate.
class Gate {
public:
    void Open()
    {
        // The flag changes under the mutex so that a waiter cannot find it false and then miss the
        // notification before it sleeps. All waiters are woken because several gated pages can be
        // held at once.
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate lets a page through at once if the gate is already open, and sends it back
        // to sleep after a spurious wake-up.
        m_changed.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};
// Global because a generator is made by a plain function that receives only the buffer, which
// leaves the test no other way to hand it a gate.
Gate g_gate;

class GatedPage final : public CountedPage {
public:
    using CountedPage::CountedPage;
    HRESULT Render() override
    {
        g_gate.Wait();
        m_buffer->Append(L"gated");
        m_buffer->Finish();
        return S_OK;
    }
};

// Throws with text already appended and the buffer unfinished, so a test can see that the earlier
// bytes are kept and the failure line follows them.
class ThrowingPage final : public CountedPage {
public:
    using CountedPage::CountedPage;
    HRESULT Render() override
    {
        m_buffer->Append(L"half a page, then ");
        throw std::runtime_error("the folder went away");
    }
};

// Fails by return value without writing or finishing, which leaves the failure line as the whole
// answer.
class FailingPage final : public CountedPage {
public:
    using CountedPage::CountedPage;
    HRESULT Render() override { return E_INVALIDARG; }
};

template <class T>
Web* Make(WebBuffer* buffer)
{
    return new T(buffer);
}

// The destructor's body runs before the members are destroyed, so the sink, the protocol and the
// replaced services are still there while leftover generators finish.
class CPlugProtocolTest : public ::testing::Test {
protected:
    CPlugProtocolTest()
    {
        RegisterWebPages(g_WebPageGenerators);
        g_WebPageGenerators.Register(L"Pieces", &Make<PiecesPage>);
        g_WebPageGenerators.Register(L"Gated", &Make<GatedPage>);
        g_WebPageGenerators.Register(L"Throws", &Make<ThrowingPage>);
        g_WebPageGenerators.Register(L"Fails", &Make<FailingPage>);
        // The previous fixture's destructor left the gate open, so it has to be shut again before
        // a Gated page starts.
        g_gate.Close();
    }
    ~CPlugProtocolTest() override
    {
        // Opening comes first: a generator of an aborted or terminated request may still stand at
        // the gate, and the wait below would then never end.
        g_gate.Open();
        CPlugProtocol::WaitForGenerations();
    }

    // One object serves as both sink and bind info. The member is read at each call, so a test
    // that wants a fresh sink must assign it before starting.
    HRESULT Start(const std::wstring& url, DWORD flags = 0) { return protocol->Start(url, sink, sink, flags, 0); }

    // Every byte of the answer, read in small pieces once the request ended.
    std::string ReadAll()
    {
        std::string bytes;
        char piece[100];
        for (;;) {
            ULONG read = 0;
            const HRESULT result = protocol->Read(piece, sizeof piece, read);
            // Bytes are kept before the result is looked at, so any that arrive together with
            // S_FALSE still count.
            bytes.append(piece, read);
            if (result == S_FALSE)
                return bytes;
            // E_PENDING is a failure here too, which is why callers wait for the result first;
            // leaving also keeps the loop from spinning on an error that repeats.
            if (result != S_OK) {
                ADD_FAILURE() << "Read answered 0x" << std::hex << result << " after the result";
                return bytes;
            }
        }
    }

    QV::Seam<std::function<WebPageServices()>>::Scoped noServices{g_WebPageServices,
                                                                   [] { return WebPageServices{}; }};
    std::shared_ptr<RecordingProtocolSink> sink = std::make_shared<RecordingProtocolSink>();
    QV::RefPtr<CPlugProtocol> protocol{new QV::RefObj<CPlugProtocol>()};
};

TEST(CPlugProtocol, ParsesThePageNameAndTheQuery)
{
    // The scheme matches without case, a host is skipped and a missing page name becomes Default.
    // Only the first question mark splits, so Index?a=1?b=2 gives the query a=1?b=2. An address
    // lacking two slashes after the colon is refused.
    const struct {
        const wchar_t* url;
        HRESULT result;
        const wchar_t* pageName;
        const wchar_t* query;
    } cases[] = {
        {L"QV231:///", S_OK, L"Default", L""},
        {L"QV231:///?idx=2", S_OK, L"Default", L"idx=2"},
        {L"qv231:///Index?loc=c:/", S_OK, L"Index", L"loc=c:/"},
        {L"Qv231:///Index?", S_OK, L"Index", L""},
        {L"QV231://host/Image?Name=a.jpg", S_OK, L"Image", L"Name=a.jpg"},
        {L"QV231://host", S_OK, L"Default", L""},
        {L"QV231:///Index?a=1?b=2", S_OK, L"Index", L"a=1?b=2"},
        {L"QV231:", INET_E_INVALID_URL, L"", L""},
        {L"QV231:/Index", INET_E_INVALID_URL, L"", L""},
        {L"file:///c:/a.htm", INET_E_INVALID_URL, L"", L""},
        {L"", INET_E_INVALID_URL, L"", L""},
    };
    for (const auto& c : cases) {
        // The old contents prove that ParseUrl sets both outputs in every case, emptying them when
        // it refuses the address.
        std::wstring pageName = L"stale";
        std::wstring query = L"stale";
        EXPECT_EQ(CPlugProtocol::ParseUrl(c.url, pageName, query), c.result) << QV::Platform::WideToUtf8(c.url);
        EXPECT_EQ(pageName, c.pageName) << QV::Platform::WideToUtf8(c.url);
        EXPECT_EQ(query, c.query) << QV::Platform::WideToUtf8(c.url);
    }
}

QV_TEST_STARTS_THREADS(CPlugProtocolTest, ARequestReportsItsProgressItsTypeAndEveryChunk);

TEST_F(CPlugProtocolTest, ARequestReportsItsProgressItsTypeAndEveryChunk)
{
    // Two pieces give three data reports, the last flagged 2 | 4 | 8 = 14. Bind flag 0x20 changes
    // the first report's flag from 1 to 2 and drops progress code 22, which carries the type.
    const struct {
        const char* name;
        DWORD bindFlags;
        std::vector<ULONG> dataFlags;
    } cases[] = {
        {"the type with the first data", 0, {1, 2, 2 | 4 | 8}},
        {"bind flag 0x20: never the type", 0x20, {2, 2, 2 | 4 | 8}},
    };
    for (const auto& c : cases) {
        sink = std::make_shared<RecordingProtocolSink>(c.bindFlags);
        ASSERT_EQ(Start(L"QV231:///Pieces?sizes=1024,1"), S_OK) << c.name;
        EXPECT_EQ(sink->WaitForResult(), S_OK) << c.name;
        EXPECT_EQ(sink->sizeSeen, 84u) << c.name;

        const std::vector<Call> progress = sink->CallsOf("Progress");
        std::vector<ULONG> codes;
        for (const Call& call : progress)
            codes.push_back(call.code);
        const std::vector<ULONG> expected =
            c.bindFlags == 0 ? std::vector<ULONG>{1, 2, 11, 22} : std::vector<ULONG>{1, 2, 11};
        EXPECT_EQ(codes, expected) << c.name;
        // Stops the test here if reports are lacking, since the indexing below would run past the
        // end.
        ASSERT_GE(progress.size(), 3u);
        EXPECT_EQ(progress[0].text, L"Pieces");
        EXPECT_EQ(progress[1].text, L"Pieces");
        EXPECT_EQ(progress[2].text, L"sizes=1024,1");
        if (progress.size() == 4) {
            EXPECT_EQ(progress[3].text, L"text/html");
        }

        std::vector<ULONG> flags;
        std::vector<ULONG> totals;
        for (const Call& call : sink->CallsOf("Data")) {
            flags.push_back(call.code);
            totals.push_back(call.bytes);
        }
        EXPECT_EQ(flags, c.dataFlags) << c.name;
        // Totals are cumulative: nothing yet, then 1024, then 1024 + 1. The extra parentheses keep
        // the macro from splitting the list at its commas.
        EXPECT_EQ(totals, (std::vector<ULONG>{0, 1024, 1025})) << c.name;
        EXPECT_EQ(sink->Calls().back().what, "Result") << c.name << ": the result comes last";
        EXPECT_EQ(ReadAll(), std::string(1025, 'x')) << c.name;
        protocol->Terminate(0);
    }
}

QV_TEST_STARTS_THREADS(CPlugProtocolTest, ReadIsPendingUntilBytesAreQueuedAndEndsAfterTheLast);

TEST_F(CPlugProtocolTest, ReadIsPendingUntilBytesAreQueuedAndEndsAfterTheLast)
{
    char out[8];
    // Starts at a value other than zero to show that Read resets the count even without a request.
    ULONG read = 5;
    EXPECT_EQ(protocol->Read(out, sizeof out, read), S_FALSE) << "no request";
    EXPECT_EQ(read, 0u);

    ASSERT_EQ(Start(L"QV231:///Gated"), S_OK);
    // The gate is still shut, so no byte can have been queued and this answer does not depend on
    // timing.
    EXPECT_EQ(protocol->Read(out, sizeof out, read), E_PENDING);
    EXPECT_EQ(read, 0u);
    g_gate.Open();
    EXPECT_EQ(sink->WaitForResult(), S_OK);
    EXPECT_EQ(ReadAll(), "gated");
    EXPECT_EQ(protocol->Read(out, sizeof out, read), S_FALSE);
    EXPECT_EQ(read, 0u);
    protocol->Terminate(0);
}

TEST_F(CPlugProtocolTest, AddressesOutsideTheSchemeAreRefused)
{
    EXPECT_EQ(Start(L"file:///c:/a.htm"), INET_E_INVALID_URL);
    EXPECT_TRUE(sink->Calls().empty());
    EXPECT_EQ(g_liveGenerators, 0);
}

TEST_F(CPlugProtocolTest, AnAddressOnlyParsedProducesNothingAndItsGeneratorGoesWithTheRequest)
{
    ASSERT_EQ(Start(L"QV231:///Pieces?sizes=10", PI_PARSE_URL), S_OK);
    EXPECT_TRUE(sink->Calls().empty());
    EXPECT_EQ(g_liveGenerators, 1);
    // The lock outlasts Terminate: the generator is released by UnlockRequest, not before.
    protocol->LockRequest(0);
    protocol->Terminate(0);
    EXPECT_EQ(g_liveGenerators, 1) << "a locked request stays until it is unlocked";
    protocol->UnlockRequest();
    EXPECT_EQ(g_liveGenerators, 0);

    ASSERT_EQ(Start(L"QV231:///Pieces?sizes=10", PI_PARSE_URL), S_OK);
    // Started without a Terminate in between, so the first request's generator must go here or the
    // count would be 2.
    ASSERT_EQ(Start(L"QV231:///Pieces?sizes=10", PI_PARSE_URL), S_OK);
    EXPECT_EQ(g_liveGenerators, 1) << "nor does it outlive the next request";
    protocol->Terminate(0);
}

QV_TEST_STARTS_THREADS(CPlugProtocolTest, AForcedAsynchronousStartContinuesOnTheViewsCall);

TEST_F(CPlugProtocolTest, AForcedAsynchronousStartContinuesOnTheViewsCall)
{
    ASSERT_EQ(Start(L"QV231:///Pieces?sizes=3", PI_FORCE_ASYNC), E_PENDING);
    const std::vector<Call> calls = sink->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "Switch");
    EXPECT_EQ(calls[0].code, 4u);

    // A refused Continue leaves the pending request intact, as the successful call after it shows.
    PROTOCOLDATA stale;
    stale.dwState = 1;
    EXPECT_EQ(protocol->Continue(stale), E_FAIL);
    ASSERT_EQ(protocol->Continue(PROTOCOLDATA{PD_FORCE_SWITCH, 0, nullptr, 0}), S_OK);
    EXPECT_EQ(sink->WaitForResult(), S_OK);
    EXPECT_EQ(ReadAll(), "xxx");
    protocol->Terminate(0);

    EXPECT_EQ(protocol->Start(L"QV231:///Pieces?sizes=3", nullptr, nullptr, PI_FORCE_ASYNC, 0), E_INVALIDARG);
    protocol->Terminate(0);
}

QV_TEST_STARTS_THREADS(CPlugProtocolTest, AbortReportsItsReasonOrAbort);

TEST_F(CPlugProtocolTest, AbortReportsItsReasonOrAbort)
{
    // Success codes make no sense as the reason of an abort and are reported as E_ABORT, while a
    // failure passes unchanged. The gate stays shut throughout, so the result cannot come from a
    // finished page.
    const struct {
        HRESULT reason;
        HRESULT reported;
    } cases[] = {{S_OK, E_ABORT}, {S_FALSE, E_ABORT}, {E_FAIL, E_FAIL}};
    for (const auto& c : cases) {
        sink = std::make_shared<RecordingProtocolSink>();
        ASSERT_EQ(Start(L"QV231:///Gated"), S_OK);
        EXPECT_EQ(protocol->Abort(c.reason, 0), S_OK);
        EXPECT_EQ(sink->WaitForResult(), c.reported) << std::hex << c.reason;
        protocol->Terminate(0);
    }
}

QV_TEST_STARTS_THREADS(CPlugProtocolTest, AFailedGeneratorStillEndsItsPageWithTheFailureLine);

TEST_F(CPlugProtocolTest, AFailedGeneratorStillEndsItsPageWithTheFailureLine)
{
    // The failure shows in the page's text and not in the request's result, which is S_OK for
    // both. The exception appears as 0x80004005, the returned E_INVALIDARG as its own code
    // 0x80070057.
    const struct {
        const wchar_t* url;
        std::string page;
    } cases[] = {
        {L"QV231:///Throws", "half a page, then Generation of failed: Error code 0x80004005\n"},
        {L"QV231:///Fails", "Generation of failed: Error code 0x80070057\n"},
    };
    for (const auto& c : cases) {
        sink = std::make_shared<RecordingProtocolSink>();
        ASSERT_EQ(Start(c.url), S_OK);
        EXPECT_EQ(sink->WaitForResult(), S_OK) << c.page;
        EXPECT_EQ(ReadAll(), c.page);
        protocol->Terminate(0);
    }
    // The result alone does not show that the generators are destroyed, so the count is read after
    // this wait.
    CPlugProtocol::WaitForGenerations();
    EXPECT_EQ(g_liveGenerators, 0);
}

QV_TEST_STARTS_THREADS(CPlugProtocolTest, AfterTerminateNothingIsReportedAndTheGeneratorRunsToItsEnd);

TEST_F(CPlugProtocolTest, AfterTerminateNothingIsReportedAndTheGeneratorRunsToItsEnd)
{
    ASSERT_EQ(Start(L"QV231:///Gated"), S_OK);
    const std::size_t before = sink->Calls().size();
    protocol->Terminate(0);
    // Gives up the test's reference while the generator is still held, so that it writes and
    // finishes after its request has ended.
    protocol = nullptr;
    g_gate.Open();
    CPlugProtocol::WaitForGenerations();
    EXPECT_EQ(sink->Calls().size(), before);
    EXPECT_EQ(g_liveGenerators, 0);
}

} // namespace
