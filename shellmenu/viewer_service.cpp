#include "shellmenu/viewer_service.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace Corvexmenu {
namespace {

struct PendingCall {
    ViewerMethod method;
    std::string argument;
    CallDone done;
};

// The errors the viewer itself answers with; the bus's own (no such
// service, a failed start) are remote errors as well, under other names.
constexpr const char kViewerErrorPrefix[] = "org.quorvandale.Error.";

void Finish(std::unique_ptr<PendingCall> call, GError* error)
{
    if (error == nullptr) {
        call->done(CallOutcome::Delivered, "");
        return;
    }
    g_autofree char* remote = g_dbus_error_get_remote_error(error);
    if (remote != nullptr && g_str_has_prefix(remote, kViewerErrorPrefix)) {
        // The viewer's reason without the "GDBus.Error:name: " GDBus puts before it.
        g_dbus_error_strip_remote_error(error);
        call->done(CallOutcome::Refused, error->message);
        return;
    }
    call->done(CallOutcome::Unreachable, error->message);
}

void OnReply(GObject* bus, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    g_autoptr(GError) error = nullptr;
    // What the method returns is of no interest, only whether it failed: it
    // acts on the viewer's window.
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    Finish(std::move(call), error);
}

void OnBus(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, &error);
    if (bus == nullptr) {
        Finish(std::move(call), error);
        return;
    }
    // No NO_AUTO_START flag: the bus starts the viewer when it is not running,
    // and the default time-out leaves it the bus's own time to start.
    GVariant* parameters = g_variant_new("(s)", call->argument.c_str());
    const char* method = MethodName(call->method);
    g_dbus_connection_call(bus, kServiceName, kServiceObject, kServiceInterface, method, parameters, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnReply, call.release());
}

} // namespace

const char* MethodName(ViewerMethod method)
{
    switch (method) {
    case ViewerMethod::OpenFolder:
        return "OpenFolder";
    case ViewerMethod::ShowFullScreen:
        return "ShowFullScreen";
    case ViewerMethod::SlideShow:
        return "SlideShow";
    }
    return "";
}

std::string ServiceArgument(const std::string& path)
{
    if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr))
        return path;
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    return uri != nullptr ? uri : "";
}

void CallViewer(ViewerMethod method, const std::string& path, CallDone done)
{
    auto call = std::make_unique<PendingCall>(PendingCall{method, ServiceArgument(path), std::move(done)});
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, OnBus, call.release());
}

} // namespace Corvexmenu
