/*
 * Feeds DialogItemInt a table of texts: a whole number within the range of int is read, blanks
 * around it allowed, and the other texts give 0.
 */
#include "ui/dialogs/dialog_item_int.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogItemInt, ReadsNumbersAndGivesZeroForAnythingElse)
{
    const struct {
        const wchar_t* text;
        // The lowest int is spelled -2147483647 - 1 because 2147483648 does not fit an int
        // literal.
        int value;
    } cases[] = {
        {L"128", 128},       {L" 128", 128},   {L"  90 ", 90},          {L"-5", -5},
        {L"+7", 7},          {L"abc", 0},      {L"", 0},                {L"12abc", 0},
        {L"-", 0},           {L"1 2", 0},      {L"2147483647", 2147483647},
        {L"2147483648", 0},  {L"-2147483648", -2147483647 - 1},         {L"99999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::DialogItemInt(c.text), c.value) << "\"" << testing::PrintToString(std::wstring(c.text)) << "\"";
}

} // namespace
