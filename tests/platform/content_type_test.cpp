#include "platform/content_type.h"

#include <gtest/gtest.h>

#include <algorithm>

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
        EXPECT_EQ(names.back(), c.genericIcon);
    }
    const auto folder = IconNamesOfContentType(kFolderContentType);
    EXPECT_NE(std::find(folder.begin(), folder.end(), "folder"), folder.end());
}

} // namespace
