// The Windows version record, answered with fixed values that describe this
// platform as a current NT-family system (10.0): every version test of the program
// then takes the branch meant for a modern system.
#pragma once

#include "platform/win_types.h"

constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct _OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char16_t szCSDVersion[128];
};
typedef _OSVERSIONINFOW OSVERSIONINFOW;
static_assert(sizeof(OSVERSIONINFOW) == 276);

namespace QV::Platform {

// Fills the record (its size field must be set, as GetVersionExW requires); false
// when the size field is wrong.
bool GetVersionEx(OSVERSIONINFOW& info);

} // namespace QV::Platform
