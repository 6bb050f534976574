/*
 * Puts seven yes/no questions about a Windows version to hand-built version records, so the
 * expected answers do not hang on the machine that runs the test. Each table row is one system,
 * and the loop asks every question of every row.
 */
#include "base/version_info.h"

#include <gtest/gtest.h>

namespace {

using namespace QV;

OSVERSIONINFOW Version(DWORD platform, DWORD major, DWORD minor)
{
    // The braces zero the fields not set below, so two rows differ in platform and version numbers
    // only.
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    return info;
}

TEST(VersionInfo, QuestionsAboutAVersionRecord)
{
    constexpr DWORD nt = VER_PLATFORM_WIN32_NT;
    constexpr DWORD win9x = VER_PLATFORM_WIN32_WINDOWS;
    struct Case {
        const char* system;
        OSVERSIONINFOW info;
        // Rows are filled by position, so a new flag needs its value at the same place in each
        // row. For example 4.10 on the 9x platform is win98, win9x and old, while 4.90 there is
        // win9x alone.
        bool nt4, xpOrLater, vista, win95, win98, win9x, old;
    } cases[] = {
        {"95", Version(win9x, 4, 0), false, false, false, true, false, true, true},
        {"98", Version(win9x, 4, 10), false, false, false, false, true, true, true},
        {"ME", Version(win9x, 4, 90), false, false, false, false, false, true, false},
        {"NT 4", Version(nt, 4, 0), true, false, false, false, false, false, true},
        {"2000", Version(nt, 5, 0), false, false, false, false, false, false, false},
        {"XP", Version(nt, 5, 1), false, true, false, false, false, false, false},
        {"Vista", Version(nt, 6, 0), false, true, true, false, false, false, false},
        {"10", Version(nt, 10, 0), false, true, false, false, false, false, false},
        {"unreadable", Version(0, 0, 0), false, false, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWinNT4(c.info), c.nt4) << c.system;
        EXPECT_EQ(IsWinXPOrLater(c.info), c.xpOrLater) << c.system;
        EXPECT_EQ(IsWinVista(c.info), c.vista) << c.system;
        EXPECT_EQ(IsWin95(c.info), c.win95) << c.system;
        EXPECT_EQ(IsWin98(c.info), c.win98) << c.system;
        EXPECT_EQ(IsWin9x(c.info), c.win9x) << c.system;
        EXPECT_EQ(IsOldWindows(c.info), c.old) << c.system;
    }
}

} // namespace
