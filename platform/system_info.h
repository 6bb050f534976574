// Facts about the running system for the bug report, in place of GetVersionExW,
// GlobalMemoryStatus and the libraries' DllGetVersion: the system's name from
// uname and os-release (through GLib), memory from /proc/meminfo, and the
// versions of the libraries the process has loaded.
#pragma once

#include <sys/utsname.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace QV::Platform {

// Byte counts, as GlobalMemoryStatus gives them. Physical is the RAM (free: what
// can be had without swapping); virtual is the commit limit (free: what is not
// committed); the paging file is the swap space.
struct MemoryStatus {
    DWORD memoryLoad = 0; // percent of physical memory in use
    ULONGLONG totalPhys = 0, availPhys = 0;
    ULONGLONG totalPageFile = 0, availPageFile = 0;
    ULONGLONG totalVirtual = 0, availVirtual = 0;
};

// Zeros where /proc/meminfo cannot be read.
MemoryStatus GlobalMemoryStatus();
// From the text of /proc/meminfo; missing fields count as 0.
MemoryStatus MemoryStatusFromMeminfo(std::string_view meminfo);

// "<os-release PRETTY_NAME> <kernel name> <release> <version> <machine>" (NAME
// when there is no PRETTY_NAME); nothing when uname fails.
std::optional<std::wstring> OperatingSystemDescription();
// The description from uname's fields and the system's name (may be empty).
std::wstring DescribeOperatingSystem(const struct utsname& system, std::string_view systemName);

struct LibraryVersion {
    const wchar_t* name;
    int major = 0, minor = 0; // 0.0 when the process has not loaded the library
};

// GTK, GLib, zlib and FreeImage, in that order.
std::vector<LibraryVersion> LoadedLibraryVersions();

// The current local time as a file time (for the date and time texts).
FILETIME GetLocalFileTime();

} // namespace QV::Platform
