// How the search loads a candidate's thumbnail before it tests the item's image
// flag, date taken and texts: the folder model's loading job fills this in, so
// that the criteria's item tests need no thumbnail decoder of their own.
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

// Null leaves searched items unloaded.
void InstallSearchLoad(SearchLoadFunction load);

} // namespace QV
