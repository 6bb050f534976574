/*
 * Checks both directions between tags and the entries of the tag box: MakeTagBoxEntries writes
 * "tag (count)" lines in sorted order, and TagOfTagBoxText gets the tag back from such a line or
 * from typed text.
 */
#include "mainframe/bars/tag_box_text.h"

#include <gtest/gtest.h>

#include "base/text_format.h"

namespace {

TEST(TagOfTagBoxText, TheCountPartIsDroppedAndTheRestTrimmed)
{
    struct Case {
        std::wstring text;
        const wchar_t* tag;
    };
    // Only the count at the end goes, so "Kids (school) (12)" keeps its first bracket.
    const Case cases[] = {
        {QV::Format(L"%s (%d)", std::wstring(L"Favourite"), 3), L"Favourite"},
        {L"Favourite", L"Favourite"},
        {L"  Holiday 2020 \t", L"Holiday 2020"},
        {L"Kids (school) (12)", L"Kids (school)"},
        {L"(4)", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(TagOfTagBoxText(c.text), c.tag);
    }
}

} // namespace

namespace {

TEST(TagOfTagBoxText, TheEntriesAlwaysOfferFavouriteAndComeBackAsTheirTags)
{
    EXPECT_EQ(MakeTagBoxEntries({}), (std::vector<std::wstring>{L"Favourite (0)"}));
    // "Favourite" has a count of its own here and must not be offered a second time with 0.
    const std::vector<std::wstring> entries = MakeTagBoxEntries({{L"Sea", 2}, {L"Favourite", 3}, {L"Beach (old)", 1}});
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"Beach (old) (1)", L"Favourite (3)", L"Sea (2)"}));
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(TagOfTagBoxText(entries[i]), (std::vector<std::wstring>{L"Beach (old)", L"Favourite", L"Sea"}[i]));
}

} // namespace
