/*
 * Checks how ProfileFile answers from ini text: which line wins for a key, how numbers and whole
 * sections come out, where long content is cut and how file bytes are decoded. Three tests query
 * the shared sample kSet, so a change to one of its lines can upset several of them; the other two
 * build their own data.
 */
#include "web/profile_file.h"

#include <gtest/gtest.h>

#include "base/file_fixtures.h"
#include "platform/text.h"

namespace {

using QV::ProfileFile;
using QV::Platform::WideToUtf8;

// Mixes CR LF and bare LF line ends, both of which must work. INDEX repeats Index in another case,
// and the second [Template] holds a key that must stay hidden behind the first.
constexpr const wchar_t* kSet =
    L"; a comment line\r\n"
    L"orphan=before any section\r\n"
    L"[Template]\r\n"
    L"Index = index.html \r\n"
    L"image=image.html\r\n"
    L"INDEX=second.html\r\n"
    L"Quoted=\"a \\n b\"\r\n"
    L"Inner=<td class=\"x\">\r\n"
    L"Half='a\"\r\n"
    L"Empty=\r\n"
    L"[ index ]\n"
    L"OnlyOneIndexPage=1\n"
    L"NoThumbnails=12abc\n"
    L"OverRideCols=abc\n"
    L"CannotRecurse=-3\n"
    L"[Required Files]\n"
    L"a=img/x.gif\n"
    L"b=\n"
    L";c=commented.gif\n"
    L"noequals\n"
    L"d = e=f.gif\n"
    L"[Template]\n"
    L"Later=never found\n";

TEST(ProfileFileTest, StringsFollowTheProfileRules)
{
    const ProfileFile profile = ProfileFile::FromText(kSet);
    // Half keeps its quotes because the two differ, and Inner because its value does not begin
    // with one. Empty exists, so it gives an empty string and not the default.
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"Template", L"Index", L"index.html"},   // blanks trimmed, the first match wins
        {L"TEMPLATE", L"IMAGE", L"image.html"},   // sections and keys without case
        {L"Template", L"Quoted", L"a \\n b"},     // one pair of quotes dropped, no escapes
        {L"Template", L"Inner", L"<td class=\"x\">"},
        {L"Template", L"Half", L"'a\""},
        {L"Template", L"Empty", L""},
        {L"index", L"OnlyOneIndexPage", L"1"},    // the section name is trimmed
        {L"Template", L"Later", L"(default)"},    // only the first section of a name counts
        {L"Template", L"orphan", L"(default)"},
        {L"Missing", L"Index", L"(default)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profile.GetString(c.section, c.key, L"(default)"), c.value)
            << WideToUtf8(c.section) << "/" << WideToUtf8(c.key);
}

TEST(ProfileFileTest, NumbersAreTheValuesLeadingDigits)
{
    const ProfileFile profile = ProfileFile::FromText(kSet);
    EXPECT_EQ(profile.GetInt(L"Index", L"OnlyOneIndexPage", 0), 1);
    EXPECT_EQ(profile.GetInt(L"Index", L"NoThumbnails", 0), 12);
    // The default stands in for a missing key only: abc is present but has no leading digits, so
    // it gives 0 and not 5.
    EXPECT_EQ(profile.GetInt(L"Index", L"OverRideCols", 5), 0);
    EXPECT_EQ(profile.GetInt(L"Index", L"CannotRecurse", 0), -3);
    EXPECT_EQ(profile.GetInt(L"Index", L"Missing", 7), 7);
}

TEST(ProfileFileTest, ASectionListsItsEntriesInFileOrder)
{
    const ProfileFile profile = ProfileFile::FromText(kSet);
    // The comment line is dropped, but lines without a value or an equals sign stay. Blanks around
    // the first equals sign go, so d = e=f.gif becomes d=e=f.gif.
    EXPECT_EQ(profile.GetSection(L"required files"),
              (std::vector<std::wstring>{L"a=img/x.gif", L"b=", L"noequals", L"d=e=f.gif"}));
    EXPECT_TRUE(profile.GetSection(L"Missing").empty());
}

TEST(ProfileFileTest, BuffersLimitStringsAndSections)
{
    const std::wstring longValue(20000, L'v');
    std::wstring text = L"[S]\nlong=" + longValue + L"\n[R]\n";
    // Lines of 13 units each with their terminator: 78 fit beside the final terminator.
    for (int i = 0; i < 100; ++i)
        text += L"k" + std::to_wstring(100 + i) + L"=abcdefg\n";
    const ProfileFile profile = ProfileFile::FromText(text);
    // One unit of the buffer goes to the terminator, hence the length of kStringBuffer - 1.
    EXPECT_EQ(profile.GetString(L"S", L"long", L""), longValue.substr(0, ProfileFile::kStringBuffer - 1));
    const std::vector<std::wstring> lines = profile.GetSection(L"R");
    // 78 lines take 78 * 13 = 1014 units and a 79th would make 1027. A line that does not fit is
    // left out whole, and since numbering starts at 100 the last one is k177.
    ASSERT_EQ(lines.size(), 78u);
    EXPECT_EQ(lines.back(), L"k177=abcdefg");
}

TEST(ProfileFileTest, FilesReadAsUtf8OrWindows1252)
{
    QV::Test::TempFolder folder;
    // The byte order mark must be skipped for [T] to be recognised. In the second file a lone E9
    // byte is not valid UTF-8, so it is read as Windows-1252.
    QV::Test::WriteText(folder.path / "utf8.ini", "\xEF\xBB\xBF[T]\nName=caf\xC3\xA9\n");
    QV::Test::WriteText(folder.path / "ansi.ini", "[T]\nName=caf\xE9\n");
    EXPECT_EQ(ProfileFile::Read(folder.Wide("utf8.ini")).GetString(L"T", L"Name", L""), L"café");
    EXPECT_EQ(ProfileFile::Read(folder.Wide("ansi.ini")).GetString(L"T", L"Name", L""), L"café");
    EXPECT_EQ(ProfileFile::Read(folder.Wide("missing.ini")).GetString(L"T", L"Name", L"default"), L"default");
}

} // namespace
