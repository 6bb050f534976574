// What the image search dialog remembers (section "Search" of the program's
// settings) and the month and year lists it and the search bar offer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/search_criteria.h"

namespace QV {

class IPropertyArchive;

struct SearchDlgSettings {
    std::wstring Text;
    bool OnlyShowImages = false;
    bool Size = false;
    bool DateModified = false;
    bool DateTaken = false;
    uint32_t SizeOption = 0;  // 0 "at Least", 1 "at Most"
    uint32_t SizeKB = 100;
    uint32_t NumberOfDays = 30;
    uint32_t Month = 0;  // index in the month list; 0 = any month
    uint32_t Year = 0;   // index in the year list; 0 = this year

    // Each value only when present (the text only when not empty).
    void Read(IPropertyArchive& archive);
    void Write(IPropertyArchive& archive) const;
    // Through the program's settings; nothing when they cannot be opened.
    void Load();
    void Store() const;
    // The criteria, with the year shown at index Year of `years`.
    SearchCriteria ToCriteria(const std::vector<int>& years) const;
};

// "Any Month", then January to December: entry i is month i.
std::vector<std::wstring> MonthNames();
// Ten years, `current` first, then each year before it.
std::vector<int> YearsBefore(int current);
// The current year of the system clock, in UTC.
int CurrentUtcYear();

} // namespace QV
