// The "Quorvandale" submenu of Nautilus's context menu: CFileMenu for image
// files and CFolderMenu for folders, over one base that keeps the selected
// paths, builds the entries and hands them to Nautilus as menu items.
// Used by the extension's menu provider, which picks the class for the
// selection as the file manager would pick a handler.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shellmenu/menu_entry.h"
#include "shellmenu/nautilus.h"

namespace Corvexmenu {

class CShellExtensionMenuImpl {
public:
    virtual ~CShellExtensionMenuImpl() = default;

    // The item's path on the local file system; empty when it has none (an
    // item of a remote or virtual folder), which no entry can act on.
    static std::string LocalPath(NautilusFileInfo* item);

    // Takes the local paths of the selected items (NautilusFileInfo), in the
    // order Nautilus gives them; items without one are left out. False when no
    // item has one.
    bool Initialize(GList* items);

    // Rebuilds the entries for the first path and returns them as one item
    // "Quorvandale" with a submenu, ready for Nautilus (a list that the caller
    // owns), or null when there are none. Each menu item owns its entry, which
    // runs when the item is activated.
    GList* QueryContextMenu();

protected:
    // Fills m_entries for m_paths.front(), which Initialize made sure exists.
    virtual void BuildEntries() = 0;

    std::vector<std::string> m_paths;
    std::vector<std::unique_ptr<CMenuEntry>> m_entries;
};

// Entries for the first selected file when its extension is an image's.
class CFileMenu : public CShellExtensionMenuImpl {
protected:
    void BuildEntries() override;
};

// Entries for the first selected folder, whatever its name.
class CFolderMenu : public CShellExtensionMenuImpl {
protected:
    void BuildEntries() override;
};

} // namespace Corvexmenu
