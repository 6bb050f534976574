// The open folder's items as the image document walks them: paths by index,
// the focus, a copy of the list, selection by file name. The folder document
// answers them; tests give a list of their own. UI thread.
#pragma once

#include <string>
#include <vector>

#include "base/referenced.h"

namespace QV {
class FolderItem;
}

class IFolderItems {
public:
    // The parsing path of an item of the open folder; empty out of range.
    virtual std::wstring GetItemPath(int index) = 0;
    virtual int GetItemCount() = 0;
    // The focused item, -1 for none.
    virtual int GetFocusItem() = 0;
    // Moves the focus as a plain click would; FocusChanged fires when `notify` is set.
    virtual void SetFocusItem(int index, bool notify) = 0;
    // Copies the open folder's list (counted references) into `list`, under
    // the folder's lock; returns `list`.
    virtual std::vector<QV::RefPtr<QV::FolderItem>>& CopyFolderList(std::vector<QV::RefPtr<QV::FolderItem>>& list) = 0;
    // Selects the item of that file name (any case) as a plain click; false
    // when there is none.
    virtual bool SelectItemByName(const std::wstring& name) = 0;
    // The file the image document shows now (empty for none): a change of the
    // file it leads to is noticed even when it is reached through a link.
    virtual void SetShownFile(const std::wstring& path) = 0;

protected:
    ~IFolderItems() = default;
};
