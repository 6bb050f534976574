#include "base/fixed_block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "support/test_labels.h"

namespace {

using QV::FixedBlockPool;

// Large blocks, so that a few of them fill a slab.
constexpr std::size_t kBigBlock = FixedBlockPool::kSlabBytes / 8;

// Blocks of `pool` until `slabs` slabs are in use (the last one just begun).
std::vector<void*> FillSlabs(FixedBlockPool& pool, std::size_t slabs)
{
    std::vector<void*> blocks;
    while (pool.SlabCount() < slabs)
        blocks.push_back(pool.Allocate());
    return blocks;
}

TEST(FixedBlockPool, BlocksAreAlignedApartAndWholeUntilFreed)
{
    FixedBlockPool pool(kBigBlock);
    const std::vector<void*> blocks = FillSlabs(pool, 3);
    std::vector<std::uintptr_t> starts;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % alignof(std::max_align_t), 0u) << i;
        std::memset(blocks[i], static_cast<int>(i + 1), pool.BlockBytes());
        starts.push_back(reinterpret_cast<std::uintptr_t>(blocks[i]));
    }
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - starts[i - 1], pool.BlockBytes()) << i;
    // Each block still holds what was written into it: none overlaps another.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        EXPECT_TRUE(std::all_of(bytes, bytes + pool.BlockBytes(), [&](unsigned char b) { return b == i + 1; })) << i;
    }
    EXPECT_EQ(pool.BlocksInUse(), blocks.size());
    for (void* block : blocks)
        pool.Free(block);
    EXPECT_EQ(pool.BlocksInUse(), 0u);
}

TEST(FixedBlockPool, EmptySlabsGoBackButOneIsKeptAndUsedAgain)
{
    FixedBlockPool pool(kBigBlock);
    std::vector<void*> blocks = FillSlabs(pool, 3);
    const std::size_t perSlab = (blocks.size() - 1) / 2;
    ASSERT_GT(perSlab, 1u);
    for (void* block : blocks)
        pool.Free(block);
    EXPECT_EQ(pool.SlabCount(), 1u);
    // The kept slab serves the next blocks: a slab's worth needs no other.
    blocks.clear();
    for (std::size_t i = 0; i < perSlab; ++i)
        blocks.push_back(pool.Allocate());
    EXPECT_EQ(pool.SlabCount(), 1u);
    // A block freed in a full slab is given out again before a new slab is made.
    pool.Free(blocks[perSlab / 2]);
    EXPECT_EQ(pool.Allocate(), blocks[perSlab / 2]);
    EXPECT_EQ(pool.SlabCount(), 1u);
    for (void* block : blocks)
        pool.Free(block);
}

TEST(FixedBlockPool, ThreadsTakeAndFreeBlocksOfTheirOwn)
{
    FixedBlockPool pool(48);
    constexpr int kThreads = 4;
    constexpr int kBlocks = 20'000;  // more than one slab's worth in all
    std::vector<int> damaged(kThreads, 0);
    const auto work = [&](int id) {
        std::vector<void*> mine;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < kBlocks; ++i) {
                void* block = pool.Allocate();
                std::memset(block, id + 1, pool.BlockBytes());
                mine.push_back(block);
            }
            // Every other block back, then the rest: slots are used again across threads.
            for (std::size_t i = 0; i < mine.size(); i += 2) {
                const auto* bytes = static_cast<const unsigned char*>(mine[i]);
                damaged[id] += std::any_of(bytes, bytes + pool.BlockBytes(), [&](unsigned char b) { return b != id + 1; });
                pool.Free(mine[i]);
            }
            for (std::size_t i = 1; i < mine.size(); i += 2) {
                const auto* bytes = static_cast<const unsigned char*>(mine[i]);
                damaged[id] += std::any_of(bytes, bytes + pool.BlockBytes(), [&](unsigned char b) { return b != id + 1; });
                pool.Free(mine[i]);
            }
            mine.clear();
        }
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id)
        threads.emplace_back(work, id);
    for (std::thread& thread : threads)
        thread.join();
    for (int id = 0; id < kThreads; ++id)
        EXPECT_EQ(damaged[id], 0) << "thread " << id;
    EXPECT_EQ(pool.BlocksInUse(), 0u);
    EXPECT_EQ(pool.SlabCount(), 1u);
}
QV_TEST_STARTS_THREADS(FixedBlockPool, ThreadsTakeAndFreeBlocksOfTheirOwn);

// How many of the slab's small pages are present in memory.
std::size_t PresentPages(const void* block)
{
    const auto slab = reinterpret_cast<std::uintptr_t>(block) & ~(std::uintptr_t{FixedBlockPool::kSlabBytes} - 1);
    const auto pageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> present(FixedBlockPool::kSlabBytes / pageBytes);
    if (::mincore(reinterpret_cast<void*>(slab), FixedBlockPool::kSlabBytes, present.data()) != 0)
        return 0;
    return static_cast<std::size_t>(std::count_if(present.begin(), present.end(), [](unsigned char p) { return (p & 1) != 0; }));
}

TEST(FixedBlockPool, APreparedSlabIsPresentAndServesTheNextBlocks)
{
    FixedBlockPool pool(kBigBlock);
    pool.PrepareSpare();
    pool.PrepareSpare();  // one is kept already
    EXPECT_EQ(pool.SlabCount(), 1u);
    EXPECT_EQ(pool.BlocksInUse(), 0u);
    void* first = pool.Allocate();
    // The kept slab served the block: no other was made.
    EXPECT_EQ(pool.SlabCount(), 1u);
    // Only the slab's head was written, yet every page of it is there.
    EXPECT_EQ(PresentPages(first), FixedBlockPool::kSlabBytes / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
    pool.Free(first);
    EXPECT_EQ(pool.SlabCount(), 1u);
}

TEST(FixedBlockPool, ASlabPreparedWhileAnotherThreadAllocatesIsKeptOnce)
{
    FixedBlockPool pool(kBigBlock);
    std::thread preparing([&] {
        for (int i = 0; i < 3; ++i)
            pool.PrepareSpare();
    });
    const std::vector<void*> blocks = FillSlabs(pool, 3);
    preparing.join();
    for (void* block : blocks)
        pool.Free(block);
    EXPECT_EQ(pool.BlocksInUse(), 0u);
    EXPECT_EQ(pool.SlabCount(), 1u);
}
QV_TEST_STARTS_THREADS(FixedBlockPool, ASlabPreparedWhileAnotherThreadAllocatesIsKeptOnce);

TEST(FixedBlockPool, BlocksTooLargeForASlabAreRefused)
{
    EXPECT_THROW(FixedBlockPool(FixedBlockPool::kSlabBytes / 2), std::invalid_argument);
}

} // namespace
