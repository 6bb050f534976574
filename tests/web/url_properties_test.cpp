/*
 * Checks a store of named values that doubles as the query part of an address. Typed Write calls
 * keep a value as text under its name, ToString joins the entries into a sorted, escaped query,
 * FromString splits such a query again, and typed Read calls convert the text when asked. A read
 * reports through its result whether the name exists and hands the value back through a reference.
 * Each test builds its own objects, so the tests depend on no order among themselves.
 */
#include "web/url_properties.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

using QV::Platform::WideToUtf8;

TEST(CURLPropertiesTest, WrittenValuesMakeASortedEscapedQuery)
{
    CURLProperties query;
    // The space becomes %20 while the slashes stay as they are, and idx comes out before loc
    // although it was written later.
    query.WriteString(L"loc", L"/home/u/My Photos");
    query.WriteInt(L"idx", 2);
    EXPECT_EQ(query.ToString(), L"idx=2&loc=/home/u/My%20Photos");

    CURLProperties typed;
    typed.WriteBool(L"b", true);
    typed.WriteBool(L"a", false);
    typed.WriteLong(L"Long", -7);
    typed.WriteDword(L"Dword", 4294967295u);
    // The view covers five characters with a null in the middle; the text ends at the null, so
    // only "ab" is kept.
    typed.WriteString(L"cut", std::wstring_view(L"ab\0cd", 5));
    // A later write under the same name replaces the entry whatever its type was: b held True and
    // ends up in the query once, as "replaced".
    typed.WriteString(L"b", L"replaced");
    // Upper-case names sort before lower-case ones.
    EXPECT_EQ(typed.ToString(), L"Dword=4294967295&Long=-7&a=False&b=replaced&cut=ab");
    EXPECT_EQ(CURLProperties().ToString(), L"");
}

TEST(CURLPropertiesTest, QueryTextParsesIntoEntries)
{
    // Entries are split at '&' and then at the first '=', so "a=b=c" gives the value "b=c". A name
    // without '=' gets an empty value, "&&" yields a single entry with an empty name, and a
    // trailing '&' adds nothing. A plus sign is not turned into a space.
    const struct {
        const wchar_t* text;
        std::vector<std::pair<std::wstring, std::wstring>> entries;
    } cases[] = {
        {L"idx=2&loc=/home/u/My%20Photos", {{L"idx", L"2"}, {L"loc", L"/home/u/My Photos"}}},
        {L"a=b=c&d", {{L"a", L"b=c"}, {L"d", L""}}},
        {L"&&", {{L"", L""}}},
        {L"x=1&x=2", {{L"x", L"2"}}},
        {L"a=1&", {{L"a", L"1"}}},
        {L"p=1+2/3", {{L"p", L"1+2/3"}}},
        // Only the escapes the query writes are decoded ("%41" stays).
        {L"x=%2541&y=%41", {{L"x", L"%41"}, {L"y", L"%41"}}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        CURLProperties query;
        // Parsing succeeds for the empty text too; it merely leaves no entries.
        EXPECT_TRUE(query.FromString(c.text));
        std::wstring expected;
        for (const auto& [name, value] : c.entries) {
            std::wstring read = L"(absent)";
            EXPECT_TRUE(query.ReadString(name, read)) << WideToUtf8(c.text);
            EXPECT_EQ(read, value) << WideToUtf8(c.text) << " name " << WideToUtf8(name);
        }
        // The rewritten text is compared with itself, not with the source, because writing
        // normalises: "x=1&x=2" comes back as "x=2".
        CURLProperties again;
        again.FromString(query.ToString());
        EXPECT_EQ(again.ToString(), query.ToString()) << WideToUtf8(c.text);
    }
}

TEST(CURLPropertiesTest, NamesAndValuesWithSpecialCharactersRoundTrip)
{
    // Names are keys of the program's own and hold no '='; values may hold anything.
    const std::wstring texts[] = {
        L"a#b",  L"100%",          L"x&y", L"it's \"quoted\"", L"what?",
        L"a\\b", L"%20 literally", L"été 東京", L"+plus+",       L"",
    };
    CURLProperties written;
    for (const std::wstring& text : texts) {
        written.WriteString(L"name " + text, text);
        // The value carries an '=' of its own, which only a split at the first '=' brings back
        // whole.
        written.WriteString(L"value " + text, text + L"=" + text);
    }
    const std::wstring query = written.ToString();
    // A bare '#' would begin the fragment of an address and cut the query off there, so it has to
    // be escaped in names as well as in values.
    EXPECT_EQ(query.find(L'#'), std::wstring::npos);
    EXPECT_EQ(query.find(L' '), std::wstring::npos);

    CURLProperties read;
    read.FromString(query);
    for (const std::wstring& text : texts) {
        std::wstring name = L"(absent)";
        std::wstring value = L"(absent)";
        EXPECT_TRUE(read.ReadString(L"name " + text, name)) << WideToUtf8(text);
        EXPECT_TRUE(read.ReadString(L"value " + text, value)) << WideToUtf8(text);
        EXPECT_EQ(name, text);
        EXPECT_EQ(value, text + L"=" + text);
    }
}

TEST(CURLPropertiesTest, NamesCompareExactly)
{
    CURLProperties query;
    query.WriteBool(L"Frame", true);
    bool frame = false;
    EXPECT_TRUE(query.ReadBool(L"Frame", frame));
    EXPECT_TRUE(frame);

    CURLProperties parsed;
    // Booleans ignore case where names do not: "TRUE" reads as true, yet "Frame" does not find
    // "frame".
    parsed.FromString(L"frame=TRUE");
    bool value = false;
    EXPECT_FALSE(parsed.ReadBool(L"Frame", value));
    EXPECT_FALSE(value) << "an absent value leaves the output alone";
    EXPECT_TRUE(parsed.ReadBool(L"frame", value));
    EXPECT_TRUE(value);
}

TEST(CURLPropertiesTest, NumbersReadAsTheCLibraryReadsThem)
{
    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, and values out of range are clamped. A negative text wraps when read unsigned: -42
    // gives 4294967296 - 42 = 4294967254.
    const struct {
        const wchar_t* text;
        bool boolean;
        LONG number;  // ReadLong and ReadInt
        DWORD unsignedNumber;
    } cases[] = {
        {L"12abc", false, 12, 12},
        {L"abc", false, 0, 0},
        {L"  -42", false, -42, 4294967254u},
        {L"+7", false, 7, 7},
        {L"tRUE", true, 0, 0},
        {L"True ", false, 0, 0},
        {L"99999999999", false, 2147483647, 4294967295u},
        {L"-99999999999", false, -2147483647 - 1, 4294967295u},
        {L"4294967295", false, 2147483647, 4294967295u},
        {L"", false, 0, 0},
    };
    for (const auto& c : cases) {
        CURLProperties query;
        query.WriteString(L"v", c.text);
        // The outputs start at values that no case expects, so a read that returns true without
        // storing anything is noticed.
        bool boolean = !c.boolean;
        LONG number = -1;
        int integer = -1;
        DWORD unsignedNumber = 1;
        EXPECT_TRUE(query.ReadBool(L"v", boolean));
        EXPECT_TRUE(query.ReadLong(L"v", number));
        EXPECT_TRUE(query.ReadInt(L"v", integer));
        EXPECT_TRUE(query.ReadDword(L"v", unsignedNumber));
        EXPECT_EQ(boolean, c.boolean) << WideToUtf8(c.text);
        EXPECT_EQ(number, c.number) << WideToUtf8(c.text);
        EXPECT_EQ(integer, c.number) << WideToUtf8(c.text);
        EXPECT_EQ(unsignedNumber, c.unsignedNumber) << WideToUtf8(c.text);
    }
    CURLProperties empty;
    LONG untouched = 5;
    EXPECT_FALSE(empty.ReadLong(L"v", untouched));
    EXPECT_EQ(untouched, 5);
}

TEST(CURLPropertiesTest, HasNoSectionsAndNoBinaryValues)
{
    CURLProperties query;
    char data[4] = {};
    DWORD size = sizeof(data);
    EXPECT_FALSE(query.WriteBinary(L"b", data, size));
    EXPECT_FALSE(query.ReadBinary(L"b", data, size));
    EXPECT_FALSE(query.StartWriteSection(L"s"));
    EXPECT_FALSE(query.StartReadSection(L"s"));
    EXPECT_FALSE(query.EndWriteSection());
    EXPECT_FALSE(query.EndReadSection());
    // The refused binary write must leave no trace, not even an empty "b=".
    EXPECT_EQ(query.ToString(), L"");
}

} // namespace
