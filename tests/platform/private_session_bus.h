// A private session bus for one test, and a stand-in service on it: tests of
// what the program asks of desktop services over D-Bus (the mail portal, the
// file manager) run against these instead of the user's desktop.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <future>
#include <string>
#include <thread>

namespace QV::Test {

// Runs the default main context until `done` holds, or a minute has passed
// (a fault of the code under test, not a wait for it). Returns `done()`.
// What makes `done` true must come as an event of that context.
inline bool RunUntil(const std::function<bool()>& done)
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

// A private session bus for one test, made the process's session bus. With a
// service folder, the bus starts the services its .service files name. GLib
// takes DISPLAY out of the process's environment as the bus starts (the bus
// and what it starts keep it); it is put back when the bus goes, so that the
// test programs' later tests, and the buses they start, have it again.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const std::string& serviceFolder = {})
        : m_display(g_strdup(g_getenv("DISPLAY"))), m_bus(g_test_dbus_new(G_TEST_DBUS_NONE))
    {
        if (!serviceFolder.empty())
            g_test_dbus_add_service_dir(m_bus, serviceFolder.c_str());
        g_test_dbus_up(m_bus);
    }
    ~PrivateSessionBus()
    {
        g_test_dbus_stop(m_bus);
        g_object_unref(m_bus);
        if (m_display != nullptr)
            g_setenv("DISPLAY", m_display, TRUE);
        g_free(m_display);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    std::string Address() const { return g_test_dbus_get_bus_address(m_bus); }

private:
    gchar* m_display;
    GTestDBus* m_bus;
};

// One object of one interface (given as introspection XML) under a well-known
// name, served on its own thread and connection. Each call goes to `onCall`
// on that thread, which answers the invocation; properties read as `property`.
class FakeBusService {
public:
    using CallHandler = std::function<void(GDBusConnection* bus, const gchar* sender, const gchar* method,
                                           GVariant* parameters, GDBusMethodInvocation* invocation)>;

    FakeBusService(const std::string& address, std::string name, std::string path, std::string xml, CallHandler onCall,
                   GVariant* (*property)() = nullptr)
        : m_name(std::move(name)), m_path(std::move(path)), m_xml(std::move(xml)), m_onCall(std::move(onCall)),
          m_property(property)
    {
        std::promise<void> ready;
        m_thread = std::thread([this, address, &ready] { Run(address, ready); });
        ready.get_future().wait();
    }
    ~FakeBusService()
    {
        g_main_context_invoke(
            m_context,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        m_thread.join();
    }
    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

private:
    void Run(const std::string& address, std::promise<void>& ready)
    {
        m_context = g_main_context_new();
        g_main_context_push_thread_default(m_context);
        m_loop = g_main_loop_new(m_context, FALSE);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(m_xml.c_str(), nullptr);
        static const GDBusInterfaceVTable vtable{OnMethodCall, OnGetProperty, nullptr, {}};
        g_dbus_connection_register_object(bus, m_path.c_str(), node->interfaces[0], &vtable, this, nullptr, nullptr);
        GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", m_name.c_str(), 4u), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        g_variant_unref(owned);
        ready.set_value();
        g_main_loop_run(m_loop);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        g_dbus_node_info_unref(node);
        g_main_loop_unref(m_loop);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }

    static GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                                   gpointer data)
    {
        auto* service = static_cast<FakeBusService*>(data);
        return service->m_property != nullptr ? service->m_property() : nullptr;
    }

    static void OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        static_cast<FakeBusService*>(data)->m_onCall(bus, sender, method, parameters, invocation);
    }

    const std::string m_name;
    const std::string m_path;
    const std::string m_xml;
    CallHandler m_onCall;
    GVariant* (*m_property)();
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;
};

} // namespace QV::Test
