#include "folder/date_taken_reader.h"

#include <exception>
#include <string>
#include <vector>

#include "base/process_globals.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/thumbnail_cache.h"
#include "formats/load_any.h"
#include "platform/text.h"

namespace QV {
namespace {

bool HasDateTakenTime(const FILETIME& time) { return time.dwLowDateTime != 0 || time.dwHighDateTime != 0; }

} // namespace

DateTakenReader::DateTakenReader(CLoadAny& loader, ThumbnailCache* cache) : m_loader(loader), m_cache(cache) {}

int DateTakenReader::ReadInto(Folder& folder, const std::atomic<bool>& stop)
{
    // The items that hold nothing of their pictures yet (a thumbnail once
    // loaded keeps its date), taken under the folder's lock.
    struct Candidate {
        RefPtr<FolderItem> item;
        RefPtr<FolderItem> copy;
    };
    std::vector<Candidate> candidates;
    {
        CAutoLock lock(folder.GetLock());
        for (RefPtr<FolderItem>& item : folder.CopyItems()) {
            const FolderItem& read = *item;
            if (read.IsFolder() || (read.GetFlags() & FolderItem::LoadPending) != 0 || !read.m_image->Pages.empty() ||
                HasDateTakenTime(read.m_image->Properties.DateTaken))
                continue;
            // A copy to read into: the item stays for the thumbnail worker to
            // load as it loads every other, counted and with its icon.
            RefPtr<FolderItem> copy(new RefObj<FolderItem>(read));
            candidates.push_back({std::move(item), std::move(copy)});
        }
    }
    int dated = 0;
    for (Candidate& candidate : candidates) {
        if (stop)
            break;
        FolderItem& copy = *candidate.copy;
        FILETIME taken{0, 0};
        if (m_cache != nullptr && m_cache->Lookup(copy)) {
            taken = static_cast<const FolderItem&>(copy).m_image->Properties.DateTaken;
        } else {
            const std::wstring path = copy.GetFilePath();
            try {
                m_loader.ReadDateTaken(path, taken);
            } catch (const std::exception& error) {
                // A file whose metadata cannot be read keeps its creation time for the sort.
                g_Application.Log(L"Date taken of " + path + L": " + Platform::Utf8ToWide(error.what()));
            }
        }
        if (!HasDateTakenTime(taken))
            continue;
        CAutoLock lock(folder.GetLock());
        FolderItem& item = *candidate.item;
        const bool unread = static_cast<const FolderItem&>(item).m_image->Pages.empty();
        if ((item.GetFlags() & FolderItem::LoadPending) == 0 && unread) {
            item.m_image->Properties.DateTaken = taken;
            ++dated;
        }
    }
    return dated;
}

} // namespace QV
