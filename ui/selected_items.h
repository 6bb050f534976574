// The selected items of a folder, in its order, taken under its lock so that
// a job over the selection can run without holding it; and that job.
#pragma once

#include <functional>
#include <vector>

#include "base/referenced.h"

namespace QV {

class Folder;
class FolderItem;
class IStatus;

std::vector<RefPtr<FolderItem>> CopySelectedItems(Folder& folder);

// Hands every selected item to `step`, its name as the status's item text and
// the progress counted; false when the status cancelled.
bool RunSelectionJob(Folder& folder, IStatus& status, const std::function<void(FolderItem&)>& step);

} // namespace QV
