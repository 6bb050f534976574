// A call's cancel, from another thread, against a loopback server that never
// answers: the request waiting on it ends at once, and one opened after the
// cancel never reaches the server. Without the cancel the request would wait
// for ever (it has no limits), and the wait below would fail at its limit.
#include "flickr/service_call.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "flickr/internet_stream.h"
#include "platform/event.h"
#include "support/test_labels.h"
#include "tests/flickr/loopback_server.h"

namespace {

constexpr uint32_t kGenerousWait = 60 * 1000;

// The call's own thread and the loopback server.
QV_SUITE_STARTS_THREADS(ServiceCallThread);

TEST(ServiceCallThread, CancelEndsARequestThatWaitsOnASilentServer)
{
    QV::Platform::Event arrived{true, false};
    QV::Test::LoopbackServer server([&arrived](const QV::Test::HttpRequest&) {
        arrived.Set();
        return QV::Test::HttpReply{200, "", true, QV::Test::HttpReply::Ending::Silent};
    });
    bool opened = true;
    std::wstring failure;
    bool openedAfter = true;
    std::wstring failureAfter;
    ServiceCallThread call([&](QV::IStatus& status) {
        InternetStreamIn stream;
        opened = stream.Open(server.Address() + L"/waits", {});
        failure = stream.GetFailure();
        EXPECT_TRUE(status.IsCancelled());
        InternetStreamIn later;
        openedAfter = later.Open(server.Address() + L"/later", {});
        failureAfter = later.GetFailure();
    });
    ASSERT_TRUE(arrived.Wait(kGenerousWait));
    call.Cancel();
    ASSERT_TRUE(call.WaitForEnd(kGenerousWait));
    call.Finish();
    EXPECT_FALSE(opened);
    EXPECT_EQ(failure, L"The request was cancelled.");
    EXPECT_FALSE(openedAfter);
    EXPECT_EQ(failureAfter, L"The request was cancelled.");
    const auto connections = server.WaitForConnections(1);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].request.path, "/waits");
}

// What the call reports reaches the waiting thread's status in its order,
// and what it throws is thrown there.
TEST(ServiceCallThread, ForwardsTheReportsAndThrowsWhatTheCallThrew)
{
    ServiceCallThread call([](QV::IStatus& status) {
        status.SetStatusText(L"Uploading");
        status.Progress(1, 4);
        status.Progress(3, 4);
        throw std::runtime_error("the call failed");
    });
    ASSERT_TRUE(call.WaitForEnd(kGenerousWait));
    struct Recorder final : QV::IStatus {
        std::vector<std::wstring> calls;
        void SetItemText(const std::wstring&) override {}
        void SetItemName(const std::wstring&) override {}
        void SetItemError(const std::wstring&) override {}
        void SetStatusText(const std::wstring& text) override { calls.push_back(L"status " + text); }
        void AddItem(const std::wstring&) override {}
        void Progress(int position, int total) override
        {
            calls.push_back(L"progress " + std::to_wstring(position) + L"/" + std::to_wstring(total));
        }
        bool IsCancelled() override { return false; }
        void ItemProgress(int, int) override {}
        void SetMessageText(const std::wstring&) override {}
    } status;
    call.Forward(status);
    EXPECT_EQ(status.calls, (std::vector<std::wstring>{L"status Uploading", L"progress 3/4"}));
    EXPECT_THROW(call.Finish(), std::runtime_error);
}

} // namespace
