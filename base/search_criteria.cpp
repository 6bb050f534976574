#include "base/search_criteria.h"

#include <utility>

#include "base/search_node_list.h"
#include "platform/system_time.h"

namespace QV {

SearchCriteria::SearchCriteria(std::wstring text) : Text(std::move(text)) {}

SearchCriteria::SearchCriteria(std::wstring text, bool onlyShowImages, bool size, uint32_t sizeOption,
                               int32_t sizeKB, bool dateModified, int32_t numberOfDays, bool dateTaken,
                               uint32_t month, uint32_t year)
    : Text(std::move(text))
    , OnlyShowImages(onlyShowImages)
    , Size(size)
    , SizeOption(sizeOption)
    , SizeKB(sizeKB)
    , DateModified(dateModified)
    , NumberOfDays(numberOfDays)
    , DateTaken(dateTaken)
    , Month(month)
    , Year(year)
{
}

SearchCriteria::SearchCriteria(const SearchCriteria& other)
{
    *this = other;
}

SearchCriteria& SearchCriteria::operator=(const SearchCriteria& other)
{
    Text = other.Text;
    OnlyShowImages = other.OnlyShowImages;
    Size = other.Size;
    SizeOption = other.SizeOption;
    SizeKB = other.SizeKB;
    DateModified = other.DateModified;
    NumberOfDays = other.NumberOfDays;
    DateTaken = other.DateTaken;
    Month = other.Month;
    Year = other.Year;
    return *this;
}

bool SearchCriteria::MatchImageInfo(const FILETIME& dateTaken, const std::wstring& title, const std::wstring& tags,
                                    const std::wstring& description)
{
    // The flag is written only when it changes: the process-wide empty criteria
    // are read by several decoding threads at once.
    if (DateTaken) {
        if (!MatchDateTaken(dateTaken))
            return false;
        if (!Matched)
            Matched = true;
    }
    if (!Text.empty()) {
        if (!NameMatched && !MatchTexts(title, tags, description))
            return false;
        if (!Matched)
            Matched = true;
    }
    // False means ruled out: with no test on the metadata nothing is known yet,
    // and the decode goes on to the pixels (an "only images" search needs them).
    return true;
}

bool SearchCriteria::MatchDateTaken(const FILETIME& dateTaken) const
{
    SYSTEMTIME fields{};
    if (!Platform::FileTimeToSystemTime(dateTaken, fields))
        return false;
    return fields.wYear == Year && (Month == 0 || fields.wMonth == Month);
}

bool SearchCriteria::MatchTexts(const std::wstring& title, const std::wstring& tags,
                                const std::wstring& description) const
{
    CSearchNodeList expression;
    expression.Parse(Text);
    if (expression.GetCount() == 0)
        return false;
    return expression.Match(title) || expression.Match(tags) || expression.Match(description);
}

} // namespace QV
