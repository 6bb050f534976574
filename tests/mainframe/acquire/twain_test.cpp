// The connection's states over SANE's test backend, without a view.
#include "mainframe/acquire/twain.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sane_test_backend.h"
#include "support/test_labels.h"

namespace {

// Scans run on a worker.
QV_SUITE_STARTS_THREADS(CTwain);

// Records every state the connection passes and every error it reports.
class RecordingTwain : public CTwain {
public:
    RecordingTwain()
    {
        SetSourceChooser([this](const std::vector<QV::Platform::SaneDeviceInfo>&, const std::string& current, wxWindow*) {
            marked = current;
            return choice;
        });
        // The devices are sought here, at once.
        SetDeviceSearch([](const std::function<void()>& search) { search(); });
        // Events arrive in the order the source posts them, at once.
        SetEventPoster([](std::function<void()> event) { event(); });
        // A scan's worker is waited for here, its reports kept.
        SetScanWaiter([this](ScanThread& scan, wxWindow*) {
            struct Posts : ScanThread::IPosts {
                explicit Posts(std::vector<int>& reports) : reports(reports) {}
                void PostProgress(int percent) override { reports.push_back(percent); }
                void PostEnded() override { reports.push_back(-1); }
                std::vector<int>& reports;
            } posts(reports);
            scan.SetPosts(posts);
            scan.Start();
            EXPECT_TRUE(scan.WaitForEnd(QV::Platform::INFINITE_WAIT));
        });
    }
    std::vector<int> states;
    // The percentages a scan reported, -1 for its end.
    std::vector<int> reports;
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
    // The worker's reports grow to the whole scan, and its end comes last.
    ASSERT_GE(twain.reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(twain.reports.begin(), twain.reports.end() - 1));
    EXPECT_EQ(twain.reports.end()[-2], 100);
    EXPECT_EQ(twain.reports.back(), -1);

    // A source that cannot be opened walks back to the open manager.
    CTwain::SetDefaultSource("test:9");
    twain.states.clear();
    EXPECT_FALSE(twain.Acquire());
    EXPECT_EQ(twain.errors, std::vector<int>{1});
    EXPECT_EQ(twain.GetState(), 3);
    CTwain::SetDefaultSource("");
}

} // namespace
