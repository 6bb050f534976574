// The browser's left-hand pane: a container window holding a tree of the
// desktop's places and folders from the desktop root down. A branch is read
// when it is first expanded (folders only; hidden ones with the "Hidden"
// setting), the open folder's node is selected whenever another folder opens
// (which opens nothing again), the selected branch is read again when the
// open folder is refreshed, selecting a node with the mouse or the keys opens
// its folder, files dropped onto a node are copied or moved into its folder,
// and a node's menu offers the program's own commands on that folder (paste,
// new folder, properties): the desktop has no shell menu to host.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/treectrl.h>
#include <wx/window.h>

#include "base/shell_item.h"
#include "base/wx/file_operation_host_wx.h"
#include "browser/wx/file_drop_target.h"
#include "browser/wx/folder_clipboard_wx.h"
#include "folder/folder_state.h"

class FolderTreeView : public wxWindow, public QV::IFileDropSink {
public:
    // The tree's control id.
    static constexpr int kTreeId = 106;
    // The node menu's commands.
    static constexpr int kPasteCommand = 57637;
    static constexpr int kNewFolderCommand = 40010;
    static constexpr int kPropertiesCommand = 40059;

    // Shows the menu and answers the menu id chosen (0 for none); the
    // toolkit's popup menu unless a test puts something else in.
    using MenuFunction = std::function<int(wxMenu& menu, const wxPoint& at)>;

    // Makes the tree with the desktop root expanded and follows the folder
    // document from now on.
    FolderTreeView(wxWindow* parent, FolderState& state);
    ~FolderTreeView() override;

    wxTreeCtrl* GetTree() { return m_tree; }
    // The absolute item of a node; null for none.
    const QV::CShellItem* GetItemShellItem(const wxTreeItemId& item) const;
    // The node of an absolute item, found by expanding its ancestors; invalid
    // when there is none.
    wxTreeItemId FindItem(const QV::CShellItem& item);

    // On the folder document's FolderChanged: the open folder's node becomes
    // the selection (expanding as needed); this opens nothing.
    void SelectOpenFolder();
    // On its FolderRefreshed: the selected node and its expanded branch are
    // read again.
    void RefreshSelectedBranch();
    // The node menu at a point of the tree's client coordinates: the node is
    // selected (opening nothing) and, unless it is the root or the point is
    // beside it, its menu is shown and the chosen command run.
    void ShowNodeMenu(const wxPoint& client);

    void SetMenuFunction(MenuFunction function) { m_menu = std::move(function); }
    void SetFileOperationHost(IFileOperationHost* host) { m_fileHost = host; }

    // Drops onto a node (IFileDropSink), points in the tree's client coordinates.
    DWORD OnFileDragEnter(DWORD keyState, POINT client, DWORD allowed) override;
    DWORD OnFileDragOver(DWORD keyState, POINT client, DWORD allowed) override;
    void OnFileDragLeave() override;
    DWORD OnFileDrop(const std::vector<std::wstring>& paths, DWORD keyState, POINT client, DWORD allowed) override;

private:
    wxTreeItemId InsertItem(QV::CShellItem item, const wxTreeItemId& parent);
    // The node's children as listed now (each child's absolute item).
    bool ListChildren(const QV::CShellItem& folder, std::vector<QV::CShellItem>& children) const;
    // What a listing of a node's children asks for (folders; hidden ones as set).
    static DWORD ListFlags();
    void FillBranch(const wxTreeItemId& node);
    void RefreshItem(const wxTreeItemId& node);
    void SortChildren(const wxTreeItemId& node);
    std::wstring PathOf(const wxTreeItemId& node) const;
    void RunNodeCommand(int command, const wxTreeItemId& node);
    void SetDropHighlight(const wxTreeItemId& node);

    void OnSize(wxSizeEvent& event);
    void OnItemExpanding(wxTreeEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnItemMenu(wxTreeEvent& event);

    FolderState& m_state;
    wxTreeCtrl* m_tree = nullptr;
    QV::CShellDesktop m_desktop;
    // Set while the selection is changed by the program, not by the user.
    bool m_selectingByCode = false;
    // The selection made before the tree had a size is scrolled to at the first size.
    bool m_showSelectionOnSize = false;
    wxTreeItemId m_dropHighlight;
    int m_folderIcon = -1;  // in the shared small type icons; -1 for none
    QV::FolderClipboardWx m_clipboard;
    QV::FileOperationHostWx m_ownFileHost;
    IFileOperationHost* m_fileHost = &m_ownFileHost;
    MenuFunction m_menu;
};
