/*
 * Collects facts about the running system: memory figures parsed from /proc/meminfo text, a
 * one-line operating system description, versions of libraries present in the process, and local
 * time as a FILETIME. Reading and parsing are separate steps for memory and for the system
 * description, so the parsing and formatting functions work on any input handed to them. Library
 * versions are asked of the libraries themselves through symbols looked up by name.
 */
#include "platform/system_info.h"

#include <dlfcn.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/file_time.h"
#include "platform/glib_holders.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

std::string ReadWholeFile(const char* path)
{
    // A file that cannot be opened yields an empty string, from which MeminfoBytes then reports 0
    // for every field.
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The kB value of one /proc/meminfo field, as bytes.
ULONGLONG MeminfoBytes(std::string_view meminfo, std::string_view field)
{
    for (size_t start = 0; start < meminfo.size();) {
        size_t end = meminfo.find('\n', start);
        // A last line without a line break still counts; start then moves past the end and the
        // loop stops.
        if (end == std::string_view::npos)
            end = meminfo.size();
        const std::string_view line = meminfo.substr(start, end - start);
        // The colon must follow the field directly, so a longer name that merely starts with it
        // does not match. The size test comes first to keep that index inside the line.
        if (line.size() > field.size() && line.substr(0, field.size()) == field && line[field.size()] == ':')
            return std::strtoull(std::string(line.substr(field.size() + 1)).c_str(), nullptr, 10) * 1024;
        start = end + 1;
    }
    return 0;
}

// Handles of libraries the process already has; nothing is loaded here.
class LoadedLibrary {
public:
    // With RTLD_NOLOAD, dlopen returns null for a library that is not resident; otherwise it adds
    // a reference, which the destructor gives back.
    explicit LoadedLibrary(const char* soname) : m_handle(::dlopen(soname, RTLD_LAZY | RTLD_NOLOAD)) {}
    ~LoadedLibrary()
    {
        if (m_handle != nullptr)
            ::dlclose(m_handle);
    }
    // A copy would close the same handle twice and drop a reference it never took.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    void* Symbol(const char* name) const { return m_handle != nullptr ? ::dlsym(m_handle, name) : nullptr; }

private:
    void* m_handle;
};

// Sets the version only when both symbols are found; otherwise the result keeps its default
// numbers. The library handle lives until the return, so the code stays mapped during the calls.
LibraryVersion FromFunctions(const wchar_t* name, const char* soname, const char* majorFunction, const char* minorFunction)
{
    LibraryVersion version{name};
    const LoadedLibrary library(soname);
    using Getter = unsigned (*)();
    auto major = reinterpret_cast<Getter>(library.Symbol(majorFunction));
    auto minor = reinterpret_cast<Getter>(library.Symbol(minorFunction));
    if (major != nullptr && minor != nullptr)
        version.major = static_cast<int>(major()), version.minor = static_cast<int>(minor());
    return version;
}

LibraryVersion FromVariables(const wchar_t* name, const char* soname, const char* majorVariable, const char* minorVariable)
{
    LibraryVersion version{name};
    const LoadedLibrary library(soname);
    // For a variable, dlsym gives its address, so the number is read through the pointer instead
    // of being called.
    auto major = static_cast<const unsigned*>(library.Symbol(majorVariable));
    auto minor = static_cast<const unsigned*>(library.Symbol(minorVariable));
    if (major != nullptr && minor != nullptr)
        version.major = static_cast<int>(*major), version.minor = static_cast<int>(*minor);
    return version;
}

// A function that answers the version as text ("1.2.13").
LibraryVersion FromText(const wchar_t* name, const char* soname, const char* function)
{
    LibraryVersion version{name};
    const LoadedLibrary library(soname);
    auto text = reinterpret_cast<const char* (*)()>(library.Symbol(function));
    // "1.2.13" gives 1 and 2, and the rest is ignored. If only the major number parses, both are
    // reset so that no half-read version gets out.
    if (text != nullptr && std::sscanf(text(), "%d.%d", &version.major, &version.minor) != 2)
        version.major = version.minor = 0;
    return version;
}

} // namespace

MemoryStatus MemoryStatusFromMeminfo(std::string_view meminfo)
{
    MemoryStatus status;
    status.totalPhys = MeminfoBytes(meminfo, "MemTotal");
    status.availPhys = MeminfoBytes(meminfo, "MemAvailable");
    status.totalPageFile = MeminfoBytes(meminfo, "SwapTotal");
    status.availPageFile = MeminfoBytes(meminfo, "SwapFree");
    status.totalVirtual = MeminfoBytes(meminfo, "CommitLimit");
    const ULONGLONG committed = MeminfoBytes(meminfo, "Committed_AS");
    // Committed memory can exceed the limit when the kernel overcommits; the unsigned subtraction
    // would then wrap to a huge value, so 0 is reported.
    status.availVirtual = committed < status.totalVirtual ? status.totalVirtual - committed : 0;
    // Guards against division by zero and unsigned wrap. A total of 8000 with 2000 available gives
    // 6000 * 100 / 8000 = 75 percent in use.
    if (status.totalPhys > 0 && status.availPhys <= status.totalPhys)
        status.memoryLoad = static_cast<DWORD>((status.totalPhys - status.availPhys) * 100 / status.totalPhys);
    return status;
}

MemoryStatus GlobalMemoryStatus() { return MemoryStatusFromMeminfo(ReadWholeFile("/proc/meminfo")); }

std::wstring DescribeOperatingSystem(const struct utsname& system, std::string_view systemName)
{
    std::string description = systemName.empty() ? "" : std::string(systemName) + " ";
    description += std::string(system.sysname) + " " + system.release + " " + system.version + " " + system.machine;
    return Utf8ToWide(description);
}

std::optional<std::wstring> OperatingSystemDescription()
{
    struct utsname system {};
    if (::uname(&system) != 0)
        return std::nullopt;
    // GLib reads os-release (from /etc, else /usr/lib) and unquotes its values.
    GCharPtr name(g_get_os_info(G_OS_INFO_KEY_PRETTY_NAME));
    // Without either name the description just starts with the uname fields; only a failing uname
    // yields no description.
    if (!name)
        name.reset(g_get_os_info(G_OS_INFO_KEY_NAME));
    return DescribeOperatingSystem(system, name ? name.get() : "");
}

std::vector<LibraryVersion> LoadedLibraryVersions()
{
    return {
        FromFunctions(L"GTK", "libgtk-3.so.0", "gtk_get_major_version", "gtk_get_minor_version"),
        FromVariables(L"GLib", "libglib-2.0.so.0", "glib_major_version", "glib_minor_version"),
        FromText(L"zlib", "libz.so.1", "zlibVersion"),
        FromText(L"FreeImage", "libfreeimage.so.3", "FreeImage_GetVersion"),
    };
}

FILETIME GetLocalFileTime()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    // Shifts the UTC seconds by the zone's offset, so the FILETIME reads as local wall-clock time:
    // at UTC+2, 7200 seconds are added. Fractions of a second are dropped.
    return TimespecToFileTime({now + local.tm_gmtoff, 0});
}

} // namespace QV::Platform
