/*
 * Tells which Windows family and release is running. The tests compare fields of a version record,
 * and their forms without arguments pass in the record that is read once and kept for the process.
 * IsOldWindows without arguments differs: it reads the version anew on each call.
 */
#include "base/version_info.h"

namespace QV {
namespace {

bool IsNT(const OSVERSIONINFOW& info) { return info.dwPlatformId == VER_PLATFORM_WIN32_NT; }
bool Is9x(const OSVERSIONINFOW& info) { return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS; }

OSVERSIONINFOW ReadVersion()
{
    // When the read fails the record stays zero apart from its size, so every
    // question answers false.
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    Platform::GetVersionEx(info);
    return info;
}

} // namespace

const OSVERSIONINFOW& GetVersionInfo()
{
    // Filled on the first call; the returned reference stays valid for later callers.
    static const OSVERSIONINFOW info = ReadVersion();
    return info;
}

bool IsWinNT4(const OSVERSIONINFOW& info) { return IsNT(info) && info.dwMajorVersion == 4; }

bool IsWinXPOrLater(const OSVERSIONINFOW& info)
{
    // On the NT platform 5.0 answers false, while 5.1, 5.2 and 6.0 answer true.
    return IsNT(info) && (info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion != 0));
}

bool IsWinVista(const OSVERSIONINFOW& info) { return IsNT(info) && info.dwMajorVersion == 6; }

bool IsWin95(const OSVERSIONINFOW& info) { return Is9x(info) && info.dwMinorVersion == 0; }

bool IsWin98(const OSVERSIONINFOW& info) { return Is9x(info) && info.dwMinorVersion == 10; }

bool IsWin9x(const OSVERSIONINFOW& info)
{
    return Is9x(info) && (info.dwMinorVersion == 0 || info.dwMinorVersion == 10 || info.dwMinorVersion == 90);
}

// Looks at the numbers alone, not the platform: 4.0 and 4.10 count as old, 4.90 does not.
bool IsOldWindows(const OSVERSIONINFOW& info)
{
    return info.dwMajorVersion < 4 || (info.dwMajorVersion == 4 && info.dwMinorVersion <= 89);
}

bool IsWinNT4() { return IsWinNT4(GetVersionInfo()); }
bool IsWinXPOrLater() { return IsWinXPOrLater(GetVersionInfo()); }
bool IsWinVista() { return IsWinVista(GetVersionInfo()); }
bool IsWin95() { return IsWin95(GetVersionInfo()); }
bool IsWin98() { return IsWin98(GetVersionInfo()); }
bool IsWin9x() { return IsWin9x(GetVersionInfo()); }

bool IsOldWindows()
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // A failed read counts as an old system.
    if (!Platform::GetVersionEx(info))
        return true;
    return IsOldWindows(info);
}

} // namespace QV
