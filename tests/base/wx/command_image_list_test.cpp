/*
 * Checks the life and content of the shared list of command pictures: it exists only while a
 * ToolkitGlobalsScope does, and is the same object on each call within it. Pictures are judged by
 * counting the pixels that show.
 */
#include "base/wx/command_image_list.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/imaglist.h>

#include "base/wx/toolkit_globals.h"

namespace {

using namespace QV;

// The toolkit runs for the whole test program (wx_environment_test.cpp).

int OpaquePixels(const wxImageList& list, int index)
{
    // An image without an alpha channel counts as wholly opaque, and any alpha above 0 counts, so
    // 0 means that nothing at all would show.
    const wxImage image = list.GetBitmap(index).ConvertToImage();
    int opaque = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x)
            opaque += !image.HasAlpha() || image.GetAlpha(x, y) > 0;
    }
    return opaque;
}

TEST(CommandImageList, OnePictureForEveryIndexMadeOnceWithinTheToolkitGlobals)
{
    EXPECT_EQ(GetCommandImageList(), nullptr);
    {
        ToolkitGlobalsScope scope;
        wxImageList* list = GetCommandImageList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(GetCommandImageList(), list);
        EXPECT_EQ(list->GetSize(), wxSize(16, 16));
        EXPECT_EQ(list->GetImageCount(), kCommandImageCount);
        // Copy (7) and Open (105) are in every theme; 16 has no command.
        EXPECT_GT(OpaquePixels(*list, 7), 0);
        EXPECT_GT(OpaquePixels(*list, 105), 0);
        EXPECT_EQ(OpaquePixels(*list, 16), 0);
    }
    // The scope's end takes the list away, so a pointer to it must not be kept longer.
    EXPECT_EQ(GetCommandImageList(), nullptr);
}

} // namespace
