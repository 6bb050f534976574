/*
 * Reads the user's separators and date and time forms from the environment's locale and writes
 * numbers, dates and times with them. UserNumberFormat, FormatUserDate and FormatUserTime each
 * open a UserLocale for the one category they need and free it before returning, so nothing here
 * sets the program's global locale. FormatNumber opens no locale: it works on the text and the
 * NumberFormat passed in, so one format can serve many numbers.
 */
#include "platform/locale_format.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <climits>
#include <ctime>

#include "platform/text.h"

namespace QV::Platform {
namespace {

// The user's locale for one category, or the C locale when the environment names
// one that is not installed.
class UserLocale {
public:
    explicit UserLocale(int categoryMask)
        : m_locale(newlocale(categoryMask, "", static_cast<locale_t>(0)))
    {
        if (m_locale == static_cast<locale_t>(0))
            m_locale = newlocale(categoryMask, "C", static_cast<locale_t>(0));
    }
    ~UserLocale()
    {
        if (m_locale != static_cast<locale_t>(0))
            freelocale(m_locale);
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

    std::wstring Item(nl_item item) const { return AnsiToWide(nl_langinfo_l(item, m_locale)); }
    // The grouping is a row of byte values, not characters, so it is kept without conversion.
    std::string RawItem(nl_item item) const { return nl_langinfo_l(item, m_locale); }

    std::wstring Format(const char* pattern, const SYSTEMTIME& time) const
    {
        struct tm fields {};
        // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2. The weekday
        // is copied, not worked out from the date, so a long date needs wDayOfWeek filled in.
        fields.tm_year = time.wYear - 1900;
        fields.tm_mon = time.wMonth - 1;
        fields.tm_mday = time.wDay;
        fields.tm_wday = time.wDayOfWeek;
        fields.tm_hour = time.wHour;
        fields.tm_min = time.wMinute;
        fields.tm_sec = time.wSecond;
        char buffer[256];
        // A result that does not fit the buffer gives length 0, hence an empty text.
        const std::size_t length = strftime_l(buffer, sizeof buffer, pattern, &fields, m_locale);
        return AnsiToWide(std::string_view(buffer, length));
    }

private:
    locale_t m_locale;
};

} // namespace

NumberFormat UserNumberFormat()
{
    const UserLocale locale(LC_NUMERIC_MASK);
    NumberFormat format;
    format.decimalSeparator = locale.Item(RADIXCHAR);
    format.thousandsSeparator = locale.Item(THOUSEP);
    format.grouping = locale.RawItem(GROUPING);
    if (format.decimalSeparator.empty())
        format.decimalSeparator = L".";
    return format;
}

std::wstring FormatNumber(std::wstring_view number, const NumberFormat& format)
{
    std::wstring_view sign;
    // The sign is set aside so that it does not count as a digit: -123 would otherwise become
    // -,123.
    if (!number.empty() && number.front() == L'-') {
        sign = number.substr(0, 1);
        number.remove_prefix(1);
    }
    const std::size_t point = number.find(L'.');
    std::wstring_view digits = number.substr(0, point);
    std::wstring_view fraction = point == std::wstring_view::npos ? std::wstring_view() : number.substr(point + 1);

    // Groups are cut from the right, so collect them backwards.
    std::wstring grouped;
    std::size_t groupIndex = 0;
    int groupSize = format.grouping.empty() ? 0 : format.grouping[0];
    while (!digits.empty()) {
        // Without a separator or a usable size the remaining digits go in one piece, which ends
        // the loop.
        const bool grouping = !format.thousandsSeparator.empty() && groupSize > 0 && groupSize != CHAR_MAX;
        const std::size_t take = grouping ? std::min<std::size_t>(groupSize, digits.size()) : digits.size();
        grouped.insert(0, digits.substr(digits.size() - take));
        digits.remove_suffix(take);
        if (!digits.empty())
            grouped.insert(0, format.thousandsSeparator);
        // At the last size the index stays, so that size repeats: sizes 3 and 2 cut 1234567 into
        // 567, 34 and 12, giving 12,34,567.
        if (groupIndex + 1 < format.grouping.size())
            groupSize = format.grouping[++groupIndex];
    }
    std::wstring result(sign);
    result += grouped;
    if (!fraction.empty()) {
        result += format.decimalSeparator;
        result += fraction;
    }
    return result;
}

std::wstring FormatUserDate(const SYSTEMTIME& time, bool shortDate)
{
    // The C library has no long date of its own; weekday, day, month name and year
    // in the locale's words read well in every language.
    return UserLocale(LC_TIME_MASK).Format(shortDate ? "%x" : "%A, %-d %B %Y", time);
}

std::wstring FormatUserTime(const SYSTEMTIME& time) { return UserLocale(LC_TIME_MASK).Format("%X", time); }

} // namespace QV::Platform
