#include "folder/folder_item_loader.h"

#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/status.h"
#include "folder/thumbnail_cache.h"
#include "formats/image_loader.h"
#include "formats/load_any.h"
#include "imaging/image_stream_thumbnail.h"
#include "platform/content_type.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr const wchar_t* kThumbnailingOperation = L"Thumbnailing Image";

// A table of extension keys, made on first use and kept for the process. The
// keys are taken of file names (a name that is only an extension has none).
using KeySet = std::set<int32_t>;

KeySet MakeKeySet(std::initializer_list<const wchar_t*> names)
{
    KeySet keys;
    for (const wchar_t* name : names)
        keys.insert(g_Application.GetExtensionKey(name));
    return keys;
}

bool IsInTable(std::unique_ptr<KeySet>& table, std::initializer_list<const wchar_t*> names, int32_t key)
{
    CAutoLock lock(g_Application.GetExtensionTableLock());
    if (!table)
        table = std::make_unique<KeySet>(MakeKeySet(names));
    return table->count(key) != 0;
}

bool IsDefaultSize(SIZE size)
{
    const SIZE wanted = DefaultThumbnailSize();
    return size.cx == wanted.cx && size.cy == wanted.cy;
}

} // namespace

bool IsNotExecutableName(const std::wstring& path)
{
    // The whole extension: a key holds only its first two letters, and ".EXR"
    // pictures are no programs.
    const std::size_t slash = path.rfind(L'/');
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return true;
    std::wstring extension = path.substr(dot + 1);
    for (wchar_t& c : extension) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return extension != L"EXE" && extension != L"SCR" && extension != L"DLL";
}

bool IsImageExtensionKey(int32_t key)
{
    static std::unique_ptr<KeySet> table;
    return IsInTable(table, {L"x.JPG", L"x.TIF", L"x.GIF", L"x.BMP", L"x.PNG"}, key);
}

SIZE DefaultThumbnailSize()
{
    // Read by the workers while the user may change it: one read of both.
    SIZE size{};
    g_Application.ReadSettings([&size](const ApplicationSettings& settings) {
        size = SIZE{settings.ThumbCX, settings.ThumbCY};
    });
    return size;
}

FolderItemLoader::FolderItemLoader(ThumbnailCache& cache, SIZE thumbnailSize)
    : m_cache(&cache), m_status(&g_NullStatus), m_thumbnailSize(thumbnailSize)
{
}

FolderItemLoader::FolderItemLoader(SIZE thumbnailSize) : m_status(&g_NullStatus), m_thumbnailSize(thumbnailSize) {}

FolderItemLoader::FolderItemLoader(ThumbnailCache& cache) : FolderItemLoader(cache, DefaultThumbnailSize()) {}

FolderItemLoader::FolderItemLoader(ThumbnailCache& cache, FolderItem& item)
    : m_cache(&cache),
      m_status(&g_NullStatus),
      m_item(item),
      m_path(item.GetFilePath()),
      m_thumbnailSize(DefaultThumbnailSize())
{
    item.SetFlags(0, FolderItem::LoadPending);
}

void FolderItemLoader::LoadIcon(int32_t key)
{
    const bool cacheable = g_Application.IsIconCacheable(key);
    if (cacheable)
        m_item.m_iconIndex = g_Application.FindTypeIcon(key);
    if (m_item.m_iconIndex != -1)
        return;
    int index = -1;
    if (Platform::SystemIconIndexOfFile(m_path, index))
        m_item.m_iconIndex = index;
    if (cacheable)
        g_Application.SetTypeIcon(key, m_item.m_iconIndex);
}

bool FolderItemLoader::Load(CLoadAny* loader, SearchCriteria& options, bool force)
{
    if (!force && m_item.IsLoaded())
        return true;
    m_attempted = true;
    const int32_t key = g_Application.GetExtensionKey(m_path);
    if (m_item.m_iconIndex == -1)
        LoadIcon(key);

    if (loader != nullptr && m_item.IsFolder()) {
        if (g_Application.SettingValue(&ApplicationSettings::WalkFolders))
            BuildFolderPreview(*loader, force);
        return true;
    }
    const std::wstring cacheKey = ThumbnailCacheKey(m_path);
    // The cache holds thumbnails of the default size only: a job of another
    // size (a gallery's 160-pixel thumbnails) decodes its own.
    if (!force && m_cache != nullptr && IsDefaultSize(m_thumbnailSize) && m_cache->Lookup(cacheKey, m_item)) {
        m_imageLoaded = m_item.IsImage();
        return true;
    }
    if (loader != nullptr) {
        g_Application.SetLastOperation(m_path, kThumbnailingOperation);
        if (IsNotExecutableName(m_path)) {
            m_item.m_image->Free();
            bool loaded = false;
            try {
                ImageStreamThumbnail<IImageStream> sink(*m_item.m_image, options, m_thumbnailSize.cx, m_thumbnailSize.cy);
                loaded = loader->LoadFile(m_path, sink, *m_status);
            } catch (const std::exception&) {
                // One file that does not decode (or needs more memory than
                // there is) shows its icon; the pass goes on with the next.
                loaded = false;
            }
            m_imageLoaded = loaded && !m_item.m_image->Pages.empty();
        }
    }
    // Asked again: the user may have changed the size while the file decoded.
    if (m_imageLoaded && m_cache != nullptr && IsDefaultSize(m_thumbnailSize))
        m_cache->Store(cacheKey, m_item);
    return true;
}

void FolderItemLoader::BuildFolderPreview(CLoadAny& loader, bool force)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(Platform::WideToFileName(m_path), error);
    if (error)
        return;
    // A preview made before (the folder is loaded again) is replaced, not added to.
    m_item.m_image->Free();
    // Stepped without exceptions: a read that fails half-way (a network mount
    // gone) ends the count with what was seen.
    for (; !error && entries != std::filesystem::directory_iterator() && !m_status->IsCancelled();
         entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        const std::wstring name = Platform::FileNameToWide(entry.path().filename().native());
        if (!IsImageExtensionKey(g_Application.GetExtensionKey(name)))
            continue;
        // Only files count: a sub-folder named like an image (or a link back to
        // this folder) would start a preview of its own, endlessly.
        std::error_code kindError;
        if (!entry.is_regular_file(kindError))
            continue;
        ++m_imageFileCount;
        if (m_previewMade)
            continue;

        RefPtr<FolderItem> temporary(new RefObj<FolderItem>());
        if (!temporary->InitFromPath(CombinePath(m_path, name)))
            continue;
        LoadUnlistedItem(loader, *temporary, m_cache, m_thumbnailSize, g_EmptySearchCriteria, force, m_status);
        if (temporary->IsImage()) {
            {
                ImageStreamThumbnail<IImageStream> sink(*m_item.m_image, g_EmptySearchCriteria, m_thumbnailSize.cx / 2,
                                                        m_thumbnailSize.cy / 2);
                CopyImageToSink(*temporary->m_image, sink, g_NullStatus);
            }
            m_previewMade = !m_item.m_image->Pages.empty();
        }
    }
}

bool LoadUnlistedItem(CLoadAny& loader, FolderItem& item, ThumbnailCache* cache, SIZE size, SearchCriteria& options,
                      bool force, IStatus* status)
{
    const std::unique_ptr<FolderItemLoader> job =
        cache != nullptr ? std::make_unique<FolderItemLoader>(*cache, size) : std::make_unique<FolderItemLoader>(size);
    if (status != nullptr)
        job->m_status = status;
    if (!item.BeginLoad(*job))
        return false;
    job->Load(&loader, options, force);
    ComposeLoadedPages(*job);
    item.EndLoad(*job);
    return true;
}

void LoadSearchCandidate(CLoadAny& loader, FolderItem& item, ThumbnailCache* cache, SearchCriteria& options)
{
    LoadUnlistedItem(loader, item, cache, DefaultThumbnailSize(), options, false);
}

void ComposeLoadedPages(FolderItemLoader& job)
{
    Image& image = *job.m_item.m_image;
    if (!(job.m_imageLoaded || job.m_previewMade) || (image.Flags & ImageFlagAnimated) == 0 || image.Pages.size() < 2)
        return;
    Image frames = image;
    frames.Pages.clear();
    if (Image::CoalesceFrames(image, frames))
        image = frames;
}

} // namespace QV
