/*
 * Checks conversions between the program's wide strings, with one character per code point, and
 * UTF-8, UTF-16, single-byte text and file names. Text conversions turn malformed input into
 * replacement characters, while file names must come back byte for byte, even when they are not
 * valid UTF-8. Lengths are given explicitly where a string holds a NUL, which would otherwise end
 * it early.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

using namespace QV::Platform;

TEST(TextConversion, Utf8RoundTripsEveryPlane)
{
    // A 2-, 3- and 4-byte character (U+00E9, U+20AC, U+1F600) and an embedded NUL.
    const std::string utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0z", 12);
    const std::wstring wide = Utf8ToWide(utf8);
    ASSERT_EQ(wide, std::wstring(L"a\u00E9\u20AC\U0001F600\0z", 6));
    EXPECT_EQ(WideToUtf8(wide), utf8);
}

TEST(TextConversion, InvalidInputBecomesReplacementCharacters)
{
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // Each rejected byte gives one replacement character, so the three bytes of an encoded
    // surrogate become three.
    const Case cases[] = {
        {"\xFF", L"\uFFFD"},
        {"a\xC3", L"a\uFFFD"},                     // truncated sequence
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},   // encoded surrogate
        {"\xC0\xAF", L"\uFFFD\uFFFD"},             // overlong
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);

    // A lone surrogate and the first value past the last code point, 0x10FFFF, both become U+FFFD,
    // whose UTF-8 form is EF BF BD.
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
}

TEST(TextConversion, Utf16PairsAndLoneSurrogates)
{
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    EXPECT_EQ(WideToUtf16(L"\U0001F600"), std::u16string(u"\xD83D\xDE00"));
    EXPECT_EQ(Utf16ToWide(u"\xD83D\xDE00"), L"\U0001F600");
    EXPECT_EQ(Utf16ToWide(std::u16string(u"a\xD83D" "b")), L"a\uFFFDb");  // lone high
    EXPECT_EQ(Utf16ToWide(std::u16string(1, u'\xDE00')), L"\uFFFD");     // lone low
}

TEST(TextConversion, Utf16LEBytes)
{
    const std::vector<uint8_t> bytes = WideToUtf16LE(L"A\u20AC\U0001F600");
    const std::vector<uint8_t> expected{0x41, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(Utf16LEToWide(bytes.data(), bytes.size()), L"A\u20AC\U0001F600");
    EXPECT_EQ(Utf16LEToWide(bytes.data(), 3), L"A");  // odd trailing byte ignored
}

TEST(TextConversion, AnsiFallsBackToWindows1252)
{
    using namespace std::string_view_literals;
    // The text is judged as a whole: one byte that is not UTF-8 makes all of it Windows-1252,
    // where 0x80 is the euro sign and the unassigned 0x81 keeps its value.
    const struct {
        std::string_view text;
        std::wstring_view wide;
    } cases[] = {
        {"caf\xC3\xA9"sv, L"caf\u00E9"sv},
        {"caf\xE9 \x80\x81"sv, L"caf\u00E9 \u20AC\u0081"sv},
        {"caf\xC3\xA9\0x\xC3\xA9"sv, L"caf\u00E9\0x\u00E9"sv},  // UTF-8 that holds a NUL is still UTF-8
        {"\0\xE9"sv, L"\0\u00E9"sv},
        {"\0"sv, L"\0"sv},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiToWide(c.text), c.wide) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(WideToAnsi(L"caf\u00E9"), "caf\xC3\xA9");
}

TEST(TextConversion, FileNamesKeepEveryByte)
{
    const std::string names[] = {"plain.jpg", "caf\xC3\xA9.jpg", "caf\xE9.jpg", "\xFF\xFE", "a\xED\xA0\x80z"};
    for (const std::string& name : names)
        EXPECT_EQ(WideToFileName(FileNameToWide(name)), name);
    EXPECT_EQ(FileNameToWide("caf\xC3\xA9"), L"caf\u00E9");
    EXPECT_EQ(WideToFileName(L"caf\u00E9"), "caf\xC3\xA9");
}

TEST(TextConversion, Utf16LengthCountsCodeUnits)
{
    EXPECT_EQ(Utf16Length(L""), 0u);
    EXPECT_EQ(Utf16Length(L"abc"), 3u);
    // One unit for the letter and two for the character beyond U+FFFF.
    EXPECT_EQ(Utf16Length(L"a\U0001F600"), 3u);
}

TEST(TextConversion, LowerCaseKeepsEveryCharacterInPlace)
{
    EXPECT_EQ(LowerCase(L"My Photo.JPG"), L"my photo.jpg");
    EXPECT_EQ(LowerCase(L"\u00C9T\u00C9 \u0130\u03A3"), L"\u00E9t\u00E9 i\u03C3");
    // A name byte kept as an escape stays that byte.
    const std::wstring escaped = FileNameToWide("A\xE9" "B");
    EXPECT_EQ(WideToFileName(LowerCase(escaped)), "a\xE9" "b");
}

} // namespace
