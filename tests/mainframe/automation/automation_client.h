// A client of the program's automation service for the tests: calls of both
// interfaces and the test driver's properties, each waited for while the
// toolkit runs.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

#include "base/wx/wait_for.h"
#include "mainframe/automation/automation_server.h"

namespace QV::Test {

struct CallResult {
    bool done = false;
    std::string error;  // empty when the call succeeded
    GVariant* value = nullptr;
};

// A client of the service on its own connection to the private bus. With
// `autoStart` the bus starts the program for a call when it does not run.
class AutomationClient {
public:
    AutomationClient(const std::string& address, bool autoStart)
        : m_autoStart(autoStart), m_bus(g_dbus_connection_new_for_address_sync(
              address.c_str(),
              GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
              nullptr, nullptr, nullptr))
    {
    }
    ~AutomationClient() { g_object_unref(m_bus); }
    AutomationClient(const AutomationClient&) = delete;
    AutomationClient& operator=(const AutomationClient&) = delete;
    GDBusConnection* Connection() const { return m_bus; }

    // Calls the method and lets the toolkit run until the answer came;
    // the error's text, empty when the call succeeded. `value` takes the answer.
    std::string Call(const char* interface, const char* method, GVariant* parameters, GVariant** value = nullptr)
    {
        CallResult result;
        g_dbus_connection_call(
            m_bus, AutomationServer::kBusName, AutomationServer::kObjectPath, interface, method, parameters, nullptr,
            m_autoStart ? G_DBUS_CALL_FLAGS_NONE : G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, nullptr,
            [](GObject* bus, GAsyncResult* answer, gpointer data) {
                auto* out = static_cast<CallResult*>(data);
                GError* error = nullptr;
                out->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), answer, &error);
                if (error != nullptr) {
                    out->error = error->message;
                    g_error_free(error);
                }
                out->done = true;
            },
            &result);
        EXPECT_TRUE(WaitFor([&] { return result.done; }));
        if (value != nullptr)
            *value = result.value;
        else if (result.value != nullptr)
            g_variant_unref(result.value);
        return result.error;
    }
    std::string CallWithPath(const char* method, const std::string& path)
    {
        return Call(AutomationServer::kQuorvandaleInterface, method, g_variant_new("(s)", path.c_str()));
    }
    std::string Drive(const char* method, const char* text = nullptr)
    {
        return Call(AutomationServer::kTestDriverInterface, method,
                    text != nullptr ? g_variant_new("(s)", text) : nullptr);
    }
    // A property of the test driver as text (a string's text, a number in decimal).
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
    std::string Set(const char* property, const std::string& text)
    {
        return Call("org.freedesktop.DBus.Properties", "Set",
                    g_variant_new("(ssv)", AutomationServer::kTestDriverInterface, property,
                                  g_variant_new_string(text.c_str())));
    }

private:
    bool m_autoStart;
    GDBusConnection* m_bus;
};

} // namespace QV::Test
