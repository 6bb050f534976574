/*
 * Checks the way from a file to its icon: a name gives a content type, the type gives a list of
 * icon names, and a file on disk gives an index that stands for its type. The first test works
 * with names alone, while the second needs real files because the index lookup fails for a file
 * that does not exist.
 */
#include "platform/content_type.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/file_fixtures.h"

namespace {

using namespace QV::Platform;

TEST(ContentType, FollowsTheNameAndEndsInTheGenericIcon)
{
    const struct {
        const wchar_t* name;
        const char* type;
        const char* genericIcon;
    } cases[] = {
        {L"photo.jpg", "image/jpeg", "image-x-generic"},
        {L"PHOTO.JPG", "image/jpeg", "image-x-generic"},
        {L"Ünïcödé.png", "image/png", "image-x-generic"},
        {L"notes.txt", "text/plain", "text-x-generic"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContentTypeOfFileName(c.name), c.type);
        const auto names = IconNamesOfContentType(c.type);
        ASSERT_FALSE(names.empty());
        // Only the last name is fixed here; those before it may be more specific.
        EXPECT_EQ(names.back(), c.genericIcon);
    }
    const auto folder = IconNamesOfContentType(kFolderContentType);
    EXPECT_NE(std::find(folder.begin(), folder.end(), "folder"), folder.end());
}

TEST(ContentType, FilesGetTheIconIndexOfTheirKind)
{
    const QV::Test::TempFolder temp;
    // A folder with a picture's name: being a folder has to win over the extension.
    std::filesystem::create_directory(temp.path / "album.jpg");
    // The content is plain text, so the JPEG index expected below can come only from the name.
    QV::Test::WriteText(temp.path / "a.jpg", "not even a JPEG");
    QV::Test::WriteText(temp.path / "b.JPG", "x");

    int folder = -1;
    int jpeg = -1;
    int other = -1;
    ASSERT_TRUE(SystemIconIndexOfFile(temp.Wide("album.jpg"), folder));
    ASSERT_TRUE(SystemIconIndexOfFile(temp.Wide("a.jpg"), jpeg));
    ASSERT_TRUE(SystemIconIndexOfFile(temp.Wide("b.JPG"), other));
    EXPECT_EQ(folder, SystemIconIndexOf(kFolderContentType));
    EXPECT_EQ(jpeg, SystemIconIndexOf("image/jpeg"));
    EXPECT_EQ(other, jpeg);
    const std::vector<std::string> types = SystemIconContentTypesFrom(jpeg);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), "image/jpeg");

    // A value that no lookup has set shows that a failed call leaves the output alone.
    int missing = 42;
    EXPECT_FALSE(SystemIconIndexOfFile(temp.Wide("gone.jpg"), missing));
    EXPECT_EQ(missing, 42);
}

} // namespace
