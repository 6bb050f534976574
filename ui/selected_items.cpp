/*
 * Copies a folder's selected items under its lock, then runs a caller's step on each with the lock
 * released, reporting progress and watching for cancellation.
 */
#include "ui/selected_items.h"

#include "base/status.h"
#include "folder/folder.h"

namespace QV {

std::vector<RefPtr<FolderItem>> CopySelectedItems(Folder& folder)
{
    std::vector<RefPtr<FolderItem>> selected;
    CAutoLock lock(folder.GetLock());
    for (int i = 0, count = folder.GetCount(); i < count; ++i)
        if (RefPtr<FolderItem> item = folder.GetItem(i); item != nullptr && item->IsSelected())
            selected.push_back(item);
    return selected;
}

bool RunSelectionJob(Folder& folder, IStatus& status, const std::function<void(FolderItem&)>& step)
{
    const std::vector<RefPtr<FolderItem>> selected = CopySelectedItems(folder);
    const int total = static_cast<int>(selected.size());
    for (int i = 0; i < total; ++i) {
        if (status.IsCancelled())
            return false;
        status.SetItemName(selected[i]->GetFileName());
        // Three items report 0, 1 and 2 of 3 before their steps, then 3 of 3; an empty selection
        // reports 0 of 0.
        status.Progress(i, total);
        step(*selected[i]);
    }
    status.Progress(total, total);
    // A cancel during the last step still gives false.
    return !status.IsCancelled();
}

} // namespace QV
