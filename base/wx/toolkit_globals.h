// The process-wide objects that need a running toolkit: the clipboard format of
// the drop effect, the shared cursors and icons, the three shared brushes, the
// type-icon lists and the commands' pictures. They are null until
// ToolkitGlobalsScope (held by the application object of the toolkit) makes
// them after the toolkit has started, and null again once it ends, before the
// toolkit stops.
#pragma once

#include <memory>

#include <wx/brush.h>
#include <wx/cursor.h>
#include <wx/dataobj.h>
#include <wx/icon.h>
#include <wx/imaglist.h>

// Made in the order of the members.
struct ToolkitGlobals {
    wxDataFormat preferredDropEffectFormat;
    wxCursor handCursor;          // hover frames
    wxCursor arrowCursor;         // frames and image windows
    wxCursor moveSelectionCursor; // over the selection, and moving it
    wxCursor sizeWECursor;        // sliders
    wxCursor dragImageCursor;     // over an image that can be dragged
    wxCursor moveImageCursor;     // while the image is dragged
    wxCursor selectCursor;        // the select tool
    wxCursor moveItemsCursor;     // items dragged within their own folder
    wxIcon programIcon;
    wxIcon folderIcon;            // folders without an icon of their own
    wxIcon itemIcon;              // other items without an icon of their own
    // Made and remade by the renderer's colour refresh.
    wxBrush backgroundBrush;
    wxBrush highlightBrush;
    wxBrush highlightFrameBrush;
    // Small (16 x 16) and large (32 x 32) type icons, the same index in both.
    std::unique_ptr<wxImageList> smallSystemImages;
    std::unique_ptr<wxImageList> largeSystemImages;
    // The commands' pictures, made on first use (command_image_list.h).
    std::unique_ptr<wxImageList> commandImages;
};

extern ToolkitGlobals g_ToolkitGlobals;
extern wxDataFormat& g_PreferredDropEffectFormat;

// Makes the toolkit globals for its lifetime: one, after the toolkit starts.
class ToolkitGlobalsScope {
public:
    ToolkitGlobalsScope();
    ~ToolkitGlobalsScope();
    ToolkitGlobalsScope(const ToolkitGlobalsScope&) = delete;
    ToolkitGlobalsScope& operator=(const ToolkitGlobalsScope&) = delete;
};
