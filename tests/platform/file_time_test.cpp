/*
 * Checks the conversion between timespec, which counts from 1970, and FILETIME, which counts
 * 100-nanosecond ticks from 1601. The cases cover exact round trips, truncation, clamping at both
 * ends of the range and comparison across the two 32-bit words.
 */
#include "platform/file_time.h"

#include <gtest/gtest.h>

namespace {

using namespace QV::Platform;

TEST(FileTime, UnixEpochAndRoundTrip)
{
    struct timespec epoch {};
    // 1970 lies 11644473600 seconds after 1601; times 10000000 ticks a second that gives this
    // number.
    EXPECT_EQ(FileTimeToTicks(TimespecToFileTime(epoch)), 116444736000000000ull);

    struct timespec ts {};
    ts.tv_sec = 1700000000;
    ts.tv_nsec = 123456700;
    const FILETIME ft = TimespecToFileTime(ts);
    // 123456700 ns / 100 = 1234567 ticks with no remainder, which is why the way back below is
    // exact.
    EXPECT_EQ(FileTimeToTicks(ft), 116444736000000000ull + 1700000000ull * 10000000ull + 1234567ull);
    const struct timespec back = FileTimeToTimespec(ft);
    EXPECT_EQ(back.tv_sec, ts.tv_sec);
    EXPECT_EQ(back.tv_nsec, ts.tv_nsec);
}

TEST(FileTime, SubTickNanosecondsTruncateAndEarlyTimesClamp)
{
    struct timespec ts {};
    ts.tv_nsec = 199;
    // 199 ns is one whole tick and 99 ns over. The epoch's tick count ends in 0, so the last digit
    // shows the result: 1 when truncated, 2 if it were rounded.
    EXPECT_EQ(FileTimeToTicks(TimespecToFileTime(ts)) % 10, 1u);

    struct timespec before1601 {};
    before1601.tv_sec = -kFileTimeUnixEpochSeconds - 1;
    EXPECT_EQ(FileTimeToTicks(TimespecToFileTime(before1601)), 0u);
}

// A file system keeps write times up to 2^63-1 seconds either way, which
// anyone may give a file of theirs: past what a FILETIME holds the time is
// the latest one, never a wrapped-round early one, and it still sorts after
// every time that fits.
TEST(FileTime, TimesBeyondWhatAFileTimeHoldsClamp)
{
    // The division drops the part of a second the range ends in, so this second is only partly
    // representable: its start converts exactly, while its last nanosecond clamps.
    constexpr int64_t kLatestSecond =
        static_cast<int64_t>(kFileTimeLatestTicks / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
    const struct {
        const char* what;
        struct timespec time;
        uint64_t ticks;
    } cases[] = {
        {"the last second a file system keeps", {INT64_MAX, 999'999'999}, kFileTimeLatestTicks},
        {"the first second a FILETIME cannot hold", {kLatestSecond + 1, 0}, kFileTimeLatestTicks},
        {"the last second it holds, late in that second", {kLatestSecond, 999'999'999}, kFileTimeLatestTicks},
        {"the last second it holds, at its start", {kLatestSecond, 0},
         kFileTimeLatestTicks / kFileTimeTicksPerSecond * kFileTimeTicksPerSecond},
        {"the first second a file system keeps", {INT64_MIN, 0}, 0},
        {"the last second before 1601", {-kFileTimeUnixEpochSeconds - 1, 999'999'999}, 0},
        {"the first second of 1601", {-kFileTimeUnixEpochSeconds, 100}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileTimeToTicks(TimespecToFileTime(c.time)), c.ticks);
    }
    struct timespec now {};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
    EXPECT_EQ(CompareFileTime(TimespecToFileTime({INT64_MAX, 0}), TimespecToFileTime(now)), 1);
}

TEST(FileTime, CompareUsesBothWords)
{
    // The low word comes first: these are 0x1FFFFFFFF and 0x200000000, so comparing low words
    // alone would reverse the order.
    const FILETIME low{0xFFFFFFFFu, 1};
    const FILETIME high{0, 2};
    EXPECT_EQ(CompareFileTime(low, high), -1);
    EXPECT_EQ(CompareFileTime(high, low), 1);
    EXPECT_EQ(CompareFileTime(high, high), 0);
}

} // namespace
