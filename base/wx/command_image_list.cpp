#include "base/wx/command_image_list.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/imaglist.h>

#include "base/wx/toolkit_globals.h"

namespace QV {
namespace {

constexpr int kImageSize = 16;

// The theme's names for each picture, tried in order: the standard icon name,
// then the symbolic form that newer themes keep alone. The commands named are
// those that show the picture.
using Names = std::initializer_list<const char*>;
const std::array<Names, kCommandImageCount>& ThemeNames()
{
    static const std::array<Names, kCommandImageCount> names = {{
        /* 0 address bar */ {"go-jump", "go-jump-symbolic"},
        /* 1 actual size */ {"zoom-original", "zoom-original-symbolic"},
        /* 2 arrange by name */ {"view-sort-ascending", "view-sort-ascending-symbolic"},
        /* 3 by size */ {"view-sort-descending", "view-sort-descending-symbolic"},
        /* 4 by type */ {"text-x-generic", "text-x-generic-symbolic"},
        /* 5 by date */ {"x-office-calendar", "x-office-calendar-symbolic"},
        /* 6 previous folder */ {"go-previous", "go-previous-symbolic"},
        /* 7 copy */ {"edit-copy", "edit-copy-symbolic"},
        /* 8 copy to */ {"edit-copy", "edit-copy-symbolic"},
        /* 9 copy to another location */ {"edit-copy", "edit-copy-symbolic"},
        /* 10 cut */ {"edit-cut", "edit-cut-symbolic"},
        /* 11 delete */ {"user-trash", "user-trash-symbolic"},
        /* 12 description */ {"accessories-text-editor", "accessories-text-editor-symbolic"},
        /* 13 tags */ {"bookmark-new", "bookmark-new-symbolic"},
        /* 14 edit description */ {"document-edit", "document-edit-symbolic"},
        /* 15 next print page */ {"go-next", "go-next-symbolic"},
        /* 16 */ {},
        /* 17 e-mail */ {"mail-send", "mail-send-symbolic"},
        /* 18 */ {},
        /* 19 */ {},
        /* 20 scale to fit */ {"zoom-fit-best", "zoom-fit-best-symbolic"},
        /* 21 folders */ {"folder", "folder-symbolic"},
        /* 22 full screen */ {"view-fullscreen", "view-fullscreen-symbolic"},
        /* 23 go to */ {"go-jump", "go-jump-symbolic"},
        /* 24 go to a new location */ {"document-open", "document-open-symbolic"},
        /* 25 help */ {"help-contents", "help-contents-symbolic"},
        /* 26 previous image */ {"go-previous", "go-previous-symbolic"},
        /* 27 next image */ {"go-next", "go-next-symbolic"},
        /* 28 move to */ {"document-send", "document-send-symbolic"},
        /* 29 move to another location */ {"document-send", "document-send-symbolic"},
        /* 30 new folder */ {"folder-new", "folder-new-symbolic"},
        /* 31 next folder */ {"go-next", "go-next-symbolic"},
        /* 32 normal mode */ {"system-file-manager", "system-file-manager-symbolic"},
        /* 33 apply */ {"emblem-default", "emblem-ok-symbolic"},
        /* 34 options */ {"preferences-system", "preferences-system-symbolic"},
        /* 35 page setup */ {"document-page-setup", "document-page-setup-symbolic"},
        /* 36 */ {},
        /* 37 parent folder */ {"go-up", "go-up-symbolic"},
        /* 38 paste */ {"edit-paste", "edit-paste-symbolic"},
        /* 39 properties */ {"document-properties", "document-properties-symbolic"},
        /* 40 refresh */ {"view-refresh", "view-refresh-symbolic"},
        /* 41 */ {},
        /* 42 rename */ {"insert-text", "insert-text-symbolic"},
        /* 43 save */ {"document-save", "document-save-symbolic"},
        /* 44 search menu */ {"edit-find", "edit-find-symbolic"},
        /* 45 clear the search */ {"edit-clear", "edit-clear-symbolic"},
        /* 46 search this folder */ {"edit-find", "edit-find-symbolic"},
        /* 47 */ {},
        /* 48 */ {},
        /* 49 search the pictures folder */ {"folder-pictures", "folder-pictures-symbolic"},
        /* 50 advanced search */ {"edit-find-replace", "edit-find-replace-symbolic"},
        /* 51 image full screen */ {"view-fullscreen", "view-fullscreen-symbolic"},
        /* 52 current image */ {"image-x-generic", "image-x-generic-symbolic"},
        /* 53 slide show */ {"media-playback-start", "media-playback-start-symbolic"},
        /* 54 end the slide show */ {"media-playback-stop", "media-playback-stop-symbolic"},
        /* 55 */ {},
        /* 56 thumbnail layouts */ {"view-grid", "view-grid-symbolic"},
        /* 57 thumbnails */ {"view-grid", "view-grid-symbolic"},
        /* 58 details */ {"view-list", "view-list-symbolic"},
        /* 59 matrix */ {"view-app-grid", "view-app-grid-symbolic"},
        /* 60 undo */ {"edit-undo", "edit-undo-symbolic"},
        /* 61 previous print page */ {"go-previous", "go-previous-symbolic"},
        /* 62 web mode */ {"web-browser", "web-browser-symbolic"},
        /* 63 web options */ {"preferences-system", "preferences-system-symbolic"},
        /* 64 previous web page */ {"go-previous", "go-previous-symbolic"},
        /* 65 make the gallery */ {"text-html", "text-html-symbolic"},
        /* 66 next web page */ {"go-next", "go-next-symbolic"},
        /* 67 stop the web page */ {"process-stop", "process-stop-symbolic"},
        /* 68 image properties */ {"document-properties", "document-properties-symbolic"},
        /* 69 */ {},
        /* 70 */ {},
        /* 71 save as */ {"document-save-as", "document-save-as-symbolic"},
        /* 72 pause thumbnailing */ {"media-playback-pause", "media-playback-pause-symbolic"},
        /* 73 */ {},
        /* 74 image formats */ {"image-x-generic", "image-x-generic-symbolic"},
        /* 75 save the contact sheet */ {"document-save", "document-save-symbolic"},
        /* 76 lossless JPEG */ {"object-rotate-right", "object-rotate-right-symbolic"},
        /* 77 convert images */ {"document-save-as", "document-save-as-symbolic"},
        /* 78 */ {},
        /* 79 tag images */ {"bookmark-new", "bookmark-new-symbolic"},
        /* 80 */ {},
        /* 81 */ {},
        /* 82 */ {},
        /* 83 rotate left */ {"object-rotate-left", "object-rotate-left-symbolic"},
        /* 84 rotate right */ {"object-rotate-right", "object-rotate-right-symbolic"},
        /* 85 rotate */ {"object-rotate-right", "object-rotate-right-symbolic"},
        /* 86 rotate images left */ {"object-rotate-left", "object-rotate-left-symbolic"},
        /* 87 rotate images right */ {"object-rotate-right", "object-rotate-right-symbolic"},
        /* 88 crop */ {"image-crop", "image-crop-symbolic", "edit-select-all"},
        /* 89 */ {},
        /* 90 red-eye reduction */ {"applications-graphics", "applications-graphics-symbolic"},
        /* 91 colour adjustment */ {"preferences-color", "preferences-color-symbolic"},
        /* 92 */ {},
        /* 93 zip */ {"package-x-generic", "package-x-generic-symbolic"},
        /* 94 wallpaper */ {"preferences-desktop-wallpaper", "preferences-desktop-wallpaper-symbolic"},
        /* 95 unload the image */ {"window-close", "window-close-symbolic"},
        /* 96 about */ {"help-about", "help-about-symbolic"},
        /* 97 start capturing */ {"applets-screenshooter", "applets-screenshooter-symbolic"},
        /* 98 stop capturing */ {"process-stop", "process-stop-symbolic"},
        /* 99 print */ {"document-print", "document-print-symbolic"},
        /* 100 print options */ {"preferences-system", "preferences-system-symbolic"},
        /* 101 print mode */ {"document-print-preview", "document-print-preview-symbolic"},
        /* 102 copy the image */ {"edit-copy", "edit-copy-symbolic"},
        /* 103 */ {},
        /* 104 home page */ {"go-home", "go-home-symbolic"},
        /* 105 open */ {"document-open", "document-open-symbolic"},
        /* 106 delete permanently */ {"edit-delete", "edit-delete-symbolic"},
        /* 107 */ {},
        /* 108 */ {},
        /* 109 open the containing folder */ {"folder-open", "folder-open-symbolic"},
        /* 110 picture of interest */ {"emblem-photos", "emblem-photos-symbolic"},
        /* 111 upload the selection */ {"network-transmit", "network-transmit-symbolic"},
        /* 112 open in the photo service */ {"web-browser", "web-browser-symbolic"},
        /* 113 upload */ {"network-transmit", "network-transmit-symbolic"},
        /* 114 change the user */ {"system-users", "system-users-symbolic"},
        /* 115 */ {},
    }};
    return names;
}

wxBitmap Transparent()
{
    wxImage empty(kImageSize, kImageSize);
    empty.InitAlpha();
    std::fill_n(empty.GetAlpha(), kImageSize * kImageSize, 0);
    return wxBitmap(empty);
}

wxBitmap CommandImage(const Names& names)
{
    const wxSize size(kImageSize, kImageSize);
    for (const char* name : names) {
        wxBitmap bitmap = wxArtProvider::GetBitmap(name, wxART_MENU, size);
        if (!bitmap.IsOk())
            continue;
        if (bitmap.GetSize() != size)
            bitmap = wxBitmap(bitmap.ConvertToImage().Scale(kImageSize, kImageSize, wxIMAGE_QUALITY_HIGH));
        return bitmap;
    }
    return Transparent();
}

} // namespace

// Every picture carries alpha, as the 32-bit strip of a current desktop does;
// there is no older masked form to fall back on.
wxImageList* GetCommandImageList()
{
    std::unique_ptr<wxImageList>& list = g_ToolkitGlobals.commandImages;
    // The type-icon lists stand while the toolkit globals do.
    if (list == nullptr && g_ToolkitGlobals.smallSystemImages != nullptr) {
        list = std::make_unique<wxImageList>(kImageSize, kImageSize, false, kCommandImageCount);
        for (const Names& names : ThemeNames())
            list->Add(CommandImage(names));
    }
    return list.get();
}

} // namespace QV
