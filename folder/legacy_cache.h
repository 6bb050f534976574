// The per-folder thumbnail cache files "*.qv" of earlier releases, read only:
// the "V1.3" file (a text header, then a zlib stream of entries) and the older
// file (one zlib stream). Their thumbnails go straight into the items of the
// open folder whose file names match, before the thumbnail worker decodes
// anything. The files come from outside: every length is checked against a
// cap and against the bytes that are there before memory is taken for it.
// Called by the thumbnail worker through Folder::ImportLegacyCache.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/blob.h"
#include "base/referenced.h"
#include "folder/folder_item.h"
#include "platform/win_types.h"

namespace QV {

class CCompressFile;
class Folder;

// A folder's items by file name compared without case (the files were written
// where names have no case); of two names that differ only in case, the later
// item in the list is kept.
using LegacyNameMap = std::map<std::wstring, RefPtr<FolderItem>>;
LegacyNameMap MakeLegacyNameMap(const std::vector<RefPtr<FolderItem>>& items);
// The key of a file name in the map.
std::wstring LegacyNameKey(const std::wstring& name);

// Why reading a cache file stopped early, for the error box shown once the
// folder is no longer locked.
struct LegacyCacheFault {
    std::wstring path;
    std::string exceptionText;  // the text of an exception that ended reading; empty when the file ends early
};

// Reads one "V1.3" file into the matching items; the number of items that
// received a thumbnail. A file with another header gives 0 and no fault; a
// damaged one keeps what was read before the damage and adds a fault.
// `budget` is what the import may still read of bitmaps (bytes), shared by
// its files; without one the file has the whole allowance of an import.
int ReadLegacyCacheFile(const LegacyNameMap& names, const std::wstring& path, SIZE wanted,
                        const std::atomic<bool>& stop, std::vector<LegacyCacheFault>& faults,
                        uint64_t* budget = nullptr);
// Reads one older file; the number of items that received a thumbnail. A
// damaged file ends reading silently.
int ReadOldLegacyCacheFile(const LegacyNameMap& names, const std::wstring& path, SIZE wanted);
// Reads the rest of one "V1.3" entry (all after its name). When the entry was
// made of the item's file as it is now (same last-write time), the item takes
// its thumbnail, statistics and IPTC block and is loaded and an image, and
// `applied` is set; else the entry is passed over. False when the stream ends
// early or a length or the bitmap is not sound, or the bitmap is larger than
// the file's thumbnail size `bound` allows, or than `budget` (bytes left of
// the import's whole allowance, which the bitmap's length is taken from).
bool ReadLegacyCacheEntry(CCompressFile& stream, FolderItem& item, bool* applied = nullptr,
                          SIZE bound = SIZE{100, 100}, uint64_t* budget = nullptr);

// One entry of the older file.
class LegacyCacheEntry {
public:
    // Flag of an entry that carries thumbnail data.
    static constexpr DWORD kHasData = 8;

    // False when the stream ends early or a length is beyond its cap.
    bool Read(CCompressFile& stream);
    // The file name that the entry's item ID list (a Windows shell ID list of a
    // file in the folder) holds: the long name where it can be read, else the
    // short name; empty for a list this system cannot read.
    std::wstring GetFileName() const;

    DWORD m_words[5] = {};
    DWORD m_flags = 0;
    Blob m_data;  // a CF_DIB block; empty without thumbnail data
    std::vector<uint8_t> m_idList;
};

} // namespace QV
