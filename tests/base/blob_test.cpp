/*
 * Checks that copies of a blob share one block and that the global byte counter returns to its
 * starting value once the blobs are gone. The counter is compared with a value taken first, since
 * other live blobs may count too.
 */
#include "base/blob.h"

#include <gtest/gtest.h>

namespace {

using QV::Blob;
using QV::ImageHeapBytes;

TEST(Blob, SharesOneBlockAndCountsItsBytesWithTheHeader)
{
    const int64_t before = ImageHeapBytes.load();
    {
        Blob a;
        a.Assign(5, "hello");
        EXPECT_EQ(ImageHeapBytes.load(), before + 5 + 12);
        Blob b = a;
        EXPECT_TRUE(b.SharesBlockWith(a));
        EXPECT_EQ(a.RefCount(), 2);
        // Dropping one owner must leave the block alive for the other.
        a.Free();
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b.Data()), b.Size()), "hello");
        b = b;  // self-assignment keeps the block
        EXPECT_EQ(b.Size(), 5u);
    }
    EXPECT_EQ(ImageHeapBytes.load(), before);
}

TEST(Blob, ResizeKeepsThePrefixAndEmptyBlobsHaveNoBlock)
{
    const int64_t before = ImageHeapBytes.load();
    Blob blob;
    EXPECT_EQ(blob.Size(), 0u);
    EXPECT_EQ(blob.Data(), nullptr);
    blob.Assign(0, "x");
    EXPECT_TRUE(blob.IsEmpty());

    blob.Assign(4, "abcd");
    blob.Resize(2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blob.Data()), 2), "ab");
    blob.Resize(6);
    EXPECT_EQ(blob.Size(), 6u);
    // Only the two bytes that survived the shrink are compared, not the four new ones.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blob.Data()), 2), "ab");
    blob.Free();
    EXPECT_EQ(ImageHeapBytes.load(), before);
}

} // namespace
