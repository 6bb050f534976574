// The dates taken of a folder's pictures before the folder is first sorted by
// them: a listing knows only the files' times, and the thumbnail worker reads
// the pictures after the sort. Each picture's date comes from the thumbnail
// cache, else, for a JPEG file, from its metadata alone, without decoding its
// pixels; other files keep what the listing knows (their creation time stands
// in). UI thread; the folder's lock is taken only to pick the items and to
// write each date, so a worker may still be handing items back.
#pragma once

class ImageLoaderRegistry;

namespace QV {

class Folder;
class ThumbnailCache;

class DateTakenReader {
public:
    // The registry and the cache (null: none) outlive the reader.
    DateTakenReader(const ImageLoaderRegistry& registry, ThumbnailCache* cache);

    // Every file item of `folder` that holds nothing of its picture yet (and
    // is not being loaded) gets its date taken where one can be read; a file
    // that cannot be read is passed over.
    void ReadInto(Folder& folder);

private:
    const ImageLoaderRegistry& m_registry;
    ThumbnailCache* m_cache;
};

} // namespace QV
