/*
 * Checks the memory a buffer hands out for sizes below, at and above one large page, and what is
 * left in two buffers when one is moved into the other. The first test writes the memory from end
 * to end; the second follows one pointer through a move construction and then a move assignment.
 */
#include "platform/large_page_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/memory_pages.h"

namespace {

using QV::Platform::kLargePageBytes;
using QV::Platform::LargePageBuffer;

TEST(LargePageBuffer, HoldsEveryByteItsSizeAsksForOnTheHeapOrInWholeLargePages)
{
    const struct {
        std::size_t bytes;
        bool inLargePages;
    } cases[] = {
        {1, false},
        {64 * 1024, false},
        {kLargePageBytes - 1, false},
        {kLargePageBytes, true},
        {5 * kLargePageBytes / 2 + 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        LargePageBuffer buffer(c.bytes);
        ASSERT_NE(buffer.Data(), nullptr);
        EXPECT_EQ(buffer.Size(), c.bytes);
        // Alignment is asserted just for sizes from one large page up; for the smaller ones the
        // test makes no demand on the address.
        if (c.inLargePages) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.Data()) % kLargePageBytes, 0u);
        }
        std::memset(buffer.Data(), 0xA5, buffer.Size());
        EXPECT_EQ(buffer.Data()[0], 0xA5);
        EXPECT_EQ(buffer.Data()[c.bytes - 1], 0xA5);
    }
}

TEST(LargePageBuffer, AMoveHandsTheMemoryOverAndLeavesTheSourceEmpty)
{
    for (const std::size_t bytes : {std::size_t{4096}, 3 * kLargePageBytes}) {
        SCOPED_TRACE(bytes);
        LargePageBuffer first(bytes);
        // A mark in the last byte, read back through the second buffer, shows that the contents
        // came along with the pointer.
        first.Data()[bytes - 1] = 7;
        const uint8_t* data = first.Data();
        LargePageBuffer second(std::move(first));
        EXPECT_EQ(first.Data(), nullptr);
        EXPECT_EQ(first.Size(), 0u);
        EXPECT_EQ(second.Data(), data);
        EXPECT_EQ(second.Data()[bytes - 1], 7);
        // Assigning over a buffer gives its own memory back first.
        LargePageBuffer third(kLargePageBytes);
        third = std::move(second);
        EXPECT_EQ(third.Data(), data);
        EXPECT_EQ(third.Size(), bytes);
        EXPECT_EQ(second.Data(), nullptr);
    }
}

} // namespace
