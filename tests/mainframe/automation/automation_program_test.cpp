// The built program as other programs meet it: registered with "-RegServer"
// into a temporary data folder, started by a private session bus for the
// first call, driven through both interfaces, ended by its "Exit" command,
// and unregistered. Runs under the test's display, which the bus hands on.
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

// Runs the default main context until `done` holds or a minute has passed
// (a fault, not a wait); returns `done()`.
bool RunUntil(const std::function<bool()>& done)
{
    bool late = false;
    const guint guard = g_timeout_add_seconds(
        60,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &late);
    while (!done() && !late)
        g_main_context_iteration(nullptr, TRUE);
    if (!late)
        g_source_remove(guard);
    return done();
}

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
    EXPECT_TRUE(RunUntil([&] { return run.ended; }));
    return run.status;
}

class AutomationServerProgramTest : public ::testing::Test {
protected:
    // The call's error text; empty when it succeeded. `answer` takes the reply.
    std::string Call(const char* interface, const char* method, GVariant* parameters, GVariant** answer = nullptr)
    {
        bool done = false;
        std::string error;
        GVariant* reply = nullptr;
        struct Out {
            bool* done;
            std::string* error;
            GVariant** reply;
        } out{&done, &error, &reply};
        // The bus starts the program for the first call: no NO_AUTO_START.
        g_dbus_connection_call(
            client, AutomationServer::kBusName, AutomationServer::kObjectPath, interface, method, parameters, nullptr,
            G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr,
            [](GObject* bus, GAsyncResult* result, gpointer data) {
                auto* o = static_cast<Out*>(data);
                GError* failure = nullptr;
                *o->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &failure);
                if (failure != nullptr) {
                    *o->error = failure->message;
                    g_error_free(failure);
                }
                *o->done = true;
            },
            &out);
        EXPECT_TRUE(RunUntil([&] { return done; }));
        if (answer != nullptr)
            *answer = reply;
        else if (reply != nullptr)
            g_variant_unref(reply);
        return error;
    }
    std::string Open(const char* method, const std::string& path)
    {
        return Call(AutomationServer::kQuorvandaleInterface, method, g_variant_new("(s)", path.c_str()));
    }
    std::string Drive(const char* method, const char* text = nullptr)
    {
        return Call(AutomationServer::kTestDriverInterface, method,
                    text != nullptr ? g_variant_new("(s)", text) : nullptr);
    }
    std::string Get(const char* property)
    {
        GVariant* answer = nullptr;
        const std::string error = Call("org.freedesktop.DBus.Properties", "Get",
                                       g_variant_new("(ss)", AutomationServer::kTestDriverInterface, property), &answer);
        if (answer == nullptr)
            return "error: " + error;
        GVariant* value = nullptr;
        g_variant_get(answer, "(v)", &value);
        const std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                                     ? g_variant_get_string(value, nullptr)
                                     : std::to_string(g_variant_get_int32(value));
        g_variant_unref(value);
        g_variant_unref(answer);
        return text;
    }
    std::string SetFolderPath(const std::string& path)
    {
        return Call("org.freedesktop.DBus.Properties", "Set",
                    g_variant_new("(ssv)", AutomationServer::kTestDriverInterface, "FolderPath",
                                  g_variant_new_string(path.c_str())));
    }

    QV::Test::TempFolder temp;
    const std::string data = temp.Native("data");
    // The program's folders; the bus hands its environment to what it starts.
    QV::Test::ScopedEnv dataHome{"XDG_DATA_HOME", data};
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::ScopedEnv cacheHome{"XDG_CACHE_HOME", temp.Native("cache")};
    GDBusConnection* client = nullptr;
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
        client = g_dbus_connection_new_for_address_sync(
            bus.Address().c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_NE(client, nullptr);
        bool owned = false;
        const guint watch = g_bus_watch_name_on_connection(
            client, AutomationServer::kBusName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = true; },
            [](GDBusConnection*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = false; }, &owned, nullptr);

        EXPECT_EQ(Open("OpenFolder", photos), "");
        EXPECT_TRUE(owned);
        EXPECT_EQ(Get("FolderPath"), photos);
        // A file: its folder with the file selected, whose image then loads.
        EXPECT_EQ(Open("OpenFolder", photos + "/red.bmp"), "");
        EXPECT_EQ(Drive("WaitForIdle"), "");
        EXPECT_EQ(Get("FolderPath"), photos);
        // Nothing: no change, and a success all the same.
        EXPECT_EQ(Open("OpenFolder", ""), "");
        EXPECT_EQ(Get("FolderPath"), photos);
        EXPECT_EQ(Open("ShowFullScreen", "/no/such/place"), "");
        EXPECT_EQ(Get("FolderPath"), photos);

        EXPECT_EQ(SetFolderPath(temp.Native("photos/inner")), "");
        EXPECT_EQ(Get("FolderPath"), temp.Native("photos/inner"));
        EXPECT_EQ(SetFolderPath(photos), "");
        EXPECT_EQ(Get("ItemCount"), "3");
        EXPECT_EQ(Drive("Select", "GREEN.bmp"), "");
        // The image load is asked for after the call; its end is what WaitForIdle waits for.
        EXPECT_TRUE(QV::Test::WaitFor([&] { return Get("ImageFileName") == photos + "/green.bmp"; }));
        EXPECT_EQ(Drive("WaitForIdle"), "");

        EXPECT_EQ(Drive("TextSearch", "re"), "");
        EXPECT_EQ(Get("ItemCount"), "3");  // red, green and inner/reed
        EXPECT_EQ(Drive("TextSearch", "ee"), "");
        EXPECT_EQ(Get("ItemCount"), "2");  // green and inner/reed

        EXPECT_EQ(Drive("ExecCommand", "exit"), "");
        EXPECT_EQ(Get("ItemCount"), "2");
        EXPECT_TRUE(owned);
        // The answer comes first; then the window closes and the program ends.
        EXPECT_EQ(Drive("ExecCommand", "Exit"), "");
        EXPECT_TRUE(RunUntil([&] { return !owned; }));

        // Started for a client that never calls, the program ends by itself.
        const auto start = std::chrono::steady_clock::now();
        ProgramRun windowless;
        StartProgram({"-Embedding"}, windowless);
        ASSERT_TRUE(RunUntil([&] { return windowless.ended; }));
        EXPECT_EQ(windowless.status, 0);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        g_bus_unwatch_name(watch);
        g_object_unref(client);
    }

    ASSERT_EQ(RunProgram({"-UnregServer"}), 0);
    for (const fs::path& path : {service, entry, package})
        EXPECT_FALSE(fs::exists(path)) << path;
}

} // namespace
