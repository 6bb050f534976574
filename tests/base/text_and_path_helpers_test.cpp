// The edge cases of the text, number and path helpers as one table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "base/array_dword.h"
#include "base/path_helpers.h"
#include "base/scoped_env.h"
#include "base/tag_set.h"
#include "base/text_format.h"
#include "base/wildcard.h"

namespace {

using namespace QV;

// Gives yes/no helpers the wide string result the table's rows share, so they can sit beside
// helpers that return text.
std::wstring Text(bool value) { return value ? L"true" : L"false"; }

// Takes the list by value so that a row can start from a filled one and show what FromString does
// to old contents: {1, 2} read from an empty text ends empty, while {1} read from "- -" still
// holds 1.
CArrayDWORD Parsed(CArrayDWORD list, const wchar_t* text)
{
    list.FromString(text);
    return list;
}

// NormalizePath changes the string it is given, so the by-value parameter serves as the copy to
// change, and a row can pass a literal.
std::wstring Normalized(std::wstring path)
{
    NormalizePath(path);
    return path;
}

struct EdgeCase {
    const char* what;
    // Held as a callable, not a result: the helper runs inside the test body, after the locale is
    // set, and not while the program's statics are made.
    std::function<std::wstring()> actual;
    std::wstring expected;
};

// Worked rows: 1535 bytes is 1 kb and 511 over, and 511 * 100 / 1024 gives 49; for 1034 the 10
// left over give 0, printed as "00". U+1F600 sorts before U+FF21 because its first UTF-16 unit is
// D83D, so comparing whole code points would reverse the two. "*a.jpg" fails at the first two a's
// of "banana.jpg" and matches at the third. A '%' in a name becomes "%25", which turns "%20" into
// "%2520".
const EdgeCase kEdgeCases[] = {
    {"exactly 1 MiB is still kilobytes", [] { return FormatFileSize(1048576); }, L"1024.00 kb"},
    {"one byte more is megabytes", [] { return FormatFileSize(1048577); }, L"1.00 mb"},
    {"whole kilobytes", [] { return FormatFileSize(12288); }, L"12.00 kb"},
    {"whole megabytes", [] { return FormatFileSize(3145728); }, L"3.00 mb"},
    {"the fraction is hundredths, rounded down", [] { return FormatFileSize(1535); }, L"1.49 kb"},
    {"a small remainder keeps two digits", [] { return FormatFileSize(1034); }, L"1.00 kb"},
    {"sizes beyond 4 GiB", [] { return FormatFileSize(5ull << 40); }, L"5242880.00 mb"},
    {"a list of one", [] { return CArrayDWORD{5}.ToString(); }, L"5-"},
    {"an empty list", [] { return CArrayDWORD{}.ToString(); }, L""},
    {"a list read back", [] { return Parsed({}, L"5-7-").ToString(); }, L"5-7-"},
    {"an empty text empties the list", [] { return Parsed({1, 2}, L"").ToString(); }, L""},
    {"a text without pieces keeps the list", [] { return Parsed({1}, L"- -").ToString(); }, L"1-"},
    {"blanks separate too; a piece counts its leading digits", [] { return Parsed({}, L" 12 7x y").ToString(); },
     L"12-7-0-"},
    {"every 32-bit value comes back", [] { return Parsed({}, L"4294967295-99999999999-").ToString(); },
     L"4294967295-4294967295-"},
    {"tags trimmed, ordered, without duplicates", [] { return TagSet(L" b ;a;;a").ToString(); }, L"a; b"},
    {"a blank piece is the empty tag", [] { return TagSet(L"  ;x").ToString(); }, L"; x"},
    {"no tags", [] { return TagSet(L";;").ToString(); }, L""},
    {"tags in UTF-16 order", [] { return TagSet(L"\uFF21;\U0001F600").ToString(); }, L"\U0001F600; \uFF21"},
    {"one trailing separator goes", [] { return Normalized(L"/photos/"); }, L"/photos"},
    {"the root stays", [] { return Normalized(L"/"); }, L"/"},
    {"paths compare without the trailing separator", [] { return Text(IsSamePath(L"/photos", L"/photos/")); },
     L"true"},
    {"paths compare with case", [] { return Text(IsSamePath(L"/photos", L"/Photos")); }, L"false"},
    {"a name with '?'", [] { return Text(IsValidFileName(L"/a/wh?t.jpg")); }, L"false"},
    {"a 215-unit name", [] { return Text(IsValidFileName(std::wstring(215, L'n') + L".jpg")); }, L"true"},
    {"a 216-unit name", [] { return Text(IsValidFileName(std::wstring(216, L'n') + L".jpg")); }, L"false"},
    {"star and extension", [] { return Text(WildcardMatch(L"*.jpg", L"a.jpg")); }, L"true"},
    {"question mark", [] { return Text(WildcardMatch(L"a?c", L"abc")); }, L"true"},
    {"a pattern used up matches a longer text", [] { return Text(WildcardMatch(L"abc", L"abcd")); }, L"true"},
    {"a different character", [] { return Text(WildcardMatch(L"abc", L"abd")); }, L"false"},
    {"an empty pattern", [] { return Text(WildcardMatch(L"", L"x")); }, L"true"},
    {"'?' also matches the end", [] { return Text(WildcardMatch(L"ab?", L"ab")); }, L"true"},
    {"a star needs the next character", [] { return Text(WildcardMatch(L"*x", L"abc")); }, L"false"},
    {"the rest is tried at every occurrence", [] { return Text(WildcardMatch(L"*a.jpg", L"banana.jpg")); }, L"true"},
    {"two stars match every name", [] { return Text(WildcardMatch(L"**", L"IMG_0001.JPG")); }, L"true"},
    {"a star before '?'", [] { return Text(WildcardMatch(L"*?C", L"ABC")); }, L"true"},
    {"characters escaped in addresses",
     [] { return PathToUrl(L"/my photos/a&b's \"1\" #2?.jpg"); },
     L"/my%20photos/a%26b%27s%20%221%22%20%232%3F.jpg"},
    {"escapes already in a name stay",
     [] { return PathToUrl(L"/100% %20 back\\slash"); }, L"/100%25%20%2520%20back%5Cslash"},
};

// A failed EXPECT_EQ does not end the loop, so one run reports every wrong row, each by its
// description.
TEST(TextAndPathHelpers, EdgeCases)
{
    // Set before the first row is evaluated and held until the loop ends, so the expected texts,
    // such as the point in "1.49 kb", do not hang on the machine's own locale.
    QV::Test::ScopedEnv locale("LC_ALL", "C");
    for (const auto& edge : kEdgeCases)
        EXPECT_EQ(edge.actual(), edge.expected) << edge.what;
}

// Decoding must be a single pass: "/%2525" is written as "/%252525" and comes back whole, where a
// second pass would shorten it. The last check shows that "%3f" is decoded in lower case too,
// while "%2F" and "%41" stay as they are.
TEST(TextAndPathHelpers, EveryFileNameComesBackFromAnAddress)
{
    // The names mix characters that need escaping with text that already looks like an escape, the
    // case where a '%' left unescaped would come back as another name.
    for (const wchar_t* name : {L"/100% %20 done.jpg", L"/a#b?c&d'e\"f g\\h.png", L"/%2525", L"/\u00e9t\u00e9 %3f.jpg"})
        EXPECT_EQ(UrlToPath(PathToUrl(name)), name);
    // Only the escapes the program writes are decoded.
    EXPECT_EQ(UrlToPath(L"a%2Fb%3fc%41"), L"a%2Fb?c%41");
}

} // namespace
