/*
 * Checks that the search dialog's settings come back from Store and Load unchanged, and how
 * ToCriteria turns them into a search. The year is kept as a position in the list YearsBefore
 * makes, so its meaning depends on the year that list starts from. A last test fixes the month and
 * year lists these positions refer to.
 */
#include "ui/dialogs/search_dlg_settings.h"

#include <gtest/gtest.h>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

class SearchDlgSettingsTest : public ::testing::Test {
protected:
    fx::TempFolder folder;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(SearchDlgSettingsTest, FirstUseGivesTheDefaults)
{
    SearchDlgSettings settings;
    settings.Load();
    EXPECT_EQ(settings.Text, L"");
    EXPECT_FALSE(settings.OnlyShowImages || settings.Size || settings.DateModified || settings.DateTaken);
    EXPECT_EQ(settings.SizeOption, 0u);
    EXPECT_EQ(settings.SizeKB, 100u);
    EXPECT_EQ(settings.NumberOfDays, 30u);
    EXPECT_EQ(settings.Month, 0u);
    EXPECT_EQ(settings.Year, 0u);
}

TEST_F(SearchDlgSettingsTest, StoresEveryValueAndTheYearAsItsPosition)
{
    SearchDlgSettings edited;
    edited.Text = L"AND cat";
    // The other two flags stay false, so values stored under each other's names would show.
    edited.OnlyShowImages = edited.DateTaken = true;
    edited.SizeOption = 1;
    edited.SizeKB = 250;
    edited.NumberOfDays = 7;
    // The month list begins with Any Month at 0, so 12 is December.
    edited.Month = 12;
    edited.Year = 5;
    edited.Store();
    SearchDlgSettings read;
    read.Load();
    EXPECT_EQ(read.Text, L"AND cat");
    EXPECT_TRUE(read.OnlyShowImages && read.DateTaken);
    EXPECT_FALSE(read.Size || read.DateModified);
    EXPECT_EQ(read.SizeOption, 1u);
    EXPECT_EQ(read.SizeKB, 250u);
    EXPECT_EQ(read.NumberOfDays, 7u);
    EXPECT_EQ(read.Month, 12u);
    EXPECT_EQ(read.Year, 5u);
    // The list counts down from 2026 at position 0, so position 5 is 2021.
    const SearchCriteria criteria = read.ToCriteria(YearsBefore(2026));
    EXPECT_EQ(criteria.Year, 2021u);
    EXPECT_EQ(criteria.Month, 12u);
    EXPECT_EQ(criteria.SizeKB, 250);
    // A position beyond the list gives no year.
    read.Year = 10;
    // The list holds ten years at positions 0 to 9, so 10 is the first one past its end.
    EXPECT_EQ(read.ToCriteria(YearsBefore(2026)).Year, 0u);
}

TEST(MonthYearListsTest, MonthIndexIsTheMonthAndYearsCountDown)
{
    const auto months = MonthNames();
    ASSERT_EQ(months.size(), 13u);
    EXPECT_EQ(months[0], L"Any Month");
    EXPECT_EQ(months[1], L"January");
    EXPECT_EQ(months[10], L"October");
    EXPECT_EQ(months[12], L"December");
    EXPECT_EQ(YearsBefore(2026), (std::vector<int>{2026, 2025, 2024, 2023, 2022, 2021, 2020, 2019, 2018, 2017}));
    // Only a lower bound, because the result moves on with the clock.
    EXPECT_GE(CurrentUtcYear(), 2024);
}

} // namespace
