// How the search loads a candidate's thumbnail before it tests the item's image
// flag, date taken and texts. The folder model's loading job does it
// (LoadSearchCandidate, folder/folder_item_loader.h); tests put a stand-in here.
#pragma once

class CLoadAny;

namespace QV {

class FolderItem;
class SearchCriteria;
class ThumbnailCache;

// Loads `item`'s thumbnail with `options` as the load options (through `cache`
// when there is one) and hands the result to the item.
using SearchLoadFunction = void (*)(CLoadAny& loader, FolderItem& item, ThumbnailCache* cache,
                                    SearchCriteria& options);

// Null puts the loading job back. The hook is the seam "SearchLoad", filled
// with the loading job from the start.
void InstallSearchLoad(SearchLoadFunction load);

} // namespace QV
