// The viewer's service as the session bus starts it in tests: takes the
// viewer's name, writes the first call it gets ("Method\nargument") into the
// file its one argument names, answers the call and ends.
#include <gio/gio.h>

#include <cstdlib>
#include <string>

#include "tests/shellmenu/viewer_fixtures.h"

namespace {

struct Service {
    const char* record;
    GMainLoop* loop;
};

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer data)
{
    auto* service = static_cast<Service*>(data);
    const gchar* argument = nullptr;
    g_variant_get(parameters, "(&s)", &argument);
    // Written before the answer, so that a caller that has its answer finds it.
    const std::string call = std::string(method) + "\n" + argument;
    g_file_set_contents(service->record, call.data(), static_cast<gssize>(call.size()), nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    g_main_loop_quit(service->loop);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return EXIT_FAILURE;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_STARTER, nullptr, nullptr);
    if (bus == nullptr)
        return EXIT_FAILURE;
    Service service{argv[1], g_main_loop_new(nullptr, FALSE)};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(Corvexmenu::Test::kViewerInterfaceXml, nullptr);
    static const GDBusInterfaceVTable vtable{OnCall, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/quorvandale/Quorvandale", node->interfaces[0], &vtable, &service,
                                      nullptr, nullptr);
    g_bus_own_name_on_connection(bus, "org.quorvandale.Quorvandale", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                 nullptr, nullptr);
    g_main_loop_run(service.loop);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return EXIT_SUCCESS;
}
