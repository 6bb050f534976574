/*
 * Copies a folder's items into a list of counted references, so later changes to the folder's own
 * list do not disturb a walk.
 */
#include "folder/item_walk.h"

namespace QV {

std::vector<RefPtr<FolderItem>> TakeItemsToProcess(Folder& folder, bool selectedOnly, IStatus& status)
{
    std::vector<RefPtr<FolderItem>> items;
    CAutoLock lock(folder.GetLock());
    status.SetMessageText(Platform::FormatString(Platform::LoadString(kItemWalkProcessingFolderId), folder.GetName()));
    // Null items are dropped, since ProcessItemList dereferences each entry unchecked.
    for (int i = 0, count = folder.GetCount(); i < count; ++i)
        if (RefPtr<FolderItem> item = folder.GetItem(i); item != nullptr && (!selectedOnly || item->IsSelected()))
            items.push_back(std::move(item));
    return items;
}

} // namespace QV
