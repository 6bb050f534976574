#include "browser/wx/folder_tree_view.h"

#include <cstring>
#include <map>

#include <wx/menu.h>
#include <wx/sizer.h>

#include "base/application.h"
#include "base/item_properties.h"
#include "base/process_globals.h"
#include "base/wx/system_image_list.h"
#include "browser/new_folder.h"
#include "browser/shell_drop_target.h"
#include "platform/shell_namespace.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/track_popup_menu.h"

namespace {

// What a node holds: its absolute item (the root: the desktop's empty list),
// owned by the node, and whether its branch was read.
class TreeNode : public wxTreeItemData {
public:
    explicit TreeNode(QV::CShellItem shellItem) : item(std::move(shellItem)) {}
    QV::CShellItem item;
    bool expandedOnce = false;
};

// Children sort as the desktop orders them; the desktop root before everything.
class FolderTreeCtrl : public wxTreeCtrl {
public:
    FolderTreeCtrl(wxWindow* parent, int id)
        : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_NONE)
    {
    }

    int OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second) override
    {
        const auto* a = static_cast<const TreeNode*>(GetItemData(first));
        const auto* b = static_cast<const TreeNode*>(GetItemData(second));
        if (a == nullptr || b == nullptr)
            return 0;
        const bool emptyA = a->item.IsEmpty();
        const bool emptyB = b->item.IsEmpty();
        if (emptyA || emptyB)
            return emptyA == emptyB ? 0 : (emptyA ? -1 : 1);
        // Compare gives the order of its argument against the item; a failed comparison is "less than".
        return b->item.Compare(a->item);
    }
};

TreeNode* NodeOf(wxTreeCtrl& tree, const wxTreeItemId& item)
{
    return item.IsOk() ? static_cast<TreeNode*>(tree.GetItemData(item)) : nullptr;
}

int DefaultMenu(wxWindow* window, wxMenu& menu, const wxPoint& at)
{
    const wxPoint screen = window->ClientToScreen(at);
    return QV::TrackPopupMenuAt(menu, POINT{screen.x, screen.y}, *window);
}

} // namespace

FolderTreeView::FolderTreeView(wxWindow* parent, FolderState& state)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE), m_state(state)
{
    m_menu = [this](wxMenu& menu, const wxPoint& at) { return DefaultMenu(m_tree, menu, at); };
    m_tree = new FolderTreeCtrl(this, kTreeId);
    // The shared list of type icons, which the tree only borrows; the list
    // loads an icon when it is asked for after the icon's index was given out.
    m_folderIcon = QV::GetSystemIconIndex("inode/directory");
    wxImageList* icons = QV::GetSystemImageList(true);
    if (icons != nullptr && m_folderIcon >= 0 && m_folderIcon < icons->GetImageCount() &&
        icons->GetBitmap(m_folderIcon).IsOk())
        m_tree->SetImageList(icons);
    else
        m_folderIcon = -1;
    Bind(wxEVT_SIZE, &FolderTreeView::OnSize, this);
    m_tree->Bind(wxEVT_TREE_ITEM_EXPANDING, &FolderTreeView::OnItemExpanding, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &FolderTreeView::OnSelChanged, this);
    m_tree->Bind(wxEVT_TREE_ITEM_MENU, &FolderTreeView::OnItemMenu, this);
    m_tree->SetDropTarget(new QV::FileDropTarget(*this));
    const wxTreeItemId root = InsertItem(QV::CShellDesktopItem(), wxTreeItemId());
    m_tree->Expand(root);
    m_state.FolderChanged.Add(this, &FolderTreeView::SelectOpenFolder);
    m_state.FolderRefreshed.Add(this, &FolderTreeView::RefreshSelectedBranch);
    // A tree made after a folder was opened shows it at once, scrolled to it
    // once the tree has a size to scroll in.
    SelectOpenFolder();
    m_showSelectionOnSize = m_tree->GetSelection().IsOk();
}

FolderTreeView::~FolderTreeView()
{
    m_state.FolderChanged.Remove(this);
    m_state.FolderRefreshed.Remove(this);
    // The list is shared: it must outlive this tree and every other user.
    m_tree->SetImageList(nullptr);
}

void FolderTreeView::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    m_tree->SetSize(size);
    if (m_showSelectionOnSize && size.x > 0 && size.y > 0) {
        // After the tree has taken its new size and scroll range.
        m_showSelectionOnSize = false;
        CallAfter([this] {
            const wxTreeItemId selected = m_tree->GetSelection();
            if (selected.IsOk())
                m_tree->EnsureVisible(selected);
        });
    }
    event.Skip();
}

const QV::CShellItem* FolderTreeView::GetItemShellItem(const wxTreeItemId& item) const
{
    const TreeNode* node = NodeOf(*m_tree, item);
    return node != nullptr ? &node->item : nullptr;
}

wxTreeItemId FolderTreeView::InsertItem(QV::CShellItem item, const wxTreeItemId& parent)
{
    std::wstring name;
    if (item.IsEmpty())
        name = m_desktop.GetDisplayNameOf(item.Get(), SHGDN_NORMAL);
    else
        name = m_desktop.GetDisplayNameOf(item.Get(), SHGDN_INFOLDER);
    auto* node = new TreeNode(std::move(item));
    const wxTreeItemId inserted = parent.IsOk() ? m_tree->AppendItem(parent, name, m_folderIcon, m_folderIcon, node)
                                                : m_tree->AddRoot(name, m_folderIcon, m_folderIcon, node);
    // Whether a folder has subfolders is known once it is read: until then it
    // may be opened, and a branch found empty loses its button.
    m_tree->SetItemHasChildren(inserted, true);
    return inserted;
}

DWORD FolderTreeView::ListFlags()
{
    return SHCONTF_FOLDERS | (g_Application.Settings().Hidden ? SHCONTF_INCLUDEHIDDEN : 0);
}

bool FolderTreeView::ListChildren(const QV::CShellItem& item, std::vector<QV::CShellItem>& children) const
{
    return QV::ListChildren(item, ListFlags(), children);
}

void FolderTreeView::FillBranch(const wxTreeItemId& node)
{
    TreeNode* data = NodeOf(*m_tree, node);
    if (data == nullptr || data->expandedOnce)
        return;
    data->expandedOnce = true;
    std::vector<QV::CShellItem> children;
    // Inserted in order where the folder can tell it cheaply; the tree's own
    // sort compares whole items, a far dearer way to the same order.
    bool sorted = false;
    QV::ListChildrenSorted(data->item, ListFlags(), children, sorted);
    for (QV::CShellItem& child : children)
        InsertItem(std::move(child), node);
    if (children.empty())
        m_tree->SetItemHasChildren(node, false);
    else if (!sorted)
        SortChildren(node);
}

void FolderTreeView::SortChildren(const wxTreeItemId& node)
{
    m_tree->SortChildren(node);
}

void FolderTreeView::OnItemExpanding(wxTreeEvent& event)
{
    FillBranch(event.GetItem());
}

wxTreeItemId FolderTreeView::FindItem(const QV::CShellItem& item)
{
    if (item.IsNull())
        return wxTreeItemId();
    if (item.IsEmpty()) {
        const wxTreeItemId root = m_tree->GetRootItem();
        const TreeNode* node = NodeOf(*m_tree, root);
        return node != nullptr && node->item.IsEmpty() ? root : wxTreeItemId();
    }
    QV::CShellItem parentItem(item);
    parentItem.RemoveLastId();
    const wxTreeItemId parent = FindItem(parentItem);
    if (!parent.IsOk())
        return wxTreeItemId();
    FillBranch(parent);
    m_tree->Expand(parent);
    wxTreeItemIdValue cookie;
    // Siblings never name the same object, so the one child with the very
    // same list is the answer; the desktop's comparison, which resolves both
    // items, is asked only when no list is the same (an item reached through
    // another place).
    const std::size_t size = QV::CShellItem::GetSize(item.Get());
    for (wxTreeItemId child = m_tree->GetFirstChild(parent, cookie); child.IsOk();
         child = m_tree->GetNextChild(parent, cookie)) {
        const TreeNode* node = NodeOf(*m_tree, child);
        if (node != nullptr && QV::CShellItem::GetSize(node->item.Get()) == size &&
            std::memcmp(node->item.Get(), item.Get(), size) == 0)
            return child;
    }
    for (wxTreeItemId child = m_tree->GetFirstChild(parent, cookie); child.IsOk();
         child = m_tree->GetNextChild(parent, cookie)) {
        const TreeNode* node = NodeOf(*m_tree, child);
        if (node != nullptr && !node->item.IsEmpty() && node->item.Compare(item) == 0)
            return child;
    }
    return wxTreeItemId();
}

void FolderTreeView::SelectOpenFolder()
{
    const wxTreeItemId node = FindItem(m_state.GetFolderItem());
    if (!node.IsOk())
        return;
    m_selectingByCode = true;
    m_tree->SelectItem(node);
    m_tree->EnsureVisible(node);
    m_selectingByCode = false;
}

void FolderTreeView::OnSelChanged(wxTreeEvent& event)
{
    if (m_selectingByCode)
        return;
    const TreeNode* node = NodeOf(*m_tree, event.GetItem());
    if (node != nullptr)
        m_state.OpenFolder(node->item);
}

void FolderTreeView::RefreshSelectedBranch()
{
    const wxTreeItemId selected = m_tree->GetSelection();
    if (!selected.IsOk())
        return;
    m_tree->Freeze();
    RefreshItem(selected);
    m_tree->Thaw();
}

void FolderTreeView::RefreshItem(const wxTreeItemId& node)
{
    TreeNode* data = NodeOf(*m_tree, node);
    if (data == nullptr || !data->expandedOnce || !m_tree->IsExpanded(node))
        return;
    std::vector<QV::CShellItem> listed;
    if (!ListChildren(data->item, listed))
        return;
    // The present children by their parsing names (path or URI).
    std::map<std::wstring, wxTreeItemId> present;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(node, cookie); child.IsOk(); child = m_tree->GetNextChild(node, cookie))
        if (const TreeNode* childData = NodeOf(*m_tree, child))
            present.emplace(m_desktop.GetDisplayNameOf(childData->item.Get(), SHGDN_FORPARSING), child);
    for (QV::CShellItem& child : listed) {
        const auto found = present.find(m_desktop.GetDisplayNameOf(child.Get(), SHGDN_FORPARSING));
        if (found != present.end())
            present.erase(found);
        else
            InsertItem(std::move(child), node);
    }
    for (const auto& gone : present)
        m_tree->Delete(gone.second);
    m_tree->SetItemHasChildren(node, !listed.empty());
    SortChildren(node);
    std::vector<wxTreeItemId> children;
    for (wxTreeItemId child = m_tree->GetFirstChild(node, cookie); child.IsOk(); child = m_tree->GetNextChild(node, cookie))
        children.push_back(child);
    for (const wxTreeItemId& child : children)
        RefreshItem(child);
}

std::wstring FolderTreeView::PathOf(const wxTreeItemId& node) const
{
    const QV::CShellItem* item = GetItemShellItem(node);
    std::wstring path;
    if (item == nullptr || !item->GetPath(path))
        return std::wstring();
    return path;
}

void FolderTreeView::OnItemMenu(wxTreeEvent& event)
{
    ShowNodeMenu(event.GetPoint());
}

void FolderTreeView::ShowNodeMenu(const wxPoint& client)
{
    int flags = 0;
    const wxTreeItemId node = m_tree->HitTest(client, flags);
    if (!node.IsOk())
        return;
    m_selectingByCode = true;
    m_tree->SelectItem(node);
    m_selectingByCode = false;
    if ((flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL)) == 0)
        return;
    // The root has no parent folder to act in, and no menu.
    if (node == m_tree->GetRootItem() || !m_tree->GetItemParent(node).IsOk())
        return;
    wxMenu menu;
    menu.Append(QV::MenuIdOfCommand(kPasteCommand), "Paste");
    menu.Append(QV::MenuIdOfCommand(kNewFolderCommand), "New Folder");
    menu.AppendSeparator();
    menu.Append(QV::MenuIdOfCommand(kPropertiesCommand), "Properties...");
    const bool onDisk = !PathOf(node).empty();
    menu.Enable(QV::MenuIdOfCommand(kPasteCommand), onDisk);
    menu.Enable(QV::MenuIdOfCommand(kNewFolderCommand), onDisk);
    const int chosen = m_menu(menu, client);
    if (chosen != 0)
        RunNodeCommand(static_cast<int>(QV::CommandOfMenuId(chosen)), node);
    m_tree->Refresh();
    // What the command made, renamed or removed shows at once.
    RefreshSelectedBranch();
}

void FolderTreeView::RunNodeCommand(int command, const wxTreeItemId& node)
{
    const std::wstring path = PathOf(node);
    switch (command) {
    case kPasteCommand: {
        std::vector<std::wstring> files;
        bool cut = false;
        if (!path.empty() && m_clipboard.GetFiles(files, cut))
            QV::ShellDropTarget(path).Drop(files, cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY, *m_fileHost);
        break;
    }
    case kNewFolderCommand: {
        std::wstring name;
        if (!path.empty() && QV::CreateNewFolder(path, name))
            m_tree->Expand(node);
        break;
    }
    case kPropertiesCommand:
        if (const QV::CShellItem* item = GetItemShellItem(node))
            QV::ShowItemProperties({m_desktop.GetDisplayNameOf(item->Get(), SHGDN_FORPARSING)});
        break;
    default:
        break;
    }
}

void FolderTreeView::SetDropHighlight(const wxTreeItemId& node)
{
    if (m_dropHighlight.IsOk())
        m_tree->SetItemDropHighlight(m_dropHighlight, false);
    m_dropHighlight = node;
    if (m_dropHighlight.IsOk())
        m_tree->SetItemDropHighlight(m_dropHighlight, true);
}

DWORD FolderTreeView::OnFileDragEnter(DWORD keyState, POINT client, DWORD allowed)
{
    SetDropHighlight(wxTreeItemId());
    return OnFileDragOver(keyState, client, allowed);
}

DWORD FolderTreeView::OnFileDragOver(DWORD keyState, POINT client, DWORD allowed)
{
    int flags = 0;
    const wxTreeItemId node = m_tree->HitTest(wxPoint(client.x, client.y), flags);
    if (node != m_dropHighlight)
        SetDropHighlight(node);
    if (!node.IsOk() || PathOf(node).empty())
        return DROPEFFECT_NONE;
    return QV::ShellDropTarget::ChooseEffect(keyState, allowed);
}

void FolderTreeView::OnFileDragLeave()
{
    SetDropHighlight(wxTreeItemId());
}

DWORD FolderTreeView::OnFileDrop(const std::vector<std::wstring>& paths, DWORD keyState, POINT client, DWORD allowed)
{
    const DWORD effect = OnFileDragOver(keyState, client, allowed);
    const std::wstring path = PathOf(m_dropHighlight);
    OnFileDragLeave();
    if (effect == DROPEFFECT_NONE || path.empty())
        return DROPEFFECT_NONE;
    // The folder watcher notices what arrived in the open folder.
    return QV::ShellDropTarget(path).Drop(paths, effect, *m_fileHost);
}
