/*
 * Loads blobs from streams and checks that a load succeeds only when as many bytes arrive as the
 * stream says it has. Blob streams cover the full, empty and partly consumed cases, and a stub
 * that reports a size but delivers nothing covers sizes too large for a blob.
 */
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
    // The target already holds two bytes, so the six loaded ones must replace them and not join
    // them.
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
    // With the position moved, fewer than six bytes are left to read.
    notAtStart.Seek(0, 2);
    Blob loaded;
    EXPECT_FALSE(loaded.Load(notAtStart));
}

// A stream that only tells its size; reading it fails.
class SizeOnlyStream : public QV::IStreamIn {
public:
    explicit SizeOnlyStream(ULONGLONG size) : m_size(size) {}
    bool Read(void*, DWORD, DWORD* read) override
    {
        if (read != nullptr)
            *read = 0;
        return false;
    }
    ULONGLONG Seek(int, LONGLONG) override { return 0; }
    ULONGLONG GetSize(ULONGLONG& size) override { return size = m_size; }
    void GetFileName(std::wstring& name) override { name.clear(); }
    bool Abort() override { return true; }
    bool Close(QV::IStatus*) override { return true; }

private:
    ULONGLONG m_size;
};

// Sizes a blob cannot have (its 12-byte header and data are counted in 32
// bits) are a failed load, not an exception.
TEST(Blob, LoadRefusesSizesABlobCannotHave)
{
    // The first size is the smallest that is too large: 4294967284 data bytes and 12 header bytes
    // make exactly 2^32. The last two have 32 zero low bits, so a size cut to a DWORD would pass
    // for an empty stream.
    const ULONGLONG sizes[] = {ULONGLONG{UINT32_MAX} - Blob::kHeaderBytes + 1, UINT32_MAX, 1ull << 32, 1ull << 40};
    for (ULONGLONG size : sizes) {
        SizeOnlyStream stream(size);
        Blob blob;
        bool loaded = true;
        EXPECT_NO_THROW(loaded = blob.Load(stream)) << size;
        EXPECT_FALSE(loaded) << size;
    }
}

} // namespace
