/*
 * Reports two items through QV::IStatus, polling for cancellation before each, to a status that
 * ignores everything and to one that records the calls.
 */
#include "base/status.h"

#include <gtest/gtest.h>

#include "base/recording_status.h"

namespace {

void ReportTwoItems(QV::IStatus& status)
{
    for (int i = 0; i < 2; ++i) {
        if (status.IsCancelled())
            return;
        status.AddItem(L"item" + std::to_wstring(i));
        status.ItemProgress(i + 1, 2);
    }
}

TEST(CNullStatus, IgnoresEverythingAndNeverCancels)
{
    QV::IStatus& status = QV::g_NullStatus;
    ReportTwoItems(status);
    status.SetItemError(L"x");
    EXPECT_FALSE(status.IsCancelled());
}

TEST(RecordingStatus, RecordsCallsAndCancelsOnRequest)
{
    QV::Test::RecordingStatus status;
    // The first poll is answered no and the second yes, so item0 is reported in full and item1 not
    // at all.
    status.cancelAfterPolls = 1;
    ReportTwoItems(status);
    EXPECT_EQ(status.calls, (std::vector<std::wstring>{L"AddItem: item0", L"ItemProgress: 1/2"}));
    EXPECT_EQ(status.Of(L"AddItem"), std::vector<std::wstring>{L"item0"});
}

} // namespace
