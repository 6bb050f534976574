/*
 * Checks the translation between places and paths, and between file names and the URI lists and
 * "copy"/"cut" texts that programs exchange. The URI tests mostly run both ways, since a name must
 * survive being escaped, listed and read back.
 */
#include "platform/shell_namespace.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

using namespace QV::Platform;

TEST(SHGetSpecialFolderLocationTest, DesktopIsThePlacesRootAndDrivesTheFileSystemRoot)
{
    LPITEMIDLIST desktop = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(CSIDL_DESKTOP, &desktop), S_OK);
    ASSERT_NE(desktop, nullptr);
    EXPECT_TRUE(ILIsEmpty(desktop));
    std::wstring path = L"unchanged";
    // The desktop is a place with no path of its own, so asking for one is refused, while the
    // drives folder below gives "/".
    EXPECT_FALSE(SHGetPathFromIDListW(desktop, path));
    ILFree(desktop);

    LPITEMIDLIST drives = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(CSIDL_DRIVES, &drives), S_OK);
    ASSERT_TRUE(SHGetPathFromIDListW(drives, path));
    EXPECT_EQ(path, L"/");
    ILFree(drives);

    // Starts as a junk non-null pointer, so the check below proves that a refused folder number
    // sets the result to null.
    LPITEMIDLIST other = reinterpret_cast<LPITEMIDLIST>(1);
    EXPECT_EQ(SHGetSpecialFolderLocation(38, &other), E_INVALIDARG);
    EXPECT_EQ(other, nullptr);
}

TEST(UriList, NamesComeBackFromTheListTheyMade)
{
    // The percent sign and the # would be misread if left unescaped, and the sftp name must come
    // back as an address, not a local path.
    const std::vector<std::wstring> names = {L"/photos/a b.jpg", L"/photos/50%/\u00e9t\u00e9 #1.png", L"sftp://host/x.jpg"};
    EXPECT_EQ(NamesOfUriList(UriListOf(names)), names);
    // Line feeds alone, comments and blank lines, as other programs write them.
    EXPECT_EQ(NamesOfUriList("# a comment\nfile:///tmp/a%20b\n\nfile:///tmp/c\n"),
              (std::vector<std::wstring>{L"/tmp/a b", L"/tmp/c"}));
    EXPECT_TRUE(NamesOfUriList("").empty());
}

TEST(UriList, FileUrisEscapeWhatANameHolds)
{
    EXPECT_EQ(FileUriOf(L"/p/My Photos/a #1 100%.jpg"), L"file:///p/My%20Photos/a%20%231%20100%25.jpg");
    EXPECT_EQ(FileUriOf(L"/p/caf\u00e9.jpg"), L"file:///p/caf%C3%A9.jpg");
    EXPECT_EQ(NamesOfUriList(WideToUtf8(FileUriOf(L"/p/a&b?'c'.jpg"))), (std::vector<std::wstring>{L"/p/a&b?'c'.jpg"}));
    EXPECT_EQ(FileUriOf(L"relative/a.jpg"), L"");
}

TEST(UriList, CopiedFilesTellACutFromACopy)
{
    // The first line must be exactly "copy" or "cut" and at least one name must follow, so "cut\n"
    // alone is refused.
    const struct {
        const char* text;
        bool parsed;
        bool cut;
        std::vector<std::wstring> names;
    } cases[] = {
        {"copy\nfile:///p/a.jpg\nfile:///p/b%20c.jpg", true, false, {L"/p/a.jpg", L"/p/b c.jpg"}},
        {"cut\nfile:///p/a.jpg\r\n", true, true, {L"/p/a.jpg"}},
        {"cut", false, true, {}},
        {"cut\n", false, true, {}},
        {"move\nfile:///p/a.jpg", false, false, {}},
        {"copyfile:///p/a.jpg", false, false, {}},
        {"", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::wstring> names;
        bool cut = false;
        EXPECT_EQ(NamesOfCopiedFiles(c.text, names, cut), c.parsed);
        // After a refusal the two outputs are not checked, so the cut and names columns of those
        // rows carry no promise.
        if (c.parsed) {
            EXPECT_EQ(cut, c.cut);
            EXPECT_EQ(names, c.names);
        }
    }
}

} // namespace
