/*
 * Checks which tag is read from the tag box's text when it is plain, padded with blanks, followed
 * by a count, or empty.
 */
#include "mainframe/tag_box_text.h"

#include <gtest/gtest.h>

#include "base/text_format.h"

namespace {

TEST(TagOfTagBoxText, TheCountPartIsDroppedAndTheRestTrimmed)
{
    struct Case {
        std::wstring text;
        const wchar_t* tag;
    };
    // Only the final number in brackets is dropped, so "Kids (school) (12)" keeps "(school)".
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
