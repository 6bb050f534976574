#include "platform/file_manager.h"

#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {

HRESULT ShowItemProperties(const std::vector<std::wstring>& names)
{
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    bool any = false;
    for (const std::wstring& name : names) {
        GObjectPtr<GFile> file = FileFromText(WideToFileName(name));
        if (!file)
            continue;
        GCharPtr uri(g_file_get_uri(file.get()));
        g_variant_builder_add(&uris, "s", uri.get());
        any = true;
    }
    if (!any) {
        g_variant_builder_clear(&uris);
        return E_INVALIDARG;
    }
    GErrorHolder error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.Out()));
    if (!bus) {
        g_variant_builder_clear(&uris);
        return E_FAIL;
    }
    // The file manager is started by the bus when it does not run yet; its
    // answer is not waited for, so a slow start does not hold the window.
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItemProperties",
                           g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
    // GIO keeps the session bus only while someone holds it: the call is
    // written out before this reference goes, or it could go unsent.
    if (!g_dbus_connection_flush_sync(bus.get(), nullptr, error.Out()))
        return E_FAIL;
    return S_OK;
}

} // namespace QV::Platform
