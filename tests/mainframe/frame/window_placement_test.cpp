/*
 * Checks the saved window placement in two ways: its 44-byte record, field by field and through a
 * round trip, and the correction made at start for a display of 1280 by 1024.
 */
#include "mainframe/frame/window_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, TheRecordIsElevenLittleEndianFieldsAndReadsBack)
{
    WindowPlacement placement;
    placement.flags = 2;
    placement.showCmd = WindowPlacement::kShowMaximized;
    placement.minPosition = POINT{-1, -1};
    placement.maxPosition = POINT{-8, -30};
    placement.normalPosition = RECT{100, 50, 1124, 818};
    const WindowPlacement::Record record = placement.ToRecord();
    ASSERT_EQ(record.size(), 44u);
    // The first field holds the record's own length. Fields are four bytes each, so showCmd, the
    // third, starts at byte 8.
    EXPECT_EQ(record[0], 44);
    EXPECT_EQ(record[8], 3);
    // The normal rectangle's left (100) and right (1124 = 0x464) fields.
    EXPECT_EQ(record[28], 100);
    // Seven fields come before the rectangle, so left is at 7 * 4 = 28 and right at 36, low byte
    // first: 0x464 is stored as 0x64, 0x04.
    EXPECT_EQ(record[36], 0x64);
    EXPECT_EQ(record[37], 0x04);
    // -8 as a two's-complement 32-bit number.
    EXPECT_EQ(record[20], 0xF8);
    EXPECT_EQ(record[23], 0xFF);

    const auto read = WindowPlacement::FromRecord(record.data(), record.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->showCmd, WindowPlacement::kShowMaximized);
    EXPECT_EQ(read->maxPosition.x, -8);
    EXPECT_EQ(read->normalPosition.right, 1124);
    EXPECT_EQ(read->normalPosition.bottom, 818);

    // One byte short is refused, as is a null pointer even with the right length.
    EXPECT_FALSE(WindowPlacement::FromRecord(record.data(), 43));
    EXPECT_FALSE(WindowPlacement::FromRecord(nullptr, 44));
}

struct StartCase {
    const char* name;
    UINT showCmd;
    RECT stored;
    UINT expectedShow;
    RECT expected;
};

TEST(WindowPlacement, StartUpShowsAMinimisedWindowAndCutsItToTheDisplay)
{
    const StartCase cases[] = {
        {"minimised starts shown by default", 2, {10, 10, 500, 400}, 10, {10, 10, 500, 400}},
        {"maximised stays maximised", 3, {10, 10, 500, 400}, 3, {10, 10, 500, 400}},
        {"half over the right edge is cut", 1, {1000, 100, 1800, 700}, 1, {1000, 100, 1280, 700}},
        {"above and left of the display is cut", 1, {-200, -100, 600, 500}, 1, {0, 0, 600, 500}},
        {"entirely outside is kept", 1, {1400, 100, 1900, 600}, 1, {1400, 100, 1900, 600}},
    };
    for (const StartCase& c : cases) {
        WindowPlacement placement;
        placement.showCmd = c.showCmd;
        placement.normalPosition = c.stored;
        // Edges are cut, not moved: 1000 to 1800 becomes 1000 to 1280. A window starting at 1400
        // has no part on the display, and cutting its right edge to 1280 would turn the rectangle
        // inside out, so it stays as stored.
        placement.AdjustForStart(1280, 1024);
        EXPECT_EQ(placement.showCmd, c.expectedShow) << c.name;
        EXPECT_EQ(placement.normalPosition.left, c.expected.left) << c.name;
        EXPECT_EQ(placement.normalPosition.top, c.expected.top) << c.name;
        EXPECT_EQ(placement.normalPosition.right, c.expected.right) << c.name;
        EXPECT_EQ(placement.normalPosition.bottom, c.expected.bottom) << c.name;
    }
}

} // namespace
