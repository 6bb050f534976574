// The loading job of one folder item: made by the thread that loads, it carries
// a copy of the item and its path, and collects what the load found: the type
// icon, a thumbnail from the cache or decoded from the file, or for a folder a
// preview from the first image inside it and the count of its image files. The
// item itself is only touched by FolderItem::BeginLoad and FolderItem::EndLoad.
// Used by the thumbnail worker, the search and the web gallery.
#pragma once

#include <cstdint>
#include <string>

#include "base/referenced.h"
#include "folder/folder_item.h"
#include "platform/win_types.h"

class CLoadAny;

namespace QV {

class SearchCriteria;
class ThumbnailCache;
class IStatus;

// A file that is no program or library, whose files are never decoded (whole
// extensions ".EXE", ".SCR", ".DLL", any case), and the extension keys of the
// files a folder preview looks at (".JPG", ".TIF", ".GIF", ".BMP", ".PNG", by
// their first two letters). Safe from any thread.
bool IsNotExecutableName(const std::wstring& path);
bool IsImageExtensionKey(int32_t key);

class FolderItemLoader {
public:
    // An empty item copy and path; thumbnails of the default size are looked
    // up in and stored to `cache`.
    FolderItemLoader(ThumbnailCache& cache, SIZE thumbnailSize);
    // The same at the default thumbnail size ("ThumbCX", "ThumbCY").
    explicit FolderItemLoader(ThumbnailCache& cache);
    // A job on a copy of `item` and its full path, at the default size; the
    // item is marked pending (whether or not it is loaded already).
    FolderItemLoader(ThumbnailCache& cache, FolderItem& item);
    // A job without a cache: nothing is looked up or stored.
    explicit FolderItemLoader(SIZE thumbnailSize);
    FolderItemLoader(const FolderItemLoader&) = delete;
    FolderItemLoader& operator=(const FolderItemLoader&) = delete;

    std::wstring GetPath() const { return m_path; }

    // Runs the job: the icon; for a folder (given a loader set and the
    // "WalkFolders" setting) the preview; else the cache (for a job of the
    // default size only) and, given a loader set, the decode of a regular
    // file into a thumbnail no larger than the job's size. `options` go to
    // the thumbnail sink (the search's criteria may skip the pixels). `force`
    // reloads a loaded item and skips the cache lookup. A thumbnail decoded at the default size is stored in the cache.
    // The outcome is in the fields; a file that cannot be decoded leaves
    // m_imageLoaded false. Always true.
    bool Load(CLoadAny* loader, SearchCriteria& options, bool force);
    // The folder part of Load: the first image file inside the folder that
    // decodes becomes the preview, at half the thumbnail size; every image
    // file inside is counted.
    void BuildFolderPreview(CLoadAny& loader, bool force);

    // The cache of thumbnails; null for a job without one.
    ThumbnailCache* m_cache = nullptr;
    // What the decodes report to and ask whether to stop; the thumbnail worker
    // gives its own, which its cancel and the process's stop reach.
    IStatus* m_status;
    // The copy of the item being loaded; the result lands in it.
    ScopeObj<FolderItem> m_item;
    std::wstring m_path;
    // A thumbnail with at least one page was decoded or found in the cache.
    bool m_imageLoaded = false;
    // A folder preview with at least one page was built.
    bool m_previewMade = false;
    bool m_attempted = false;
    int32_t m_imageFileCount = 0;
    // The largest size the thumbnail may have.
    SIZE m_thumbnailSize;

private:
    void LoadIcon(int32_t key);
};

// After a load: an animated thumbnail or preview of two or more pages becomes
// full frames of the whole animation (everything else about it kept), so that
// the folder can show them one after another.
void ComposeLoadedPages(FolderItemLoader& job);

// Loads an item that is in no folder (so no lock is involved) the way the
// thumbnail worker loads a listed one: a job on a copy of the item at `size`,
// through `cache` when there is one, the load with `options` as the load
// options, the frames of an animation, and the hand-back to the item. Nothing
// for an item loaded already; true when the job ran.
bool LoadUnlistedItem(CLoadAny& loader, FolderItem& item, ThumbnailCache* cache, SIZE size, SearchCriteria& options,
                      bool force, IStatus* status = nullptr);

// The search's load of a candidate before its tests: an unlisted load at the
// default size, the search's criteria as the load options (they may stop the
// decode after the metadata), no force. The default that the criteria's item
// test reaches through its seam (folder/search_criteria_item.h).
void LoadSearchCandidate(CLoadAny& loader, FolderItem& item, ThumbnailCache* cache, SearchCriteria& options);

// The default thumbnail size of the settings.
SIZE DefaultThumbnailSize();

} // namespace QV
