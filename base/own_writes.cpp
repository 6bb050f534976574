#include "base/own_writes.h"

#include <deque>
#include <mutex>
#include <utility>

#include "base/path_helpers.h"

namespace QV {
namespace {

struct OwnWrite {
    std::wstring path;
    FILETIME time;
};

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
    const FILETIME time = GetFileWriteTime(key);
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0)
        return;
    OwnWriteRecords& records = Records();
    std::lock_guard guard(records.lock);
    std::erase_if(records.newestFirst, [&key](const OwnWrite& write) { return write.path == key; });
    records.newestFirst.push_front(OwnWrite{std::move(key), time});
    if (records.newestFirst.size() > kRemembered)
        records.newestFirst.pop_back();
}

bool OwnWrites::IsOwn(std::wstring_view path, FILETIME time)
{
    std::wstring key(path);
    NormalizePath(key);
    OwnWriteRecords& records = Records();
    std::lock_guard guard(records.lock);
    for (const OwnWrite& write : records.newestFirst)
        if (write.path == key)
            return write.time.dwLowDateTime == time.dwLowDateTime && write.time.dwHighDateTime == time.dwHighDateTime;
    return false;
}

} // namespace QV
