/*
 * Checks that an undo record holds a compressed snapshot from which the image can be restored, and
 * that its memory is counted until the record goes.
 */
#include "imaging/undo.h"

#include <gtest/gtest.h>

#include "base/heap_counters.h"
#include "imaging/image.h"
#include "imaging/image_archive.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;

class UndoTest : public Test::HeapBalanced {};

TEST_F(UndoTest, RecordKeepsTheImageCompressedAndCountedUntilItIsReleased)
{
    Image image;
    const Page page = image.CreatePage(RECT{2, 3, 66, 35}, PixelFormat8);
    page.GetPalette()[200] = 0x00ABCDEF;
    page.GetRow(31)[63] = 200;
    page->FrameDelay = 70;
    image.Description = L"before";

    // Taken once the picture is built, so the difference is the snapshot alone.
    const int64_t before = ImageHeapBytes.load();
    RefPtr<CUndo> undo = new RefObj<CUndo>(image, L"Rotate", true);
    EXPECT_EQ(undo->GetDescription(), L"Rotate");
    EXPECT_TRUE(undo->GetModified());
    const Blob& snapshot = undo->GetSnapshot();
    ASSERT_FALSE(snapshot.IsEmpty());
    EXPECT_LT(snapshot.Size(), page.GetBodySize());  // compressed
    EXPECT_EQ(ImageHeapBytes.load(), before + static_cast<int64_t>(snapshot.Size() + Blob::kHeaderBytes));

    Image back;
    ImageArchive::RestoreImage(snapshot, back);
    EXPECT_TRUE(back.IsEqual(image));
    // The restored pages go first, to keep them out of the last count. snapshot refers into the
    // record and must not be read after Release.
    back.Free();
    undo.Release();
    EXPECT_EQ(ImageHeapBytes.load(), before);
}

} // namespace
