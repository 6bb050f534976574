// The filter of the image search: a text and optional tests on file type, size,
// modification date and the date a photo was taken. It also travels as the load
// options of a thumbnail decode, which asks it after the metadata whether the
// pixels are wanted. Lives in base so that image sinks, the folder model and the
// process globals share one type; the tests on folder items are defined by the
// folder model (folder/search_criteria_item.cpp), which links above this library.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_types.h"

class CLoadAny;

namespace QV {

class FolderItem;
class ThumbnailCache;

class SearchCriteria {
public:
    // Only the text; every test off, every number 0, both working flags set.
    explicit SearchCriteria(std::wstring text = {});
    SearchCriteria(std::wstring text, bool onlyShowImages, bool size, uint32_t sizeOption, int32_t sizeKB,
                   bool dateModified, int32_t numberOfDays, bool dateTaken, uint32_t month, uint32_t year);
    // Copies the text and the nine values; the working flags belong to one
    // matching run and stay as they were (set, for a new copy).
    SearchCriteria(const SearchCriteria& other);
    SearchCriteria& operator=(const SearchCriteria& other);

    // The decoder's question once the metadata is read: false when the date
    // taken or the texts rule the image out. Changes only the matched flag.
    bool MatchImageInfo(const FILETIME& dateTaken, const std::wstring& title, const std::wstring& tags,
                        const std::wstring& description);
    // The date's calendar fields (no time-zone change) have Year and, unless
    // Month is 0, Month. A zero time (1601) never passes a real year.
    bool MatchDateTaken(const FILETIME& dateTaken) const;
    // The text read as a search expression (base/search_node_list.h) matches the
    // title, else the tags, else the description; a text without a term matches nothing.
    bool MatchTexts(const std::wstring& title, const std::wstring& tags, const std::wstring& description) const;

    // Whether an entry of the searched tree belongs in the results: every test
    // that is on passes, and at least one is on. Given a loader set, the item's
    // thumbnail is loaded first (through `cache` when there is one), so that its
    // image flag, date taken and texts are known; the pixels are skipped when
    // the metadata already rules the item out. Sets both working flags.
    bool MatchItem(FolderItem& item, ThumbnailCache* cache, CLoadAny* loader);
    // The text, cut at ";", as name patterns: a piece with "*" or "?" is the
    // pattern itself, any other piece must occur in the file name; any case.
    bool MatchName(const FolderItem& item) const;
    // The file size is above (SizeOption 0) or below (else) SizeKB KiB, strictly.
    bool MatchSize(const FolderItem& item) const;
    // The item was written within the last NumberOfDays days before `now` (UTC);
    // the first form asks the clock.
    bool MatchModified(const FolderItem& item) const;
    bool MatchModified(const FolderItem& item, const FILETIME& now) const;
    // Given a loader set, loads the item's thumbnail with these criteria as the
    // load options and hands the result to the item (not in any folder yet, so
    // no lock is involved). Nothing without a loader set.
    void LoadForMatch(CLoadAny* loader, FolderItem& item, ThumbnailCache* cache);

    std::wstring Text;  // name patterns and search expression; empty = no text test
    bool OnlyShowImages = false;
    bool Size = false;
    uint32_t SizeOption = 0;  // 0: at least (larger than), else at most (smaller than)
    int32_t SizeKB = 0;
    bool DateModified = false;
    int32_t NumberOfDays = 0;
    bool DateTaken = false;
    uint32_t Month = 0;  // 0 = any month, 1-12
    uint32_t Year = 0;

    // Working flags of one matching run.
    bool Matched = true;      // a test that is on has passed for the current item
    bool NameMatched = true;  // the text matched the item's file name
};

} // namespace QV
