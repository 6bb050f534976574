/*
 * Runs ReplaceAll, which edits its text in place, over replacements that grow, shrink, delete or
 * change nothing.
 */
#include "base/character_escape.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplaceAll, ReplacesEveryOccurrenceOnce)
{
    // In the second row, searching again from the start of the inserted "aa" would never end;
    // going on behind it gives six letters.
    const struct {
        const wchar_t* text;
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* result;
    } cases[] = {
        {L"{{A}} and {{A}}", L"{{A}}", L"x", L"x and x"},
        {L"aaa", L"a", L"aa", L"aaaaaa"},   // replaced text is not searched again
        {L"a\r\nb", L"\r\n", L"\r", L"a\rb"},
        {L"abab", L"ab", L"", L""},
        {L"text", L"", L"x", L"text"},      // nothing to look for
        {L"", L"a", L"b", L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        QV::ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.result) << testing::PrintToString(std::wstring(c.text));
    }
}

} // namespace
