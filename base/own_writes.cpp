/*
 * Remembers how noted files stood and tells later whether a file is still in that state. Note
 * stores a file's information under its normalized path; IsOwn queries the file afresh and
 * compares. Both do the file query before taking the one mutex that guards the shared list.
 */
#include "base/own_writes.h"

#include <deque>
#include <mutex>
#include <utility>

#include "base/path_helpers.h"
#include "platform/file_handle.h"

namespace QV {
namespace {

struct OwnWrite {
    std::wstring path;
    Platform::FileInformation file;
};

bool SameFileTime(FILETIME a, FILETIME b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Comparing the object tells apart another file put at the same path. The change time also exposes
// a rewrite that kept the size and restored the write time.
bool StillAsWritten(const Platform::FileInformation& then, const Platform::FileInformation& now)
{
    return Platform::IsSameObject(then, now) && then.size == now.size &&
           SameFileTime(then.lastWriteTime, now.lastWriteTime) && SameFileTime(then.lastChangeTime, now.lastChangeTime);
}

struct OwnWriteRecords {
    std::mutex lock;
    std::deque<OwnWrite> newestFirst;
};

OwnWriteRecords& Records()
{
    static OwnWriteRecords records;
    return records;
}

} // namespace

void OwnWrites::Note(const std::wstring& path)
{
    std::wstring key = path;
    NormalizePath(key);
    Platform::FileInformation file;
    if (!Platform::GetFileInformation(key, file))
        return;
    OwnWriteRecords& records = Records();
    std::lock_guard guard(records.lock);
    // Keeps at most one record per path, the latest. This must run before the next line moves the
    // key away.
    std::erase_if(records.newestFirst, [&key](const OwnWrite& write) { return write.path == key; });
    records.newestFirst.push_front(OwnWrite{std::move(key), file});
    // Each call adds at most one record, so dropping one, the oldest, restores the limit.
    if (records.newestFirst.size() > kRemembered)
        records.newestFirst.pop_back();
}

bool OwnWrites::IsOwn(std::wstring_view path, FILETIME time)
{
    std::wstring key(path);
    NormalizePath(key);
    Platform::FileInformation now;
    if (!Platform::GetFileInformation(key, now))
        return false;
    OwnWriteRecords& records = Records();
    std::lock_guard guard(records.lock);
    for (const OwnWrite& write : records.newestFirst)
        if (write.path == key)
            return SameFileTime(write.file.lastWriteTime, time) && StillAsWritten(write.file, now);
    return false;
}

} // namespace QV
