#include "platform/desktop_registration.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "platform/file_association.h"
#include "platform/text.h"
#include "tests/platform/private_session_bus.h"
#include "support/test_labels.h"

namespace {

using namespace QV::Platform;
namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// GLib settles its user folders once per process; ctest runs each test in a
// process of its own, and a test that finds other folders settled is skipped
// rather than let write into the user's own.
class DesktopRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (BusServiceFilePath("a.b") != FileNameToWide(data + "/dbus-1/services/a.b.service"))
            GTEST_SKIP() << "GLib keeps other user folders in this process; run the test on its own";
    }

    QV::Test::TempFolder folder;
    const std::string data = folder.Native("data");
    QV::Test::ScopedEnv dataHome{"XDG_DATA_HOME", data};
};

QV_TEST_STARTS_THREADS(DesktopRegistrationTest, TheBusStartsAProgramWhosePathNeedsQuoting);

TEST_F(DesktopRegistrationTest, TheBusStartsAProgramWhosePathNeedsQuoting)
{
    // A program that writes its arguments down, under a path with blanks,
    // quotes, '%', '$' and a backslash.
    const fs::path record = folder.path / "arguments";
    const fs::path script = folder.path / "record.sh";
    // Written aside and moved into place: the record is whole once it is there.
    QV::Test::WriteText(script, "#!/bin/sh\necho \"$@\" > '" + record.string() + ".part' && mv '" + record.string() +
                                    ".part' '" + record.string() + "'\n");
    ::chmod(script.c_str(), 0755);
    const fs::path program = folder.path / "my \"viewer\" 100%" / "$HOME\\q";
    fs::create_directories(program.parent_path());
    fs::create_symlink(script, program);

    ASSERT_TRUE(InstallBusServiceFile("org.quorvandale.RegistrationTest", FileNameToWide(program.string()),
                                      {"-Embedding"}));
    EXPECT_EQ(ReadWhole(WideToFileName(BusServiceFilePath("org.quorvandale.RegistrationTest"))),
              "[D-BUS Service]\nName=org.quorvandale.RegistrationTest\nExec=\"" + folder.path.string() +
                  "/my \\\\\"viewer\\\\\" 100%/\\\\$HOME\\\\\\\\q\" \"-Embedding\"\n");

    QV::Test::PrivateSessionBus bus(data + "/dbus-1/services");
    GDBusConnection* client = g_dbus_connection_new_for_address_sync(
        bus.Address().c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(client, nullptr);
    // The program never takes the name, so the start itself is not answered
    // in time: the record it leaves is what shows that it ran.
    GFile* watched = g_file_new_for_path(folder.path.c_str());
    GFileMonitor* monitor = g_file_monitor_directory(watched, G_FILE_MONITOR_NONE, nullptr, nullptr);
    g_dbus_connection_call(client, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "StartServiceByName", g_variant_new("(su)", "org.quorvandale.RegistrationTest", 0u),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    // Each change in the folder wakes the loop.
    QV::Test::RunUntil([&] { return fs::exists(record); });
    g_object_unref(monitor);
    g_object_unref(watched);
    g_object_unref(client);
    EXPECT_EQ(ReadWhole(record), "-Embedding\n");
}

TEST_F(DesktopRegistrationTest, TheCachesAreRebuiltAndRemovedFilesAreGone)
{
    ASSERT_TRUE(InstallMimePackage("quorvandale-test",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                   "  <mime-type type=\"application/x-quorvandale-test\">\n"
                                   "    <glob pattern=\"*.qvt\"/>\n"
                                   "  </mime-type>\n"
                                   "</mime-info>\n"));
    ASSERT_TRUE(InstallProgramDesktopFile(L"/bin/true", {"application/x-quorvandale-test"}));
    ASSERT_TRUE(UpdateDesktopDatabases());
    EXPECT_NE(ReadWhole(data + "/mime/globs2").find("application/x-quorvandale-test:*.qvt"), std::string::npos);
    EXPECT_NE(ReadWhole(data + "/applications/mimeinfo.cache")
                  .find("application/x-quorvandale-test=" + std::string(kProgramDesktopId)),
              std::string::npos);

    for (const std::wstring& path : {MimePackagePath("quorvandale-test"), ProgramDesktopFilePath()}) {
        EXPECT_TRUE(RemoveRegistrationFile(path));
        EXPECT_FALSE(fs::exists(WideToFileName(path)));
        // Gone already: still a success.
        EXPECT_TRUE(RemoveRegistrationFile(path));
    }
    ASSERT_TRUE(UpdateDesktopDatabases());
    EXPECT_EQ(ReadWhole(data + "/mime/globs2").find("x-quorvandale-test"), std::string::npos);
    EXPECT_EQ(ReadWhole(data + "/applications/mimeinfo.cache").find("x-quorvandale-test"), std::string::npos);
}

} // namespace
