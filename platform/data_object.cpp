/*
 * Gives clipboard format names their numbers, finds the name behind a number, and releases storage
 * media. Registration and name lookup share one process-wide table under one lock. Names are only
 * appended, so a number keeps its name until the process ends.
 */
#include "platform/data_object.h"

#include <mutex>
#include <vector>

namespace QV::Platform {
namespace {

// The registered names in order of registration: format kFirstRegisteredFormat + i is names[i].
struct FormatTable {
    std::mutex lock;
    std::vector<std::wstring> names;
};

FormatTable& Formats()
{
    static FormatTable table;
    return table;
}

// Format names are ASCII in practice (MIME types and the platform's names):
// letters compare without case, everything else exactly.
bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const wchar_t x = a[i] >= L'A' && a[i] <= L'Z' ? a[i] + (L'a' - L'A') : a[i];
        const wchar_t y = b[i] >= L'A' && b[i] <= L'Z' ? b[i] + (L'a' - L'A') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

CLIPFORMAT RegisterClipboardFormatW(const wchar_t* name)
{
    if (name == nullptr || *name == L'\0')
        return 0;
    FormatTable& table = Formats();
    // Held over both the search and the append, so that two threads registering the same new name
    // get one number.
    std::lock_guard<std::mutex> guard(table.lock);
    const std::wstring wanted(name);
    for (std::size_t i = 0; i < table.names.size(); ++i)
        if (SameNameIgnoringCase(table.names[i], wanted))
            return static_cast<CLIPFORMAT>(kFirstRegisteredFormat + i);
    // A format number has 16 bits: from 0xC000 there is room for 0x4000 names, the last being
    // 0xFFFF. A name already in the table is still found when it is full.
    if (table.names.size() >= 0x10000u - kFirstRegisteredFormat)
        return 0;
    table.names.push_back(wanted);
    return static_cast<CLIPFORMAT>(kFirstRegisteredFormat + table.names.size() - 1);
}

bool GetClipboardFormatNameW(CLIPFORMAT format, std::wstring& name)
{
    FormatTable& table = Formats();
    std::lock_guard<std::mutex> guard(table.lock);
    if (format < kFirstRegisteredFormat || std::size_t{format} - kFirstRegisteredFormat >= table.names.size())
        return false;
    name = table.names[format - kFirstRegisteredFormat];
    return true;
}

void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (medium == nullptr)
        return;
    // The release object and GlobalFree exclude each other. The medium is then reset to TYMED_NULL
    // without a release object, so a second call frees nothing.
    if (medium->pUnkForRelease != nullptr)
        medium->pUnkForRelease->Release();
    else if (medium->tymed == TYMED_HGLOBAL)
        GlobalFree(medium->hGlobal);
    *medium = STGMEDIUM{TYMED_NULL, nullptr, nullptr};
}

} // namespace QV::Platform
