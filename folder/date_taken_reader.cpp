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
    // Only JPEG's loader stops after the metadata: any other format would be
    // decoded whole here, on the user-interface thread.
    const int32_t jpegKey = g_Application.GetExtensionKey(L"x.JPG");
    CLoadAny loader(m_registry);
    for (const RefPtr<FolderItem>& item : folder.CopyItems()) {
        if (item->IsFolder() || item->IsLoaded())
            continue;
        if (m_cache != nullptr) {
            // Read into a copy: the item stays for the thumbnail worker to
            // load as it loads every other, counted and with its icon.
            RefPtr<FolderItem> cached(new RefObj<FolderItem>(*item));
            if (m_cache->Lookup(*cached)) {
                item->m_image->Properties.DateTaken = cached->m_image->Properties.DateTaken;
                continue;
            }
        }
        if (item->m_extensionKey != jpegKey)
            continue;
        const std::wstring path = item->GetFilePath();
        DateTakenSink sink;
        try {
            loader.LoadFile(path, sink, g_NullStatus);
        } catch (const std::exception& error) {
            // A file that cannot be read keeps its creation time for the sort.
            g_Application.Log(L"Date taken of " + path + L": " + Platform::Utf8ToWide(error.what()));
            continue;
        }
        if (sink.told && HasDateTakenTime(sink.dateTaken))
            item->m_image->Properties.DateTaken = sink.dateTaken;
    }
}

} // namespace QV
