/*
 * Reads the desktop's background colour and writes its wallpaper through GSettings. The schema and
 * the keys a call needs are checked before they are used. Setting the wallpaper finds its schema
 * with FindSchema and its store with OpenSettings; both follow the store chosen by
 * SetDesktopSettingsStore, which therefore has to be called first. The colour is kept as text and
 * goes through ParseHexColor.
 */
#include "platform/desktop_background.h"

// The key-file store that tests point the settings at.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstring>

#include "platform/glib_holders.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";
constexpr const char* kColorKey = "primary-color";
constexpr const char* kPictureKey = "picture-uri";
constexpr const char* kDarkPictureKey = "picture-uri-dark";
constexpr const char* kOptionsKey = "picture-options";

// Shared by the whole process and not locked: it is set and read on the toolkit thread.
DesktopSettingsStore g_store;

// Schemas and schema sources are reference-counted but are no GObjects, so GObjectPtr cannot hold
// them and they need their own deleters.
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
using SchemaPtr = std::unique_ptr<GSettingsSchema, SchemaUnref>;

struct SchemaSourceUnref {
    void operator()(GSettingsSchemaSource* source) const { g_settings_schema_source_unref(source); }
};
using SchemaSourcePtr = std::unique_ptr<GSettingsSchemaSource, SchemaSourceUnref>;

// The background schema, looked up first: GSettings ends the process for a
// schema it does not have. Null when there is none.
SchemaPtr FindSchema()
{
    SchemaSourcePtr source;
    if (!g_store.schemaFolder.empty()) {
        GErrorHolder error;
        // The null parent keeps the folder on its own: a schema missing there is not looked for
        // among the system's. A folder without compiled schemas gives a null source.
        source.reset(g_settings_schema_source_new_from_directory(g_store.schemaFolder.c_str(), nullptr, FALSE,
                                                                 error.Out()));
    } else if (GSettingsSchemaSource* found = g_settings_schema_source_get_default(); found != nullptr) {
        // The default source is only borrowed, so a reference is taken for SchemaSourcePtr to give
        // back.
        source.reset(g_settings_schema_source_ref(found));
    }
    if (!source)
        return nullptr;
    // TRUE searches the parent sources too, since the system's schemas may be spread over several
    // data folders.
    return SchemaPtr(g_settings_schema_source_lookup(source.get(), kSchema, TRUE));
}

// The settings of the schema in the chosen store.
GObjectPtr<GSettings> OpenSettings(GSettingsSchema* schema)
{
    // Stays null without a key file, which makes GSettings use its default backend. The settings
    // hold their own reference, so this one may go at the return.
    GObjectPtr<GSettingsBackend> backend;
    if (!g_store.keyFile.empty())
        backend.reset(g_keyfile_settings_backend_new(g_store.keyFile.c_str(), "/", nullptr));
    return GObjectPtr<GSettings>(g_settings_new_full(schema, backend.get(), nullptr));
}

const char* StyleNick(int style)
{
    switch (style) {
    case WallpaperStyle::Tiled:
        return "wallpaper";
    case WallpaperStyle::Stretched:
        return "stretched";
    default:
        return "centered";
    }
}

// The digit's value from 0 to 15, or -1 for any other character.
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
        // With six digits a channel has two of its own, with three its one digit is doubled. For i
        // = 1, "#1020ff" reads '2' and '0', giving 0x20 (32), while "#1af" reads 'a' twice, giving
        // 0xaa (170).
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
    // The key is checked as well, because reading a key that the schema lacks also ends the
    // process.
    const bool hasKey = g_settings_schema_has_key(schema, kColorKey);
    g_settings_schema_unref(schema);
    if (!hasKey)
        return std::nullopt;
    GObjectPtr<GSettings> settings(g_settings_new(kSchema));
    GCharPtr value(g_settings_get_string(settings.get(), kColorKey));
    return ParseHexColor(value.get());
}

WallpaperResult SetDesktopWallpaper(const std::wstring& path, int style)
{
    const SchemaPtr schema = FindSchema();
    if (!schema || !g_settings_schema_has_key(schema.get(), kPictureKey) ||
        !g_settings_schema_has_key(schema.get(), kOptionsKey))
        return WallpaperResult::NoSettings;
    GErrorHolder error;
    // Only an absolute path has a file URI; a relative one gives null and ends in Failed before
    // any setting is touched.
    const GCharPtr uri(g_filename_to_uri(WideToFileName(path).c_str(), nullptr, error.Out()));
    if (!uri)
        return WallpaperResult::Failed;
    const GObjectPtr<GSettings> settings = OpenSettings(schema.get());
    // One change for the desktop: the picture and its placement together.
    g_settings_delay(settings.get());
    // After the delay these values are only held in the settings object. The first one refused
    // stops the rest.
    bool written = g_settings_set_string(settings.get(), kPictureKey, uri.get()) &&
                   g_settings_set_string(settings.get(), kOptionsKey, StyleNick(style));
    // Older desktops have no dark style.
    if (written && g_settings_schema_has_key(schema.get(), kDarkPictureKey))
        written = g_settings_set_string(settings.get(), kDarkPictureKey, uri.get());
    if (!written) {
        // Drops what was already held, so a new picture never reaches the store without its
        // placement.
        g_settings_revert(settings.get());
        return WallpaperResult::Failed;
    }
    g_settings_apply(settings.get());
    // Waits until the writes have reached the store; without it a process that ends soon
    // afterwards could lose them.
    g_settings_sync();
    return WallpaperResult::Set;
}

// Affects later calls only, since settings are opened anew each time.
void SetDesktopSettingsStore(const DesktopSettingsStore& store) { g_store = store; }

} // namespace QV::Platform
