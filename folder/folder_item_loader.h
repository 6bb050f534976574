// The loading job of one folder item: made by the thread that loads, it carries
// a copy of the item and its path, and collects what the load found. The item
// itself is only touched by FolderItem::BeginLoad and FolderItem::EndLoad.
#pragma once

#include <cstdint>
#include <string>

#include "base/referenced.h"
#include "folder/folder_item.h"
#include "platform/win_types.h"

namespace QV {

class FolderItemLoader {
public:
    explicit FolderItemLoader(SIZE thumbnailSize) : m_thumbnailSize(thumbnailSize) {}
    FolderItemLoader(const FolderItemLoader&) = delete;
    FolderItemLoader& operator=(const FolderItemLoader&) = delete;

    std::wstring GetPath() const { return m_path; }

    // The copy of the item being loaded; the result lands in it.
    ScopeObj<FolderItem> m_item;
    std::wstring m_path;
    // A thumbnail with at least one page was decoded or found in the cache.
    bool m_imageLoaded = false;
    // A folder preview with at least one page was built.
    bool m_previewMade = false;
    bool m_attempted = false;
    int32_t m_imageFileCount = 0;
    // The largest size the thumbnail may have.
    SIZE m_thumbnailSize;
};

} // namespace QV
