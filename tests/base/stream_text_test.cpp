/*
 * Feeds ReadStringA strings stored as a four-byte length, lowest byte first, and then the bytes
 * themselves. Strings must read back one after another from one stream, and a failed read must
 * leave the caller's string as it was.
 */
#include "base/stream_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/stream_blob.h"

namespace {

QV::Blob BlobOf(const std::string& bytes)
{
    QV::Blob blob;
    blob.Allocate(bytes.size());
    std::memcpy(blob.Data(), bytes.data(), bytes.size());
    return blob;
}

std::string Stored(const std::string& text)
{
    const auto n = static_cast<uint32_t>(text.size());
    // Each cast keeps the low eight bits: 200000 is 0x30D40 and is stored as 40 0D 03 00.
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)} +
           text;
}

TEST(ReadStringA, ReadsStoredStringsOneAfterAnother)
{
    const std::string big(200000, 'b');
    const QV::Blob blob = BlobOf(Stored("Holiday") + Stored("") + Stored(big) + Stored("caf\xE9"));
    QV::StreamConstBlob stream(blob);
    for (const std::string& expected : {std::string("Holiday"), std::string(), big, std::string("caf\xE9")}) {
        // Old content must be replaced, also by the empty string.
        std::string text = "previous";
        ASSERT_TRUE(QV::ReadStringA(&stream, text));
        EXPECT_EQ(text, expected);
    }
    std::string text = "kept";
    EXPECT_FALSE(QV::ReadStringA(&stream, text));  // the stream has ended
    EXPECT_EQ(text, "kept");
}

TEST(ReadStringA, ALengthBeyondTheStreamFailsWithoutTakingTheMemory)
{
    // The second case announces 6 bytes but holds 5: the ten stored bytes are cut to nine.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a length of 4 GiB - 1 over four bytes", std::string("\xFF\xFF\xFF\xFF", 4) + "abcd"},
        {"one byte short", Stored("abcdef").substr(0, 9)},
        {"a length cut short", std::string("\x05\x00", 2)},
    };
    for (const auto& c : cases) {
        const QV::Blob blob = BlobOf(c.bytes);
        QV::StreamConstBlob stream(blob);
        std::string text = "kept";
        EXPECT_FALSE(QV::ReadStringA(&stream, text)) << c.what;
        EXPECT_EQ(text, "kept") << c.what;
    }
}

} // namespace
