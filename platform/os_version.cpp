/*
 * Answers with constants, and leaves the record untouched when its size field does not match the
 * struct.
 */
#include "platform/os_version.h"

namespace QV::Platform {

bool GetVersionEx(OSVERSIONINFOW& info)
{
    if (info.dwOSVersionInfoSize != sizeof(OSVERSIONINFOW))
        return false;
    info.dwMajorVersion = 10;
    info.dwMinorVersion = 0;
    info.dwBuildNumber = 0;
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    info.szCSDVersion[0] = u'\0';
    return true;
}

} // namespace QV::Platform
