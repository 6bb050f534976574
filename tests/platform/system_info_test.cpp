/*
 * Checks the memory figures, system description and library versions that the program reports
 * about its machine. The first two are fed fixed text and fields, so their results do not depend
 * on where the test runs; the library list is read from the running process itself.
 */
#include "platform/system_info.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstring>

namespace QV::Platform {
namespace {

TEST(MemoryStatusFromMeminfo, FieldsInBytes)
{
    const MemoryStatus status = MemoryStatusFromMeminfo("MemTotal:        1000 kB\n"
                                                        "MemFree:          100 kB\n"
                                                        "MemAvailable:     250 kB\n"
                                                        "SwapTotal:        400 kB\n"
                                                        "SwapFree:         300 kB\n"
                                                        "CommitLimit:     1400 kB\n"
                                                        "Committed_AS:    1500 kB\n");
    // Load is the share not available: (1000 - 250) / 1000 is 75 percent. Counting from MemFree
    // would give 90.
    EXPECT_EQ(status.memoryLoad, 75u);
    EXPECT_EQ(status.totalPhys, 1000u * 1024);
    EXPECT_EQ(status.availPhys, 250u * 1024);
    EXPECT_EQ(status.totalPageFile, 400u * 1024);
    EXPECT_EQ(status.availPageFile, 300u * 1024);
    EXPECT_EQ(status.totalVirtual, 1400u * 1024);
    // 1400 - 1500 is below zero and must stop at 0, as an unsigned difference would wrap to a huge
    // amount.
    EXPECT_EQ(status.availVirtual, 0u) << "over-committed";
    // With no MemTotal there is nothing to divide by, and the load is 0.
    EXPECT_EQ(MemoryStatusFromMeminfo("").memoryLoad, 0u);
}

TEST(DescribeOperatingSystem, SystemNameThenKernel)
{
    struct utsname system {};
    std::strcpy(system.sysname, "Linux");
    std::strcpy(system.release, "6.1.0-18-amd64");
    std::strcpy(system.version, "#1 SMP");
    std::strcpy(system.machine, "x86_64");
    EXPECT_EQ(DescribeOperatingSystem(system, "Debian GNU/Linux 12 (bookworm)"),
              L"Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 #1 SMP x86_64");
    // Without a system name the text starts at the kernel's, with no leading space.
    EXPECT_EQ(DescribeOperatingSystem(system, ""), L"Linux 6.1.0-18-amd64 #1 SMP x86_64") << "no os-release";
}

TEST(LoadedLibraryVersions, OnlyLibrariesThisProcessHasLoaded)
{
    const auto libraries = LoadedLibraryVersions();
    // Stops the test here on another size, since the entries below are read by index.
    ASSERT_EQ(libraries.size(), 4u);
    EXPECT_EQ(std::wstring(libraries[0].name), L"GTK");
    // A library that is not loaded keeps its place in the list, with version 0.0.
    EXPECT_EQ(libraries[0].major, 0) << "this program does not load GTK";
    EXPECT_EQ(libraries[0].minor, 0);
    EXPECT_EQ(std::wstring(libraries[1].name), L"GLib");
    EXPECT_EQ(libraries[1].major, GLIB_MAJOR_VERSION);
    EXPECT_EQ(libraries[1].minor, GLIB_MINOR_VERSION);
}

} // namespace
} // namespace QV::Platform
