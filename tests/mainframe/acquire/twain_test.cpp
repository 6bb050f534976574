// The connection's states over SANE's test backend, without a view.
#include "mainframe/acquire/twain.h"

#include <gtest/gtest.h>

#include "platform/sane_test_backend.h"

namespace {

// Records every state the connection passes and every error it reports.
class RecordingTwain : public CTwain {
public:
    RecordingTwain()
    {
        SetSourceChooser([this](const std::vector<QV::Platform::SaneDeviceInfo>&, const std::string& current, wxWindow*) {
            marked = current;
            return choice;
        });
        // Events arrive in the order the source posts them, at once.
        SetEventPoster([](std::function<void()> event) { event(); });
    }
    std::vector<int> states;
    std::vector<int> errors;
    std::optional<std::string> choice;
    std::string marked;

protected:
    void OnStateChanged(int state) override { states.push_back(state); }
    void OnError(int kind) override { errors.push_back(kind); }
};

// The selection leaves the connection where it found it, and only a choice
// changes the default.
TEST(CTwain, SelectSourceReturnsToTheStateItFoundAndKeepsTheChoice)
{
    QV::Test::SaneTestBackend backend;
    CTwain::SetDefaultSource("");
    RecordingTwain twain;
    twain.choice = "test:1";
    EXPECT_TRUE(twain.SelectSource());
    EXPECT_EQ(twain.states, (std::vector<int>{2, 3, 2, 1}));
    EXPECT_EQ(CTwain::GetDefaultSource(), "test:1");

    ASSERT_TRUE(twain.OpenSourceManager(nullptr));
    twain.states.clear();
    twain.choice.reset();
    EXPECT_FALSE(twain.SelectSource());
    EXPECT_EQ(twain.marked, "test:1");
    EXPECT_TRUE(twain.states.empty());
    EXPECT_EQ(twain.GetState(), 3);
    EXPECT_EQ(CTwain::GetDefaultSource(), "test:1");
    EXPECT_TRUE(twain.errors.empty());
}

// A scan without the source's window walks up to a transfer and back down
// to an open manager; capabilities outside state 4 are refused.
TEST(CTwain, AcquireWithoutTheSourcesWindowScansOnceAndClosesTheSource)
{
    QV::Test::SaneTestBackend backend;
    CTwain::SetDefaultSource("");
    RecordingTwain twain;
    twain.SetShowUI(false);
    twain.SetTransferMechanismValue(TWSX_MEMORY);
    EXPECT_FALSE(twain.SetTransferMechanism(TWSX_MEMORY));
    EXPECT_EQ(twain.errors, std::vector<int>{3});
    twain.errors.clear();
    EXPECT_TRUE(twain.Acquire());
    // The request to close steps to 5 again before the source closes.
    EXPECT_EQ(twain.states, (std::vector<int>{2, 3, 4, 5, 6, 7, 5, 5, 4, 3}));
    EXPECT_TRUE(twain.errors.empty());

    // A source that cannot be opened walks back to the open manager.
    CTwain::SetDefaultSource("test:9");
    twain.states.clear();
    EXPECT_FALSE(twain.Acquire());
    EXPECT_EQ(twain.errors, std::vector<int>{1});
    EXPECT_EQ(twain.GetState(), 3);
    CTwain::SetDefaultSource("");
}

} // namespace
