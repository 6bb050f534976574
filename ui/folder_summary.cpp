#include "ui/folder_summary.h"

#include "base/text_format.h"
#include "folder/folder.h"

namespace QV {

namespace {

constexpr unsigned kRemainingTextId = 500;
constexpr unsigned kElapsedTextId = 501;
constexpr unsigned kPlainTextId = 502;
constexpr unsigned kFoundTextId = 504;
constexpr unsigned kSelectedTextId = 330;
// From five seconds of loading on the summary tells how long it took.
constexpr int32_t kShownElapsedAbove = 49;

} // namespace

void FolderSummary::ReadFolder(Folder& folder)
{
    imageCount = folder.GetImageCount();
    itemCount = folder.GetCount();
    selectedCount = folder.GetSelectedCount();
    // The estimate is made afresh from the pass's progress each time the
    // summary is read while thumbnails are made. A pass over an empty folder
    // has nothing left to make (its progress is no fraction of anything).
    remaining = thumbnailing && itemCount > 0 ? folder.GetRemainingTenths() : 0;
    elapsed = folder.GetElapsedTenths();
    if (selectedCount >= 2)
        folder.GetSelectionStats(selectedItems, selectedImages, selectedSize);
}

std::wstring FolderSummary::Compose() const
{
    if (searching)
        return FormatResourceString(kFoundTextId, imageCount, itemCount);
    if (selectedCount < 2) {
        if (thumbnailing && remaining > 0 && remaining != Folder::kNoEstimate)
            return FormatResourceString(kRemainingTextId, imageCount, itemCount, remaining / 10);
        if (elapsed > kShownElapsedAbove)
            return FormatResourceString(kElapsedTextId, imageCount, itemCount, arrangeName, elapsed / 10);
        return FormatResourceString(kPlainTextId, imageCount, itemCount, arrangeName);
    }
    return FormatResourceString(kSelectedTextId, selectedImages, selectedItems, FormatFileSize(selectedSize));
}

} // namespace QV
