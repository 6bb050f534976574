/*
 * Checks the split of a command text at its first line feed: later line feeds stay in the tip,
 * text without one is the tip as a whole, and null gives an empty tip.
 */
#include "browser/command_tool_tip.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadCommandToolTip, IsThePartAfterTheFirstLineFeed)
{
    const struct {
        const wchar_t* text;
        const wchar_t* tip;
    } cases[] = {
        {L"Rotates the image to the left\nRotate Left", L"Rotate Left"},
        {L"Prompt\nTip\nmore", L"Tip\nmore"},
        {L"No line feed at all", L"No line feed at all"},
        {L"Prompt only\n", L""},
        {L"", L""},
        {nullptr, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandToolTipOf(c.text), c.tip) << (c.text == nullptr ? "null" : "");
    // From the string table: an id it lacks gives no tip.
    EXPECT_EQ(LoadCommandToolTip(0xFFFFu), L"");
    // Only the first 17 characters are compared.
    EXPECT_EQ(LoadCommandToolTip(190).substr(0, 17), L"This file may eit");
}

} // namespace
