// The main window's interface as the workers use it, through the recording
// stand-in that later tests share: posts become the main window's messages,
// queued from any thread and handled only when the message loop runs.
#include "base/coupling.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "base/recording_coupling.h"
#include "support/test_labels.h"

namespace {

using QV::Test::PostedMessage;
using QV::Test::RecordingCoupling;

TEST(Coupling, EachPostBecomesItsMessage)
{
    // The numbers are written out instead of taken from CouplingMessage, so a renumbered message
    // fails here. Only the number is compared; texts and the null image pointer are not looked at.
    const std::pair<std::function<void(Coupling&)>, UINT> cases[] = {
        {[](Coupling& c) { c.PostThumbnailProgress(); }, 1234},
        {[](Coupling& c) { c.PostThumbnailsEnded(); }, 1235},
        {[](Coupling& c) { c.PostSearchProgress(); }, 1236},
        {[](Coupling& c) { c.PostSearchEnded(); }, 1237},
        {[](Coupling& c) { c.PostStatusItem(L"/photos"); }, 1238},
        {[](Coupling& c) { c.PostDatesTakenRead(); }, 1239},
        {[](Coupling& c) { c.PostImageLoaded(nullptr); }, 1426},
    };
    for (const auto& [post, message] : cases) {
        RecordingCoupling coupling;
        post(coupling);
        std::vector<UINT> delivered;
        EXPECT_EQ(coupling.Deliver([&](const PostedMessage& m) { delivered.push_back(m.message); }), 1u);
        EXPECT_EQ(delivered, std::vector<UINT>{message});
        EXPECT_TRUE(coupling.Calls().empty()) << "a post is no call";
    }
}

TEST(Coupling, PostsFromWorkersWaitForTheMessageLoopInTheirOrder)
{
    RecordingCoupling coupling;
    std::wstring path = L"/photos/2024";
    constexpr int kPerThread = 200;
    // The two workers may interleave in any way, so the test relies only on the order within one
    // thread.
    std::thread search([&] {
        for (int i = 0; i < kPerThread; ++i)
            coupling.PostStatusItem(path + L"/" + std::to_wstring(i));
    });
    std::thread thumbnails([&] {
        for (int i = 0; i < kPerThread; ++i)
            coupling.PostThumbnailProgress();
        coupling.SetPendingFlag();
    });
    search.join();
    thumbnails.join();
    // Queued items must keep the text they were posted with. The change has to follow the joins,
    // because the search thread reads path by reference.
    path = L"changed";
    // 200 posts from each thread make 400; SetPendingFlag is recorded as a call and adds no
    // message.
    EXPECT_EQ(coupling.PendingCount(), 2u * kPerThread);

    int nextItem = 0;
    int progress = 0;
    // nextItem doubles as the expected suffix: item 0 must end in "/0" and raises it to 1, which
    // makes the handler post once. Item 1 raises it to 2, so no second post follows.
    coupling.Deliver([&](const PostedMessage& message) {
        if (message.message == CouplingMessage::StatusItem)
            EXPECT_EQ(message.text, L"/photos/2024/" + std::to_wstring(nextItem++));
        else if (message.message == CouplingMessage::ThumbnailProgress)
            ++progress;
        // A handler that posts again is served by the next delivery.
        if (nextItem == 1 && message.message == CouplingMessage::StatusItem)
            coupling.PostThumbnailsEnded();
    });
    EXPECT_EQ(nextItem, kPerThread);
    EXPECT_EQ(progress, kPerThread);
    EXPECT_EQ(coupling.Calls(), std::vector<std::string>{"SetPendingFlag"});
    // The one message left is the post made inside the handler; the next delivery takes it and the
    // one after finds nothing.
    EXPECT_EQ(coupling.PendingCount(), 1u);
    EXPECT_EQ(coupling.Deliver([](const PostedMessage&) {}), 1u);
    EXPECT_EQ(coupling.Deliver([](const PostedMessage&) {}), 0u);
}
QV_TEST_STARTS_THREADS(Coupling, PostsFromWorkersWaitForTheMessageLoopInTheirOrder);

} // namespace
