/*
 * Checks the filter of a file search: which images the date taken and the texts rule out, and how
 * the two working flags behave. Matched records that a test has passed, and NameMatched that the
 * file name already held the text, which makes the text test unnecessary. Both flags belong to a
 * running match and not to the criteria, so copying leaves them behind.
 */
#include "base/search_criteria.h"

#include <gtest/gtest.h>

#include <ctime>

#include "base/process_globals.h"
#include "platform/file_time.h"

namespace {

using QV::SearchCriteria;

// Reads the fields as UTC, so results don't depend on the machine's time zone. The tm fields count
// years from 1900 and months from 0: July 2009 becomes 109 and 6.
FILETIME At(int year, int month, int day, int hour = 12)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    return QV::Platform::TimespecToFileTime({timegm(&fields), 0});
}

// The criteria of a search dialog: working flags cleared as a matching run starts.
SearchCriteria Search(std::wstring text, bool dateTaken = false, uint32_t month = 0, uint32_t year = 0)
{
    // The order is text, images only, size test, size option, size in KB, modified test, number of
    // days, taken test, month, year. Month 0 accepts the whole year.
    SearchCriteria criteria(std::move(text), false, false, 0, 0, false, 0, dateTaken, month, year);
    criteria.Matched = false;
    criteria.NameMatched = false;
    return criteria;
}

TEST(SearchCriteria, TheEmptyCriteriaMatchEverythingAndStayUnchanged)
{
    SearchCriteria fresh;
    // Pointers, so that the shared global itself is tested and not a copy of it.
    for (SearchCriteria* criteria : {&g_EmptySearchCriteria, &fresh}) {
        EXPECT_TRUE(criteria->Text.empty());
        EXPECT_FALSE(criteria->DateTaken);
        EXPECT_TRUE(criteria->MatchImageInfo(FILETIME{}, L"", L"", L""));
        EXPECT_TRUE(criteria->Matched);
        EXPECT_TRUE(criteria->NameMatched);
    }
}

TEST(SearchCriteria, MatchImageInfoTestsTheDateTakenAndTheTexts)
{
    struct Case {
        const char* name;
        SearchCriteria criteria;
        FILETIME taken;
        std::wstring title;
        bool expected;
        bool matchedAfter;  // a passed test leaves its mark even when a later one fails
    };
    // The first two rows lie either side of the end of July: 23:00 on the 31st belongs to the
    // month, 00:00 on 1 August does not.
    const Case cases[] = {
        {"July 2009, taken on its last day", Search(L"", true, 7, 2009), At(2009, 7, 31, 23), L"", true, true},
        {"July 2009, taken on 1 August", Search(L"", true, 7, 2009), At(2009, 8, 1, 0), L"", false, false},
        {"any month of 2009", Search(L"", true, 0, 2009), At(2009, 8, 1), L"", true, true},
        {"no date taken", Search(L"", true, 0, 2009), FILETIME{}, L"", false, false},
        {"text in the title, any case", Search(L"harbour"), At(2009, 1, 1), L"Old HARBOUR at dusk", true, true},
        {"text nowhere", Search(L"harbour"), At(2009, 1, 1), L"Mountains", false, false},
        // False means ruled out, never "not known yet": the decode goes on.
        {"no test on: nothing is ruled out", Search(L""), At(2009, 1, 1), L"", true, false},
        {"date passes, text fails", Search(L"x", true, 0, 2009), At(2009, 1, 1), L"y", false, true},
    };
    for (const Case& c : cases) {
        SearchCriteria criteria = c.criteria;
        // Copying the criteria set both flags to true, so the starting values of the row are put
        // back; otherwise matchedAfter could not tell whether a test had passed.
        criteria.Matched = c.criteria.Matched;
        criteria.NameMatched = c.criteria.NameMatched;
        EXPECT_EQ(criteria.MatchImageInfo(c.taken, c.title, L"", L""), c.expected) << c.name;
        EXPECT_EQ(criteria.Matched, c.matchedAfter) << c.name;
    }
}

TEST(SearchCriteria, TextsAreSearchedInTagsAndDescriptionAndSkippedAfterANameMatch)
{
    SearchCriteria criteria = Search(L"Boat");
    // Part of a word is enough and case is ignored: "Boat" is found in "boats".
    EXPECT_TRUE(criteria.MatchTexts(L"", L"sea; boats", L""));
    EXPECT_TRUE(criteria.MatchTexts(L"", L"", L"a boat"));
    EXPECT_FALSE(criteria.MatchTexts(L"sea", L"sky", L"sand"));

    criteria.NameMatched = true;  // the file name held the text already
    EXPECT_TRUE(criteria.MatchImageInfo(FILETIME{}, L"sea", L"sky", L"sand"));
}

TEST(SearchCriteria, CopiesTakeTheValuesButNotTheWorkingFlags)
{
    // Each value differs from what Search gives the target, so a field left out of the assignment
    // would show.
    SearchCriteria source(L"a", true, true, 1, 100, true, 7, true, 3, 2010);
    source.Matched = false;
    source.NameMatched = false;
    SearchCriteria target = Search(L"b");
    target.Matched = true;
    // Assignment keeps the target's own flags: Matched stays true although the source has false.
    target = source;
    EXPECT_EQ(target.Text, L"a");
    EXPECT_TRUE(target.OnlyShowImages && target.Size && target.DateModified && target.DateTaken);
    EXPECT_EQ(target.SizeOption, 1u);
    EXPECT_EQ(target.SizeKB, 100);
    EXPECT_EQ(target.NumberOfDays, 7);
    EXPECT_EQ(target.Month, 3u);
    EXPECT_EQ(target.Year, 2010u);
    EXPECT_TRUE(target.Matched);
    EXPECT_FALSE(target.NameMatched);
    // A newly constructed copy has no flags of its own to keep and starts with both true, whatever
    // the source holds.
    const SearchCriteria copy(source);
    EXPECT_TRUE(copy.Matched && copy.NameMatched);
}

} // namespace
