#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// Bytes with the top bit set as well as clear: a load that widens a byte
// through a signed int, or shifts the wrong byte, gives other values.
TEST(ByteOrder, LoadsAndStoresEachOrderByteForByte)
{
    const struct {
        std::array<uint8_t, 4> bytes;
        uint16_t le16, be16;
        uint32_t le32, be32;
    } cases[] = {
        {{0x12, 0x34, 0x56, 0x78}, 0x3412, 0x1234, 0x78563412, 0x12345678},
        {{0xFF, 0x80, 0x7F, 0x01}, 0x80FF, 0xFF80, 0x017F80FF, 0xFF807F01},
        {{0x00, 0x00, 0x00, 0x80}, 0x0000, 0x0000, 0x80000000, 0x00000080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.be32);
        const uint8_t* p = c.bytes.data();
        EXPECT_EQ(QV::LoadLE16(p), c.le16);
        EXPECT_EQ(QV::LoadBE16(p), c.be16);
        EXPECT_EQ(QV::LoadLE32(p), c.le32);
        EXPECT_EQ(QV::LoadBE32(p), c.be32);
        EXPECT_EQ(QV::Load16(p, false), c.le16);
        EXPECT_EQ(QV::Load16(p, true), c.be16);
        EXPECT_EQ(QV::Load32(p, false), c.le32);
        EXPECT_EQ(QV::Load32(p, true), c.be32);

        for (const bool big : {false, true}) {
            std::array<uint8_t, 6> stored{};  // the bytes after the value stay as they are
            stored.fill(0xAA);
            QV::Store32(stored.data(), big ? c.be32 : c.le32, big);
            EXPECT_EQ((std::array<uint8_t, 4>{stored[0], stored[1], stored[2], stored[3]}), c.bytes);
            EXPECT_EQ(stored[4], 0xAA);
            QV::Store16(stored.data(), big ? c.be16 : c.le16, big);
            EXPECT_EQ(stored[0], c.bytes[0]);
            EXPECT_EQ(stored[1], c.bytes[1]);
            EXPECT_EQ(stored[2], c.bytes[2]);
        }
    }
}

} // namespace
