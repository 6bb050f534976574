// The search criteria's tests on folder items (declared with the criteria in
// base/search_criteria.h, defined here where folder items are known).
#include "base/search_criteria.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "base/wildcard.h"
#include "folder/folder_item.h"
#include "folder/folder_item_loader.h"
#include "folder/search_criteria_item.h"
#include "platform/file_time.h"
#include "platform/seam.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr uint64_t kTicksPerDay = uint64_t{86400} * Platform::kFileTimeTicksPerSecond;

// Filled with the loading job as the library starts, so it is on the list of
// seams like every other hook; a test puts its stand-in in for a while.
Seam<SearchLoadFunction> g_searchLoad{"SearchLoad"};
[[maybe_unused]] const bool g_searchLoadFilled = (g_searchLoad.Install(&LoadSearchCandidate), true);

} // namespace

void InstallSearchLoad(SearchLoadFunction load) { g_searchLoad.Install(load != nullptr ? load : &LoadSearchCandidate); }

bool SearchCriteria::MatchName(const FolderItem& item) const
{
    const std::wstring name = Platform::FoldCase(item.GetFileName());
    const std::wstring text = Platform::FoldCase(Text);
    const std::wstring_view pieces(text);
    std::size_t at = 0;
    while (at < pieces.size()) {
        const std::size_t end = std::min(pieces.find(L';', at), pieces.size());
        const std::wstring_view piece = pieces.substr(at, end - at);
        at = end + 1;
        if (piece.empty())
            continue;
        // A piece of blanks becomes "**" and so matches every name.
        const std::wstring_view trimmed = Platform::TrimWhiteSpace(piece);
        const bool wild = piece.find_first_of(L"*?") != std::wstring_view::npos;
        const std::wstring pattern = wild ? std::wstring(trimmed) : L"*" + std::wstring(trimmed) + L"*";
        if (WildcardMatch(pattern, name))
            return true;
    }
    return false;
}

bool SearchCriteria::MatchSize(const FolderItem& item) const
{
    const int64_t limit = int64_t{SizeKB} * 1024;
    if (limit < 0)
        return SizeOption == 0;
    const uint64_t bytes = static_cast<uint64_t>(limit);
    return SizeOption == 0 ? item.m_size > bytes : item.m_size < bytes;
}

bool SearchCriteria::MatchModified(const FolderItem& item) const
{
    return MatchModified(item, Platform::GetSystemTimeAsFileTime());
}

bool SearchCriteria::MatchModified(const FolderItem& item, const FILETIME& now) const
{
    // The span is reckoned in 64 bits and the threshold kept within the range
    // of file times, so that a span of many years neither wraps into the
    // future nor below 1601.
    const uint64_t nowTicks = Platform::FileTimeToTicks(now);
    const uint64_t days = static_cast<uint64_t>(NumberOfDays < 0 ? -int64_t{NumberOfDays} : int64_t{NumberOfDays});
    uint64_t threshold = 0;
    if (NumberOfDays >= 0)
        threshold = days > nowTicks / kTicksPerDay ? 0 : nowTicks - days * kTicksPerDay;
    else
        threshold = days > (std::numeric_limits<uint64_t>::max() - nowTicks) / kTicksPerDay
                        ? std::numeric_limits<uint64_t>::max()
                        : nowTicks + days * kTicksPerDay;
    return Platform::CompareFileTime(Platform::TicksToFileTime(threshold), item.m_lastWriteTime) < 0;
}

void SearchCriteria::LoadForMatch(CLoadAny* loader, FolderItem& item, ThumbnailCache* cache)
{
    if (loader == nullptr)
        return;
    if (const SearchLoadFunction load = g_searchLoad.Get())
        load(*loader, item, cache, *this);
}

bool SearchCriteria::MatchItem(FolderItem& item, ThumbnailCache* cache, CLoadAny* loader)
{
    Matched = false;
    NameMatched = MatchName(item);
    if (Size) {
        if (!MatchSize(item))
            return false;
        Matched = true;
    }
    if (DateModified) {
        if (!MatchModified(item))
            return false;
        Matched = true;
    }
    // The load may already set Matched through MatchImageInfo.
    LoadForMatch(loader, item, cache);
    if (OnlyShowImages) {
        if (!item.IsImage())
            return false;
        Matched = true;
    }
    if (DateTaken) {
        if (!MatchDateTaken(item.m_image->Properties.DateTaken))
            return false;
        Matched = true;
    }
    if (!Text.empty()) {
        if (!NameMatched && !MatchTexts(item.m_image->Title, item.m_image->Tags, item.m_image->Description))
            return false;
        Matched = true;
    }
    return Matched;
}

} // namespace QV
