/*
 * Turns numbers, sizes and file times into text. One helper splits a file time into calendar
 * fields. Dates and times then follow the user's settings, while the date stamp keeps a fixed
 * digit layout.
 */
#include "base/text_format.h"

#include "platform/locale_format.h"
#include "platform/system_time.h"

namespace QV {
namespace {

constexpr uint64_t kKilobyte = 1024;
constexpr uint64_t kMegabyte = 1024 * 1024;

SYSTEMTIME Fields(const FILETIME& time)
{
    SYSTEMTIME fields{};
    Platform::FileTimeToSystemTime(time, fields);
    return fields;
}

} // namespace

std::wstring IntToString(int value) { return std::to_wstring(value); }

std::wstring LongToString(long value) { return std::to_wstring(value); }

std::wstring FormatFileSize(uint64_t bytes)
{
    // Exactly 1,048,576 bytes still counts as kilobytes: 1024.00 before the user's number format
    // is applied.
    const bool kilobytes = bytes <= kMegabyte;
    const uint64_t divisor = kilobytes ? kKilobyte : kMegabyte;
    // 1,536 bytes leave a remainder of 512, giving 50 and so 1.50; the result never passes 99.
    const uint64_t hundredths = bytes % divisor * 100 / divisor;
    const std::wstring number = Format(L"%d.%02d", bytes / divisor, hundredths);
    return Platform::FormatNumber(number, Platform::UserNumberFormat()) + (kilobytes ? L" kb" : L" mb");
}

std::wstring FormatDate(const FILETIME& time, DWORD /*locale*/, bool shortDate)
{
    return Platform::FormatUserDate(Fields(time), shortDate);
}

std::wstring FormatTime(const FILETIME& time, DWORD /*locale*/) { return Platform::FormatUserTime(Fields(time)); }

std::wstring FormatDateStamp(const FILETIME& time)
{
    const SYSTEMTIME fields = Fields(time);
    return Format(L"%04d%02d%02d", fields.wYear, fields.wMonth, fields.wDay);
}

} // namespace QV
