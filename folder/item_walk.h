// How a job visits the items of a folder: the selected ones or all of them, in
// the folder's order, on the caller's thread. The batch tools, the jobs on the
// selection, the zip writer and the e-mail sender all walk this way.
//
// A job provides
//   bool ProcessFile(FolderItem& item, IStatus& status);   // the answer is not used
//   bool ProcessFolder(Folder& folder, IStatus& status);   // false ends the walk
//   bool FolderNotOpened(FolderItem& item, IStatus& status); // a sub-folder that
//       cannot be listed (gone, no right to read it); false ends the walk
// and may provide
//   bool FileFinished();   // the last file handled (in a sub-folder too) was
//       done to the end, its output written: a cancel noticed after it does
//       not mark its row
// A job that recurses runs ProcessAllItems on the sub-folder from its
// ProcessFolder, and keeps a FolderVisits (folder/folder_visits.h) so that it
// never enters a folder twice.
//
// The walk never follows a symbolic link to a folder: such a link may lead
// back up the tree, and the folder it leads to is outside what was chosen; it
// still counts in the progress like any item.
#pragma once

#include <vector>

#include "base/referenced.h"
#include "base/status.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace QV {

inline constexpr unsigned kItemWalkCanceledId = 121;          // "Canceled!"
inline constexpr unsigned kItemWalkProcessingFolderId = 559;  // "Processing Folder %s"

// The items to walk, taken under the folder's lock (which the walk itself
// does not hold, so the folder's workers go on meanwhile); the status shows
// which folder is being processed.
std::vector<RefPtr<FolderItem>> TakeItemsToProcess(Folder& folder, bool selectedOnly, IStatus& status);

// For item i of n: a sub-folder goes to the job's folder step, a file is added
// to the status by its name and goes to the job's file step; then
// ItemProgress(i, n). When the status is cancelled after an item, the item is
// marked "Canceled!" (unless the job says the file was finished) and the
// answer is false; a folder step that answers false
// ends the walk with false as well. Otherwise true. `showHidden`: sub-folders
// list their hidden items (as the folder the items came from does).
template <typename Job>
bool ProcessItemList(const std::vector<RefPtr<FolderItem>>& items, bool showHidden, Job& job, IStatus& status)
{
    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        FolderItem& item = *items[static_cast<std::size_t>(i)];
        if (item.IsFolder()) {
            if (!item.IsLink()) {
                const RefPtr<Folder> folder = item.OpenAsFolder(showHidden);
                if (folder != nullptr ? !job.ProcessFolder(*folder, status) : !job.FolderNotOpened(item, status))
                    return false;
            }
        } else {
            status.AddItem(item.GetFileName());
            job.ProcessFile(item, status);
        }
        status.ItemProgress(i, count);
        if (status.IsCancelled()) {
            bool finished = false;
            if constexpr (requires { job.FileFinished(); })
                finished = job.FileFinished();
            if (!finished)
                status.SetItemError(Platform::LoadString(kItemWalkCanceledId));
            return false;
        }
    }
    return true;
}

template <typename Job>
bool ProcessAllItems(Folder& folder, Job& job, IStatus& status)
{
    return ProcessItemList(TakeItemsToProcess(folder, false, status), folder.ShowsHidden(), job, status);
}

// Only the folder's selected items; inside a selected sub-folder every item
// counts (the job's folder step walks it with ProcessAllItems).
template <typename Job>
bool ProcessSelectedItems(Folder& folder, Job& job, IStatus& status)
{
    return ProcessItemList(TakeItemsToProcess(folder, true, status), folder.ShowsHidden(), job, status);
}

} // namespace QV
