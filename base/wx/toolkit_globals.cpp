#include "base/wx/toolkit_globals.h"

#include <wx/artprov.h>

namespace {

constexpr int kIconSize = 32;

wxIcon ThemeIcon(const wxArtID& id)
{
    return wxArtProvider::GetIcon(id, wxART_OTHER, wxSize(kIconSize, kIconSize));
}

} // namespace

// Default-made wx objects are null handles that need no toolkit.
ToolkitGlobals g_ToolkitGlobals;
constinit wxDataFormat& g_PreferredDropEffectFormat = g_ToolkitGlobals.preferredDropEffectFormat;

// The desktop's own cursors and theme icons stand in for the program's
// resource cursors and icons; each is the one a GTK user knows for the job.
ToolkitGlobalsScope::ToolkitGlobalsScope()
{
    ToolkitGlobals& g = g_ToolkitGlobals;
    g.preferredDropEffectFormat = wxDataFormat(wxString("Preferred DropEffect"));
    g.handCursor = wxCursor(wxCURSOR_HAND);
    g.arrowCursor = wxCursor(wxCURSOR_ARROW);
    g.moveSelectionCursor = wxCursor(wxCURSOR_SIZING);
    g.sizeWECursor = wxCursor(wxCURSOR_SIZEWE);
    g.dragImageCursor = wxCursor(wxCURSOR_OPEN_HAND);
    g.moveImageCursor = wxCursor(wxCURSOR_CLOSED_HAND);
    g.selectCursor = wxCursor(wxCURSOR_CROSS);
    g.moveItemsCursor = wxCursor(wxCURSOR_SIZING);
    g.programIcon = ThemeIcon("image-x-generic");
    g.folderIcon = ThemeIcon(wxART_FOLDER);
    g.itemIcon = ThemeIcon(wxART_NORMAL_FILE);
    g.smallSystemImages = std::make_unique<wxImageList>(16, 16, true, 0);
    g.largeSystemImages = std::make_unique<wxImageList>(32, 32, true, 0);
}

ToolkitGlobalsScope::~ToolkitGlobalsScope()
{
    // Reset to null handles, so that nothing of the toolkit outlives it.
    g_ToolkitGlobals = ToolkitGlobals();
}
