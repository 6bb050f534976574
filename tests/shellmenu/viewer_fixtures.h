// What the context-menu tests stand on: a stand-in for the viewer's D-Bus
// service that records each call, a wait on the main loop for what the
// asynchronous calls bring, and a run of the helper program.
#pragma once

#include <gio/gio.h>
#include <glib.h>
#include <sys/wait.h>

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/private_session_bus.h"

namespace Corvexmenu::Test {

struct ViewerCall {
    std::string method;
    std::string argument;
    bool operator==(const ViewerCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ViewerCall& call)
{
    return out << call.method << "(\"" << call.argument << "\")";
}

// The viewer's interface, as the viewer serves it.
inline constexpr const char* kViewerInterfaceXml =
    "<node><interface name='org.quorvandale.Quorvandale'>"
    "<method name='OpenFolder'><arg type='s' name='strFolderName' direction='in'/></method>"
    "<method name='ShowFullScreen'><arg type='s' name='strFolderName' direction='in'/></method>"
    "<method name='SlideShow'><arg type='s' name='strFolderName' direction='in'/></method>"
    "</interface></node>";

// The viewer's service on the given bus, answering every call at once: with
// success, or with the viewer's error and `refusal` as its text when one is given.
class FakeViewer {
public:
    explicit FakeViewer(const std::string& address, std::string refusal = {})
        : m_refusal(std::move(refusal)),
          m_service(address, "org.quorvandale.Quorvandale", "/org/quorvandale/Quorvandale", kViewerInterfaceXml,
                    [this](GDBusConnection*, const gchar*, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation) {
                        const gchar* argument = nullptr;
                        g_variant_get(parameters, "(&s)", &argument);
                        {
                            std::lock_guard<std::mutex> guard(m_lock);
                            m_calls.push_back({method, argument});
                        }
                        if (m_refusal.empty())
                            g_dbus_method_invocation_return_value(invocation, nullptr);
                        else
                            g_dbus_method_invocation_return_dbus_error(invocation, "org.quorvandale.Error.Failed",
                                                                       m_refusal.c_str());
                    })
    {
    }

    std::vector<ViewerCall> Calls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

private:
    mutable std::mutex m_lock;
    std::vector<ViewerCall> m_calls;
    const std::string m_refusal;
    // Last: it starts serving once the rest is made, and stops first.
    QV::Test::FakeBusService m_service;
};

using QV::Test::RunUntil;

struct ProgramRun {
    int exitStatus = -1;
    std::string output;  // what it wrote on standard output
    std::string errors;  // and on standard error
};

// Runs a program (found on PATH) to its end with extra environment variables
// ("NAME=value") in the given folder (empty: this process's).
inline ProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                             const std::string& folder = {})
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    gchar** env = g_get_environ();
    for (const std::string& variable : environment) {
        const size_t equals = variable.find('=');
        env = g_environ_setenv(env, variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, TRUE);
    }
    ProgramRun run;
    gchar* output = nullptr;
    gchar* errors = nullptr;
    gint status = 0;
    GError* error = nullptr;
    if (g_spawn_sync(folder.empty() ? nullptr : folder.c_str(), args.data(), env, G_SPAWN_SEARCH_PATH, nullptr,
                     nullptr, &output, &errors, &status, &error)) {
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.output = output;
        run.errors = errors;
    } else {
        run.errors = error->message;
        g_error_free(error);
    }
    g_free(output);
    g_free(errors);
    g_strfreev(env);
    return run;
}

} // namespace Corvexmenu::Test
