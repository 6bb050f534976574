// The dates taken of a folder's pictures before it is sorted by them: a
// listing knows only the files' times, and the thumbnail worker reads the
// pictures after the sort. Each picture's date comes from the thumbnail cache,
// else from the file's metadata, in whatever format its content is, as the
// thumbnail worker's load would give it, without decoding any pixel; files
// without one keep what the listing knows (their creation time stands in).
// The thumbnail worker runs it before a pass; the folder's lock is taken only
// to pick the items and to write each date.
#pragma once

#include <atomic>

class CLoadAny;

namespace QV {

class Folder;
class ThumbnailCache;

class DateTakenReader {
public:
    // The front end and the cache (null: none) outlive the reader.
    DateTakenReader(CLoadAny& loader, ThumbnailCache* cache);

    // Every file item of `folder` that holds nothing of its picture yet (and
    // is not being loaded) gets its date taken where one can be read; a file
    // that cannot be read is passed over. Stops between files once `stop` is
    // set. The number of items that got a date.
    int ReadInto(Folder& folder, const std::atomic<bool>& stop);

private:
    CLoadAny& m_loader;
    ThumbnailCache* m_cache;
};

} // namespace QV
