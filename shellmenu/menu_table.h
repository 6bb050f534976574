// The entries of the "Quorvandale" submenu, one row each, as every menu of
// this deliverable shows them: Nautilus's (the extension), Dolphin's and
// Nemo's (files that run corvexmenu-open with the row's switch).
#pragma once

#include <array>
#include <string>

#include "shellmenu/viewer_service.h"

namespace Corvexmenu {

struct MenuRow {
    const char* caption;
    const char* verb;        // the entry's language-independent name
    const char* helpFormat;  // the tip, with "%s" for the path
    ViewerMethod dispid;
    const char* helperSwitch;
};

inline constexpr const char* kSubmenuCaption = "Quorvandale";

// For the first selected file, when it is an image by its extension.
inline constexpr std::array<MenuRow, 2> kFileMenuRows{{
    {"View Image", "View", "View %s with Quorvandale", ViewerMethod::OpenFolder, "--view"},
    {"View Image Fullscreen", "View Fullscreen", "View %s with Quorvandale", ViewerMethod::ShowFullScreen,
     "--fullscreen"},
}};

// For the first selected folder.
inline constexpr std::array<MenuRow, 2> kFolderMenuRows{{
    {"Browse Folder", "Browse", "Browse %s with Quorvandale", ViewerMethod::OpenFolder, "--browse"},
    {"SlideShow Folder", "SlideShow", "Browse %s with Quorvandale", ViewerMethod::SlideShow, "--slideshow"},
}};

// The extensions of image files, lower-case, compared after lower-casing.
inline constexpr std::array<const char*, 7> kImageExtensions{".jpg", ".jpeg", ".gif", ".png", ".bmp", ".tif", ".tiff"};

// A name for the verb that file managers take as an identifier: the verb
// without its blanks ("View Fullscreen" becomes "ViewFullscreen").
inline std::string VerbId(const char* verb)
{
    std::string id;
    for (const char* c = verb; *c != '\0'; ++c) {
        if (*c != ' ')
            id += *c;
    }
    return id;
}

} // namespace Corvexmenu
