// The desktop's background as the desktop's settings keep it (GNOME's
// org.gnome.desktop.background): its colour ("primary-color"), for pictures
// of the desktop such as the wallpaper dialog's preview, and the wallpaper
// ("picture-uri", "picture-uri-dark", "picture-options"). Toolkit thread.
#pragma once

#include <optional>
#include <string>

#include "platform/win_types.h"

namespace QV::Platform {

// Nothing when the desktop keeps no such setting or its value is not a
// "#rrggbb" colour.
std::optional<COLORREF> DesktopBackgroundColor();

// A "#rrggbb" or "#rgb" colour text; nothing for anything else.
std::optional<COLORREF> ParseHexColor(const char* text);

// How the wallpaper is placed, by the desktop's wallpaper style numbers.
namespace WallpaperStyle {
constexpr int Centred = 0;
constexpr int Tiled = 1;
constexpr int Stretched = 2;
} // namespace WallpaperStyle

enum class WallpaperResult {
    Set,         // the settings were written and handed to the store
    NoSettings,  // the desktop keeps no background settings (no schema, or a key missing)
    Failed,      // the path has no file URI, or the store refused a value
};

// Makes the file at `path` (absolute) the wallpaper of the light and the dark
// style, placed by `style` ("centered" for an unknown number), applied as
// one change and written through to the store.
WallpaperResult SetDesktopWallpaper(const std::wstring& path, int style);

// Where the background settings are kept: by default the desktop's own store
// and the system's compiled schemas. Tests give a key file (the layout of
// GLib's key-file store) and a folder of compiled schemas instead; an empty
// field keeps the default.
struct DesktopSettingsStore {
    std::string keyFile;
    std::string schemaFolder;
};
void SetDesktopSettingsStore(const DesktopSettingsStore& store);

} // namespace QV::Platform
