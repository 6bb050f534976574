/*
 * Checks the text form of a DWORD list both ways: writing puts a dash after each number, and
 * reading replaces the list unless a non-empty text has no pieces.
 */
#include "base/array_dword.h"

#include <gtest/gtest.h>

namespace {

using QV::CArrayDWORD;

TEST(CArrayDWORD, ToString)
{
    EXPECT_EQ((CArrayDWORD{5}).ToString(), L"5-");
    EXPECT_EQ((CArrayDWORD{5, 12}).ToString(), L"5-12-");
    EXPECT_EQ(CArrayDWORD{}.ToString(), L"");
}

TEST(CArrayDWORD, FromString)
{
    const struct {
        const char* what;
        CArrayDWORD before;
        const wchar_t* text;
        CArrayDWORD after;
    } cases[] = {
        {"a list read back", {}, L"5-7-", {5, 7}},
        {"an empty text empties the list", {1, 2}, L"", {}},
        {"a text without pieces keeps the list", {1}, L"- -", {1}},
        {"blanks separate too; a piece counts its leading digits", {}, L" 12 7x y", {12, 7, 0}},
        {"numbers beyond 32 bits become the largest", {}, L"4294967295-99999999999-", {4294967295u, 4294967295u}},
    };
    for (const auto& c : cases) {
        CArrayDWORD list = c.before;
        // Some rows start with a filled list, because only old contents show whether the text
        // replaces, empties or keeps them.
        list.FromString(c.text);
        EXPECT_EQ(list, c.after) << c.what;
    }
}

} // namespace
