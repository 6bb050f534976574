#include "folder/date_taken_reader.h"

#include <exception>
#include <string>
#include <vector>

#include "base/process_globals.h"
#include "base/status.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/thumbnail_cache.h"
#include "formats/load_any.h"
#include "imaging/image_stream.h"
#include "platform/text.h"

namespace QV {
namespace {

// Keeps the image-level facts a loader tells and asks for no pixels: the
// loader ends after the file's header and metadata.
class DateTakenSink final : public IImageStream {
public:
    void CreatePage(const RECT&, PixelFormat, bool) override {}
    void SetLine(int, const uint8_t*) override {}
    void SetPalette(const uint32_t*) override {}
    void Finish() override {}
    SIZE GetThumbnailSize() override { return SIZE{1, 1}; }
    bool IsThumbnail() override { return true; }
    bool ContinueAfterMetaData() override { return false; }
    bool WantOriginalStream() override { return false; }
    void AddPageFlags(uint32_t) override {}
    void AddImageFlags(uint32_t) override {}
    void SetFrameDelay(int) override {}
    void SetDisposalMethod(int) override {}
    void SetBackgroundColor(COLORREF) override {}
    void SetTransparentColor(COLORREF) override {}
    void SetStatistics(const std::wstring&) override {}
    void SetLoaderName(const std::wstring&) override {}
    void SetProperties(const ImageProperties& properties) override
    {
        dateTaken = properties.DateTaken;
        told = true;
    }
    void SetMetaDataFromStream(IStreamIn&, int) override {}
    void SetMetaData(const MetaData&) override {}
    void SetDescription(const MetaData&, const MetaData&) override {}

    FILETIME dateTaken{0, 0};
    bool told = false;
};

bool HasDateTakenTime(const FILETIME& time) { return time.dwLowDateTime != 0 || time.dwHighDateTime != 0; }

} // namespace

DateTakenReader::DateTakenReader(const ImageLoaderRegistry& registry, ThumbnailCache* cache)
    : m_registry(registry), m_cache(cache)
{
}

void DateTakenReader::ReadInto(Folder& folder)
{
    // The items that hold nothing of their pictures yet (a thumbnail once
    // loaded keeps its date), taken under the folder's lock: a worker may
    // still hand an item back.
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
    // Only JPEG's loader stops after the metadata: any other format would be
    // decoded whole here, on the user-interface thread.
    const int32_t jpegKey = g_Application.GetExtensionKey(L"x.JPG");
    CLoadAny loader(m_registry);
    for (Candidate& candidate : candidates) {
        FolderItem& copy = *candidate.copy;
        FILETIME taken{0, 0};
        if (m_cache != nullptr && m_cache->Lookup(copy)) {
            taken = static_cast<const FolderItem&>(copy).m_image->Properties.DateTaken;
        } else if (copy.m_extensionKey == jpegKey) {
            const std::wstring path = copy.GetFilePath();
            DateTakenSink sink;
            try {
                loader.LoadFile(path, sink, g_NullStatus);
            } catch (const std::exception& error) {
                // A file that cannot be read keeps its creation time for the sort.
                g_Application.Log(L"Date taken of " + path + L": " + Platform::Utf8ToWide(error.what()));
            }
            if (sink.told)
                taken = sink.dateTaken;
        }
        if (!HasDateTakenTime(taken))
            continue;
        CAutoLock lock(folder.GetLock());
        FolderItem& item = *candidate.item;
        const bool unread = static_cast<const FolderItem&>(item).m_image->Pages.empty();
        if ((item.GetFlags() & FolderItem::LoadPending) == 0 && unread)
            item.m_image->Properties.DateTaken = taken;
    }
}

} // namespace QV
