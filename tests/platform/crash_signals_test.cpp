/*
 * Installs the crash handler without ever crashing, and looks at what it changes and at the
 * helpers that work inside a signal handler. The signal action and the time zone belong to the
 * whole process, so every installation is paired with a restore before its test ends. The last
 * test needs no handler, as it only calls the text functions on local buffers.
 */
#include "platform/crash_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>

#include "base/scoped_env.h"

namespace QV::Platform {
namespace {

void Ignore(const CrashInfo&) {}
void OtherHandler(int) {}

TEST(CrashHandler, RestorePutsBackWhatWasThereBefore)
{
    // A null new action only reads the current one, so nothing changes before the installation.
    struct sigaction before {};
    ::sigaction(SIGSEGV, nullptr, &before);
    stack_t altStackBefore{};
    ::sigaltstack(nullptr, &altStackBefore);
    InstallCrashHandler(Ignore);
    struct sigaction installed {};
    ::sigaction(SIGSEGV, nullptr, &installed);
    EXPECT_NE(installed.sa_sigaction, before.sa_sigaction);
    // Without this flag the handler would run on the stack that has just overflowed, and could not
    // start.
    EXPECT_TRUE(installed.sa_flags & SA_ONSTACK);
    stack_t altStack{};
    ::sigaltstack(nullptr, &altStack);
    EXPECT_FALSE(altStack.ss_flags & SS_DISABLE) << "an alternate stack for stack overflows";

    // A handler that another component installed later is replaced too.
    ::signal(SIGSEGV, OtherHandler);
    RestoreCrashHandler();
    struct sigaction after {};
    ::sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    ::sigaltstack(nullptr, &altStack);
    EXPECT_EQ(altStack.ss_flags, altStackBefore.ss_flags);
    EXPECT_EQ(altStack.ss_sp, altStackBefore.ss_sp) << "a stack that was there (a sanitizer's) stays";
}

TEST(CrashHandler, SignalSafeLocalTimeFollowsTheTimeZoneOfInstallation)
{
    // In these POSIX zone strings a minus means ahead of UTC: XST is 5 hours 30 minutes ahead, YST
    // is 9 hours behind. The half hour catches an offset kept in whole hours.
    for (const char* zone : {"UTC0", "XST-5:30", "YST+9"}) {
        const QV::Test::ScopedEnv tz("TZ", zone);
        ::tzset();
        InstallCrashHandler(Ignore);
        const time_t now = std::time(nullptr);
        const SYSTEMTIME time = SignalSafeLocalTime();
        RestoreCrashHandler();
        struct tm local {};
        ::localtime_r(&now, &local);
        EXPECT_EQ(time.wYear, local.tm_year + 1900) << zone;
        EXPECT_EQ(time.wMonth, local.tm_mon + 1) << zone;
        EXPECT_EQ(time.wDay, local.tm_mday) << zone;
        EXPECT_EQ(time.wDayOfWeek, local.tm_wday) << zone;
        EXPECT_EQ(time.wHour, local.tm_hour) << zone;
        // The clock is read twice, so a second may pass in between. Counting in seconds makes
        // 10:59 and 11:00 one apart instead of differing in both fields.
        EXPECT_NEAR(time.wMinute * 60 + time.wSecond, local.tm_min * 60 + local.tm_sec, 2) << zone;
    }
    ::tzset();
}

TEST(CrashHandler, TextWithoutTheHeap)
{
    const struct {
        long long value;
        int digits;
        const char* expected;
    } cases[] = {{0, 1, "x0"}, {7, 2, "x07"}, {2024, 4, "x2024"}, {-42, 1, "x-42"}, {123456789012, 1, "x12345678"}};
    for (const auto& c : cases) {
        // The buffer already holds text, which the number must follow. Its ten bytes leave room
        // for eight digits after the x and the final zero, so 123456789012 is cut to 12345678. The
        // digit count is a minimum: 7 with two digits gives 07.
        char buffer[10] = "x";
        AppendNumber(buffer, sizeof buffer, c.value, c.digits);
        EXPECT_STREQ(buffer, c.expected) << c.value;
    }
    EXPECT_EQ(SignalSafeUtf8Length(L"a\u00e4\u4e2d\U0001F600", 4), 1u + 2 + 3 + 4);
}

} // namespace
} // namespace QV::Platform
