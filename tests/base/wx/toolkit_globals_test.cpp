/*
 * Checks the lifetime of the toolkit's shared objects and the numbering of the system icons.
 * Cursors, icons, the drop format and the image lists are usable only while a ToolkitGlobalsScope
 * lives, and are gone after it. Icon indexes can be asked for without a scope and stay valid for
 * the lists made in one later.
 */
#include "base/wx/toolkit_globals.h"

#include <gtest/gtest.h>

#include "base/wx/system_image_list.h"

namespace {

// The toolkit runs for the whole test program (wx_environment_test.cpp).

TEST(ToolkitGlobals, AreNullOutsideTheirScopeAndMadeWithinIt)
{
    EXPECT_FALSE(g_ToolkitGlobals.handCursor.IsOk());
    EXPECT_EQ(QV::GetSystemImageList(true), nullptr);
    {
        ToolkitGlobalsScope scope;
        EXPECT_EQ(g_PreferredDropEffectFormat.GetId(), "Preferred DropEffect");
        for (const wxCursor* cursor : {&g_ToolkitGlobals.handCursor, &g_ToolkitGlobals.arrowCursor,
                                       &g_ToolkitGlobals.moveSelectionCursor, &g_ToolkitGlobals.sizeWECursor,
                                       &g_ToolkitGlobals.dragImageCursor, &g_ToolkitGlobals.moveImageCursor,
                                       &g_ToolkitGlobals.selectCursor, &g_ToolkitGlobals.moveItemsCursor})
            EXPECT_TRUE(cursor->IsOk());
        EXPECT_TRUE(g_ToolkitGlobals.folderIcon.IsOk());
        EXPECT_TRUE(g_ToolkitGlobals.itemIcon.IsOk());
        // The brush is the exception: it stays unset even within the scope.
        EXPECT_FALSE(g_ToolkitGlobals.backgroundBrush.IsOk());
    }
    EXPECT_FALSE(g_ToolkitGlobals.handCursor.IsOk());
    EXPECT_FALSE(g_PreferredDropEffectFormat.GetId() == "Preferred DropEffect");
}

TEST(SystemImageList, GivesOneIndexPerTypeInBothSizes)
{
    // Asked for before the scope opens, so the lists made below must include indexes given out
    // earlier.
    const int jpeg = QV::GetSystemIconIndex("image/jpeg");
    const int folder = QV::GetSystemIconIndex("inode/directory");
    const int unknown = QV::GetSystemIconIndex("application/x-no-such-type");
    EXPECT_EQ(QV::GetSystemIconIndex("image/jpeg"), jpeg);
    EXPECT_NE(folder, jpeg);
    EXPECT_NE(unknown, folder);

    ToolkitGlobalsScope scope;
    wxImageList* small = QV::GetSystemImageList(true);
    wxImageList* large = QV::GetSystemImageList(false);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(small->GetSize(), wxSize(16, 16));
    EXPECT_EQ(large->GetSize(), wxSize(32, 32));
    // An index is usable only below the count, so the highest of the three decides.
    EXPECT_GT(small->GetImageCount(), std::max({jpeg, folder, unknown}));
    EXPECT_EQ(small->GetImageCount(), large->GetImageCount());
    EXPECT_TRUE(small->GetBitmap(unknown).IsOk());

    // An index given out later is loaded when the list is next asked for.
    const int png = QV::GetSystemIconIndex("image/png");
    // Expects image/png to have the highest index so far. This would fail if another type had been
    // given a later index.
    EXPECT_EQ(QV::GetSystemImageList(false)->GetImageCount(), png + 1);
}

} // namespace
