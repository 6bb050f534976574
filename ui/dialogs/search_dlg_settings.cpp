/*
 * Keeps the search dialog's choices in the program's settings and turns them into search criteria.
 * Load and Store open the settings and enter the section, then leave the values to Read and Write,
 * which must agree on each value's name and type. Month and Year are held as list positions, so
 * the lists built here must keep their order for a stored choice to keep its meaning.
 */
#include "ui/dialogs/search_dlg_settings.h"

#include <ctime>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "platform/string_table.h"

namespace QV {
namespace {

constexpr const wchar_t* kSearchSection = L"Search";

} // namespace

void SearchDlgSettings::Read(IPropertyArchive& archive)
{
    std::wstring text;
    // A stored empty text leaves Text as it was.
    if (archive.ReadString(L"Text", text) && !text.empty())
        Text = text;
    archive.ReadBool(L"OnlyShowImages", OnlyShowImages);
    archive.ReadBool(L"Size", Size);
    archive.ReadBool(L"DateModified", DateModified);
    archive.ReadBool(L"DateTaken", DateTaken);
    archive.ReadDword(L"SizeOption", SizeOption);
    archive.ReadDword(L"SizeKB", SizeKB);
    archive.ReadDword(L"NumberOfDays", NumberOfDays);
    archive.ReadDword(L"Month", Month);
    archive.ReadDword(L"Year", Year);
}

void SearchDlgSettings::Write(IPropertyArchive& archive) const
{
    archive.WriteString(L"Text", Text);
    archive.WriteBool(L"OnlyShowImages", OnlyShowImages);
    archive.WriteBool(L"Size", Size);
    archive.WriteBool(L"DateModified", DateModified);
    archive.WriteBool(L"DateTaken", DateTaken);
    archive.WriteDword(L"SizeOption", SizeOption);
    archive.WriteDword(L"SizeKB", SizeKB);
    archive.WriteDword(L"NumberOfDays", NumberOfDays);
    archive.WriteDword(L"Month", Month);
    archive.WriteDword(L"Year", Year);
}

void SearchDlgSettings::Load()
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    // Returning here leaves the members untouched, and EndReadSection is reached only after a
    // section was started.
    if (!archive.IsOpen() || !archive.StartReadSection(kSearchSection))
        return;
    Read(archive);
    archive.EndReadSection();
}

void SearchDlgSettings::Store() const
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    if (!archive.IsOpen() || !archive.StartWriteSection(kSearchSection))
        return;
    Write(archive);
    archive.EndWriteSection();
}

SearchCriteria SearchDlgSettings::ToCriteria(const std::vector<int>& years) const
{
    // The index may come from the settings, so it is checked: with years 2024 to 2015, Year 3
    // gives 2021 and Year 10 gives 0.
    const uint32_t year = Year < years.size() ? static_cast<uint32_t>(years[Year]) : 0;
    return SearchCriteria(Text, OnlyShowImages, Size, SizeOption, static_cast<int32_t>(SizeKB), DateModified,
                          static_cast<int32_t>(NumberOfDays), DateTaken, Month, year);
}

std::vector<std::wstring> MonthNames()
{
    // The order sets the month numbers, not the ids, which have gaps: 368 is entry 0, 598 entry
    // 12.
    constexpr unsigned kIds[] = {368, 369, 372, 373, 374, 375, 376, 377, 378, 379, 420, 597, 598};
    std::vector<std::wstring> names;
    for (unsigned id : kIds)
        names.push_back(Platform::LoadString(id));
    return names;
}

std::vector<int> YearsBefore(int current)
{
    std::vector<int> years;
    for (int i = 0; i < 10; ++i)
        years.push_back(current - i);
    return years;
}

int CurrentUtcYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm_year counts from 1900, so 124 means 2024.
    return utc.tm_year + 1900;
}

} // namespace QV
