#include "platform/file_manager.h"

#include "platform/gio_support.h"
#include "platform/glib_holders.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

constexpr char kFileManagerName[] = "org.freedesktop.FileManager1";

// Whether a program serves the name on the bus now, or the bus can start one.
bool IsServedOrActivatable(GDBusConnection* bus, const char* name)
{
    const auto ask = [bus](const char* method, GVariant* arguments, const char* answerType) {
        return GVariantPtr(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", method, arguments,
                                                       G_VARIANT_TYPE(answerType), G_DBUS_CALL_FLAGS_NONE, -1,
                                                       nullptr, nullptr));
    };
    const GVariantPtr owned = ask("NameHasOwner", g_variant_new("(s)", name), "(b)");
    gboolean hasOwner = FALSE;
    if (owned)
        g_variant_get(owned.get(), "(b)", &hasOwner);
    if (hasOwner)
        return true;
    const GVariantPtr activatable = ask("ListActivatableNames", nullptr, "(as)");
    if (!activatable)
        return false;
    GVariantPtr names(g_variant_get_child_value(activatable.get(), 0));
    gsize count = 0;
    // The strings stay the variant's; only the array is freed.
    const GMemoryPtr<const gchar*> list(g_variant_get_strv(names.get(), &count));
    for (gsize i = 0; i < count; ++i)
        if (g_strcmp0(list.get()[i], name) == 0)
            return true;
    return false;
}

} // namespace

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
    // Without a file manager the call would vanish unanswered: the caller says so.
    if (!IsServedOrActivatable(bus.get(), kFileManagerName)) {
        g_variant_builder_clear(&uris);
        return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
    }
    // The file manager is started by the bus when it does not run yet; its
    // answer is not waited for, so a slow start does not hold the window.
    g_dbus_connection_call(bus.get(), kFileManagerName, "/org/freedesktop/FileManager1",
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
