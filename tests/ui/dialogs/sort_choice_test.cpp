/*
 * Pins down the sort choice list, which is ordered by display text and not by key, and the lookup
 * that turns a key into an index in that list.
 */
#include "ui/dialogs/sort_choice.h"

#include <gtest/gtest.h>

namespace {

using namespace QV;

TEST(SortChoiceTest, ListsTheTwelveKeysByText)
{
    const auto entries = SortChoiceEntries();
    // Fatal on a mismatch, because front() and back() below are undefined on an empty list.
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries.front().text, L"Date Taken");
    EXPECT_EQ(entries.front().key, 17);
    EXPECT_EQ(entries.back().text, L"Image Width");
    EXPECT_EQ(entries.back().key, 8);
    // Strict less-than also rules out duplicate texts.
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].text, entries[i].text);
}

TEST(SortChoiceTest, FindsTheEntryOfAKeyOrNone)
{
    const auto entries = SortChoiceEntries();
    // A null text marks a key that must give -1, such as 12.
    struct {
        int32_t key;
        const wchar_t* text;
    } cases[] = {{17, L"Date Taken"}, {0, L"File Name"}, {10, L"Image Depth"}, {12, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        const int index = FindSortChoice(entries, c.key);
        if (c.text == nullptr) {
            EXPECT_EQ(index, -1) << c.key;
        } else {
            // Stops before a -1 could be used as an index.
            ASSERT_GE(index, 0) << c.key;
            EXPECT_EQ(entries[index].text, c.text);
        }
    }
}

} // namespace
