#include "base/blob.h"

#include <gtest/gtest.h>

#include <string>

#include "base/stream_blob.h"

namespace {

using QV::Blob;

TEST(Blob, LoadTakesTheWholeStreamInOneRead)
{
    Blob source;
    source.Assign(6, "abcdef");
    QV::StreamConstBlob stream(source);
    Blob loaded;
    loaded.Assign(2, "xy");
    EXPECT_TRUE(loaded.Load(stream));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.Data()), loaded.Size()), "abcdef");
    EXPECT_FALSE(loaded.SharesBlockWith(source));

    Blob empty, target;
    QV::StreamConstBlob nothing(empty);
    EXPECT_FALSE(target.Load(nothing));
    EXPECT_TRUE(target.IsEmpty());
}

TEST(Blob, LoadFailsWhenTheReadFallsShortOfTheSize)
{
    Blob source;
    source.Assign(6, "abcdef");
    QV::StreamConstBlob notAtStart(source);
    notAtStart.Seek(0, 2);
    Blob loaded;
    EXPECT_FALSE(loaded.Load(notAtStart));
}

} // namespace
