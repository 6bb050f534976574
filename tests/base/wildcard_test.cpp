#include "base/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WildcardMatch, StarsAndQuestionMarks)
{
    const struct {
        const wchar_t* pattern;
        const wchar_t* text;
        bool matches;
    } cases[] = {
        {L"*.jpg", L"a.jpg", true},
        {L"a?c", L"abc", true},
        {L"abc", L"abcd", true},  // a pattern used up matches a longer text
        {L"abc", L"abd", false},
        {L"", L"x", true},
        {L"ab?", L"ab", true},    // '?' also matches the end
        {L"a??", L"a", true},
        {L"a?c", L"a", false},    // ...but what follows it still needs its character
        {L"*x", L"abc", false},
        {L"*a.jpg", L"banana.jpg", true},  // the rest is tried past the first occurrence
        {L"**", L"IMG_0001.JPG", true},
        {L"*?C", L"ABC", true},
        {L"*?", L"", true},
        {L"*b*c", L"abxbyc", true},
        {L"*bc*d", L"abxbcyd", true},
        {L"*bc*d", L"abxbcy", false},
        {L"x*", L"y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::WildcardMatch(c.pattern, c.text), c.matches) << "pattern " << testing::PrintToString(c.pattern)
                                                                    << " text " << testing::PrintToString(c.text);
}

// A typed search term of many stars against a long name must not hang the
// search: tried every way the stars can split the name, this takes longer
// than the age of the universe.
TEST(WildcardMatch, ManyStarsAgainstALongName)
{
    std::wstring pattern;
    for (int i = 0; i < 40; ++i)
        pattern += L"*a";
    const std::wstring name(4000, L'a');
    EXPECT_FALSE(QV::WildcardMatch(pattern + L"*b", name));
    EXPECT_TRUE(QV::WildcardMatch(pattern + L"*b", name + L"b"));
    EXPECT_FALSE(QV::WildcardMatch(L"*" + std::wstring(200, L'a') + L"b", name));
}

} // namespace
