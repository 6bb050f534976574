/*
 * Parses semicolon-separated text with TagSet and compares the set written back as text.
 */
#include "base/tag_set.h"

#include <gtest/gtest.h>

namespace {

TEST(TagSet, TrimmedOrderedWithoutDuplicates)
{
    // U+1F600 begins with the UTF-16 unit D83D, so it sorts before U+FF21 despite its higher code
    // point.
    const struct {
        const char* what;
        const wchar_t* text;
        const wchar_t* tags;
    } cases[] = {
        {"trimmed, ordered, without duplicates", L" b ;a;;a", L"a; b"},
        {"a blank piece is the empty tag", L"  ;x", L"; x"},
        {"no tags", L";;", L""},
        {"in UTF-16 order", L"\uFF21;\U0001F600", L"\U0001F600; \uFF21"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::TagSet(c.text).ToString(), c.tags) << c.what;
}

} // namespace
