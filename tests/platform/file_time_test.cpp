#include "platform/file_time.h"

#include <gtest/gtest.h>

namespace {

using namespace QV::Platform;

TEST(FileTime, UnixEpochAndRoundTrip)
{
    struct timespec epoch {};
    EXPECT_EQ(FileTimeToTicks(TimespecToFileTime(epoch)), 116444736000000000ull);

    struct timespec ts {};
    ts.tv_sec = 1700000000;
    ts.tv_nsec = 123456700;
    const FILETIME ft = TimespecToFileTime(ts);
    EXPECT_EQ(FileTimeToTicks(ft), 116444736000000000ull + 1700000000ull * 10000000ull + 1234567ull);
    const struct timespec back = FileTimeToTimespec(ft);
    EXPECT_EQ(back.tv_sec, ts.tv_sec);
    EXPECT_EQ(back.tv_nsec, ts.tv_nsec);
}

TEST(FileTime, SubTickNanosecondsTruncateAndEarlyTimesClamp)
{
    struct timespec ts {};
    ts.tv_nsec = 199;
    EXPECT_EQ(FileTimeToTicks(TimespecToFileTime(ts)) % 10, 1u);

    struct timespec before1601 {};
    before1601.tv_sec = -kFileTimeUnixEpochSeconds - 1;
    EXPECT_EQ(FileTimeToTicks(TimespecToFileTime(before1601)), 0u);
}

TEST(FileTime, CompareUsesBothWords)
{
    const FILETIME low{0xFFFFFFFFu, 1};
    const FILETIME high{0, 2};
    EXPECT_EQ(CompareFileTime(low, high), -1);
    EXPECT_EQ(CompareFileTime(high, low), 1);
    EXPECT_EQ(CompareFileTime(high, high), 0);
}

} // namespace
