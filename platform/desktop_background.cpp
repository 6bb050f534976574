#include "platform/desktop_background.h"

#include <gio/gio.h>

#include <cstring>

#include "platform/glib_holders.h"

namespace QV::Platform {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";
constexpr const char* kColorKey = "primary-color";

int HexDigit(char c) { return g_ascii_xdigit_value(c); }

} // namespace

std::optional<COLORREF> ParseHexColor(const char* text)
{
    if (text == nullptr || text[0] != '#')
        return std::nullopt;
    const std::size_t length = std::strlen(text + 1);
    if (length != 6 && length != 3)
        return std::nullopt;
    BYTE channels[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = HexDigit(text[1 + (length == 6 ? 2 * i : i)]);
        const int low = HexDigit(text[1 + (length == 6 ? 2 * i + 1 : i)]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[i] = static_cast<BYTE>(high << 4 | low);
    }
    return RGB(channels[0], channels[1], channels[2]);
}

std::optional<COLORREF> DesktopBackgroundColor()
{
    // Looked up first: GSettings aborts the process for a schema it does not have.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr)
        return std::nullopt;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (schema == nullptr)
        return std::nullopt;
    const bool hasKey = g_settings_schema_has_key(schema, kColorKey);
    g_settings_schema_unref(schema);
    if (!hasKey)
        return std::nullopt;
    GObjectPtr<GSettings> settings(g_settings_new(kSchema));
    GCharPtr value(g_settings_get_string(settings.get(), kColorKey));
    return ParseHexColor(value.get());
}

} // namespace QV::Platform
