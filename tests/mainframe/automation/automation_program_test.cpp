// The built program as other programs meet it: registered with "-RegServer"
// into a temporary data folder, started by a private session bus for the
// first call, driven through both interfaces, ended by its "Exit" command,
// and unregistered. Runs under the test's display, which the bus hands on;
// started where there is no display, it says so.
#include "mainframe/automation/automation_server.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "base/wx/wait_for.h"
#include "tests/mainframe/automation/automation_client.h"
#include "tests/platform/private_session_bus.h"

namespace {

namespace fs = std::filesystem;

// A 2 x 2 24-bit BMP.
void WriteBmp(const fs::path& path)
{
    std::string bytes = "BM";
    const auto put32 = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto put16 = [&](uint16_t value) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    };
    put32(54 + 16);
    put32(0);
    put32(54);
    put32(40);
    put32(2);
    put32(2);
    put16(1);
    put16(24);
    put32(0);
    put32(16);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int row = 0; row < 2; ++row)
        bytes += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
    QV::Test::WriteText(path, bytes);
}

// The display the tests run on, as this process had it at its start.
const std::string g_display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";

struct ProgramRun {
    bool ended = false;
    int status = -1;
};

// Starts the program with the arguments; `run` learns how it ended.
void StartProgram(const std::vector<std::string>& arguments, ProgramRun& run)
{
    std::vector<char*> argv{const_cast<char*>(QV_PROGRAM)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The test's bus takes DISPLAY out of this process's environment (it
    // keeps it for what it starts): the program gets the display it had.
    gchar** environment = g_get_environ();
    environment = g_environ_setenv(environment, "DISPLAY", g_display.c_str(), TRUE);
    GPid pid = 0;
    GError* error = nullptr;
    const bool started = g_spawn_async(nullptr, argv.data(), environment, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                       &pid, &error);
    g_strfreev(environment);
    ASSERT_TRUE(started) << error->message;
    g_child_watch_add(
        pid,
        [](GPid child, gint status, gpointer data) {
            auto* out = static_cast<ProgramRun*>(data);
            out->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            out->ended = true;
            g_spawn_close_pid(child);
        },
        &run);
}

int RunProgram(const std::vector<std::string>& arguments)
{
    ProgramRun run;
    StartProgram(arguments, run);
    EXPECT_TRUE(QV::Test::RunUntil([&] { return run.ended; }));
    return run.status;
}

class AutomationServerProgramTest : public ::testing::Test {
protected:
    QV::Test::TempFolder temp;
    const std::string data = temp.Native("data");
    // The program's folders; the bus hands its environment to what it starts.
    QV::Test::ScopedEnv dataHome{"XDG_DATA_HOME", data};
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::ScopedEnv cacheHome{"XDG_CACHE_HOME", temp.Native("cache")};
};

TEST_F(AutomationServerProgramTest, RegisteredTheProgramIsStartedByTheFirstCallAndDrivenUntilItsExit)
{
    fs::create_directories(temp.path / "photos" / "inner");
    WriteBmp(temp.path / "photos" / "red.bmp");
    WriteBmp(temp.path / "photos" / "green.bmp");
    WriteBmp(temp.path / "photos" / "inner" / "reed.bmp");
    const std::string photos = temp.Native("photos");

    ASSERT_EQ(RunProgram({"-RegServer"}), 0);
    const fs::path service = fs::path(data) / "dbus-1/services/org.quorvandale.Quorvandale.service";
    const fs::path entry = fs::path(data) / "applications/org.quorvandale.Quorvandale.desktop";
    const fs::path package = fs::path(data) / "mime/packages/quorvandale.xml";
    for (const fs::path& path : {service, entry, package})
        EXPECT_TRUE(fs::exists(path)) << path;

    {
        QV::Test::PrivateSessionBus bus(data + "/dbus-1/services");
        // The bus starts the program for the first call.
        QV::Test::AutomationClient client(bus.Address(), true);
        bool owned = false;
        const guint watch = g_bus_watch_name_on_connection(
            client.Connection(), AutomationServer::kBusName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = true; },
            [](GDBusConnection*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = false; }, &owned, nullptr);

        EXPECT_EQ(client.CallWithPath("OpenFolder", photos), "");
        EXPECT_TRUE(owned);
        EXPECT_EQ(client.Get("FolderPath"), photos);
        // A file: its folder with the file selected, whose image then loads.
        EXPECT_EQ(client.CallWithPath("OpenFolder", photos + "/red.bmp"), "");
        EXPECT_EQ(client.Drive("WaitForIdle"), "");
        EXPECT_EQ(client.Get("FolderPath"), photos);
        // Nothing: no change, and the call fails with the reason.
        EXPECT_NE(client.CallWithPath("OpenFolder", "").find("No path was given."), std::string::npos);
        EXPECT_EQ(client.Get("FolderPath"), photos);
        EXPECT_EQ(client.CallWithPath("ShowFullScreen", "/no/such/place"), "");
        EXPECT_EQ(client.Get("FolderPath"), photos);

        EXPECT_EQ(client.Set("FolderPath", temp.Native("photos/inner")), "");
        EXPECT_EQ(client.Get("FolderPath"), temp.Native("photos/inner"));
        EXPECT_EQ(client.Set("FolderPath", photos), "");
        EXPECT_EQ(client.Get("ItemCount"), "3");
        EXPECT_EQ(client.Drive("Select", "GREEN.bmp"), "");
        // The image load is asked for after the call; its end is what WaitForIdle waits for.
        EXPECT_TRUE(QV::Test::WaitFor([&] { return client.Get("ImageFileName") == photos + "/green.bmp"; }));
        EXPECT_EQ(client.Drive("WaitForIdle"), "");

        EXPECT_EQ(client.Drive("TextSearch", "re"), "");
        EXPECT_EQ(client.Get("ItemCount"), "3");  // red, green and inner/reed
        EXPECT_EQ(client.Drive("TextSearch", "ee"), "");
        EXPECT_EQ(client.Get("ItemCount"), "2");  // green and inner/reed

        EXPECT_EQ(client.Drive("ExecCommand", "exit"), "");
        EXPECT_EQ(client.Get("ItemCount"), "2");
        EXPECT_TRUE(owned);
        // The answer comes first; then the window closes and the program ends.
        EXPECT_EQ(client.Drive("ExecCommand", "Exit"), "");
        EXPECT_TRUE(QV::Test::RunUntil([&] { return !owned; }));

        // Started for a client that never calls, the program ends by itself.
        const auto start = std::chrono::steady_clock::now();
        ProgramRun windowless;
        StartProgram({"-Embedding"}, windowless);
        ASSERT_TRUE(QV::Test::RunUntil([&] { return windowless.ended; }));
        EXPECT_EQ(windowless.status, 0);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        g_bus_unwatch_name(watch);
    }

    ASSERT_EQ(RunProgram({"-UnregServer"}), 0);
    for (const fs::path& path : {service, entry, package})
        EXPECT_FALSE(fs::exists(path)) << path;
}

// What the program wrote on its error output and how it ended, started with
// neither display, GDK looking for X alone (never for a Wayland socket that
// the machine may have).
struct DisplaylessRun {
    std::string errors;
    int status = -1;
};

DisplaylessRun RunDisplayless(const char* display)
{
    gchar** environment = g_get_environ();
    environment = g_environ_unsetenv(environment, "WAYLAND_DISPLAY");
    environment = display != nullptr ? g_environ_setenv(environment, "DISPLAY", display, TRUE)
                                     : g_environ_unsetenv(environment, "DISPLAY");
    environment = g_environ_setenv(environment, "GDK_BACKEND", "x11", TRUE);
    char* argv[] = {const_cast<char*>(QV_PROGRAM), nullptr};
    DisplaylessRun run;
    gchar* errors = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const bool ran = g_spawn_sync(nullptr, argv, environment, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr,
                                  &errors, &status, &error);
    g_strfreev(environment);
    EXPECT_TRUE(ran) << (error != nullptr ? error->message : "");
    if (error != nullptr)
        g_error_free(error);
    if (errors != nullptr)
        run.errors = errors;
    g_free(errors);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Without a display the program says why on its error output and ends with a
// failure; started by the bus for a client, it fails the client's call with
// that reason, which the client shows.
TEST_F(AutomationServerProgramTest, WithoutADisplayTheProgramSaysItCannotOpenOneAndFails)
{
    const DisplaylessRun unset = RunDisplayless(nullptr);
    EXPECT_EQ(unset.errors, "Quorvandale cannot open the display: DISPLAY is not set\n");
    EXPECT_EQ(unset.status, 1);
    const DisplaylessRun unanswered = RunDisplayless(":65000");
    EXPECT_EQ(unanswered.errors, "Quorvandale cannot open the display: \":65000\" cannot be opened\n");
    EXPECT_EQ(unanswered.status, 1);

    ASSERT_EQ(RunProgram({"-RegServer"}), 0);
    {
        // The bus, and so what it starts, without a display.
        const QV::Test::ScopedEnv noDisplay("DISPLAY", nullptr);
        const QV::Test::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
        const QV::Test::ScopedEnv x11("GDK_BACKEND", "x11");
        QV::Test::PrivateSessionBus bus(data + "/dbus-1/services");
        QV::Test::AutomationClient client(bus.Address(), true);
        // Whether the name has an owner, and how many times one came.
        struct Owner {
            bool owned = false;
            int appeared = 0;
        } owner;
        const guint watch = g_bus_watch_name_on_connection(
            client.Connection(), AutomationServer::kBusName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
                static_cast<Owner*>(data)->owned = true;
                ++static_cast<Owner*>(data)->appeared;
            },
            [](GDBusConnection*, const gchar*, gpointer data) { static_cast<Owner*>(data)->owned = false; }, &owner,
            nullptr);
        const std::string reason = "Quorvandale cannot open the display: DISPLAY is not set";
        const std::string error = client.CallWithPath("OpenFolder", temp.Native("photos"));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_NE(client.Get("FolderPath").find(reason), std::string::npos);
        // The process took the name for the calls, and ends by itself once they stop.
        EXPECT_TRUE(QV::Test::RunUntil([&] { return owner.appeared == 1 && !owner.owned; }));
        g_bus_unwatch_name(watch);
    }
    ASSERT_EQ(RunProgram({"-UnregServer"}), 0);
}

} // namespace
