/*
 * Checks the lifetime helpers: reference-counted pointers, objects that live in a scope yet can be
 * lent as references, scope guards for flags and locks, and buffers whose bytes are added to a
 * global count. Destruction is observed through a counter outside the object, and buffer sizes as
 * differences from the count at the start of a test, because that count is shared by the process.
 */
#include "base/referenced.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/heap_counters.h"
#include "support/test_labels.h"

namespace {

using namespace QV;

// Adds one to the caller's int on destruction, which can still be read once the object is gone; a
// result of 2 would reveal a double delete.
struct Tracked : Referenced {
    explicit Tracked(int* destroyed) : destroyed(destroyed) {}
    ~Tracked() override { ++*destroyed; }
    int* destroyed;
};

void TakeAndDropReferences(Tracked* object)
{
    // From a count of 1 this goes to 2, then 3 with the copy, back to 2 on the release and to 1
    // when a leaves its scope.
    RefPtr<Tracked> a(object);
    RefPtr<Tracked> b = a;
    b.Release();
}

TEST(RefPtr, NewObjectLivesExactlyAsLongAsItsHolder)
{
    int destroyed = 0;
    {
        RefPtr<Tracked> holder(new RefObj<Tracked>(&destroyed));
        EXPECT_EQ(holder->RefCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefPtr, SelfAssignmentKeepsTheObject)
{
    int destroyed = 0;
    RefPtr<Tracked> holder(new RefObj<Tracked>(&destroyed));
    RefPtr<Tracked>& alias = holder;
    holder = alias;
    // The same pointer comes in raw. Dropping the old reference before taking the new one would
    // bring the count to 0 and destroy the object.
    holder.Assign(holder.get());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(holder->RefCount(), 1);
}

TEST(RefPtr, ReassignmentReleasesTheOldObjectAndNullIsValid)
{
    int first = 0, second = 0;
    RefPtr<Tracked> holder(new RefObj<Tracked>(&first));
    holder = new RefObj<Tracked>(&second);
    EXPECT_EQ(first, 1);
    RefPtr<Tracked> moved = std::move(holder);
    EXPECT_TRUE(holder.IsNull());
    holder.Release();  // releasing a null holder does nothing
    moved = nullptr;
    EXPECT_EQ(second, 1);
}

TEST(RefPtr, CountsAreSafeAcrossThreads)
{
    int destroyed = 0;
    RefPtr<Tracked> shared(new RefObj<Tracked>(&destroyed));
    std::vector<std::thread> threads;
    // Together 40000 references are taken and dropped; one lost update would leave a count other
    // than 1 or destroy the object early. The threads hold a raw pointer, so shared must outlive
    // the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([object = shared.get()] {
            for (int i = 0; i < 10000; ++i)
                RefPtr<Tracked> local(object);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared->RefCount(), 1);
    EXPECT_EQ(destroyed, 0);
}
QV_TEST_STARTS_THREADS(RefPtr, CountsAreSafeAcrossThreads);

TEST(ScopeObj, SurvivesLentReferencesAndDiesWithItsScope)
{
    int destroyed = 0;
    {
        ScopeObj<Tracked> local(&destroyed);
        TakeAndDropReferences(&local);
        TakeAndDropReferences(&local);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(local.RefCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ScopeFlag, ClearsTheFlagWhenTheScopeEnds)
{
    bool busy = true;
    {
        ScopeFlag flag(&busy);
        EXPECT_TRUE(busy);
    }
    EXPECT_FALSE(busy);
}

TEST(CAutoLock, IsReentrantAndLeavesOnException)
{
    CComAutoCriticalSection section;
    try {
        CAutoLock outer(section);
        // The same thread enters a second time, which would block here if the section were not
        // reentrant.
        CAutoLock inner(&section);
        throw std::runtime_error("unwind");
    } catch (const std::runtime_error&) {
    }
    bool entered = false;
    // Needs another thread, as this one could re-enter a section it still held. A lock left behind
    // by the exception would make the join wait forever.
    std::thread other([&] {
        CAutoLock lock(section);
        entered = true;
    });
    other.join();
    EXPECT_TRUE(entered);
}
QV_TEST_STARTS_THREADS(CAutoLock, IsReentrantAndLeavesOnException);

TEST(CountedBuffers, CountEqualsLiveBytes)
{
    const int64_t before = TempBufferBytes.load();
    void* block = AllocCounted(100);
    EXPECT_EQ(TempBufferBytes.load(), before + 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);

    block = ReallocCounted(block, 1000);
    EXPECT_EQ(TempBufferBytes.load(), before + 1000);
    block = ReallocCounted(block, 10);
    EXPECT_EQ(TempBufferBytes.load(), before + 10);

    // Takes the pointer by reference and sets it to null, which makes the second call below
    // harmless.
    FreeCounted(block);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(TempBufferBytes.load(), before);
    FreeCounted(block);  // null is ignored
    EXPECT_EQ(TempBufferBytes.load(), before);
}

TEST(CountedBuffers, FailedAllocationLeavesTheCountAlone)
{
    const int64_t before = TempBufferBytes.load();
    // So close to the limit that adding more than 4 bytes to it would wrap round to a small size.
    EXPECT_THROW(AllocCounted(SIZE_MAX - 4), std::bad_alloc);
    void* block = AllocCounted(8);
    EXPECT_THROW(ReallocCounted(block, SIZE_MAX - 4), std::bad_alloc);
    EXPECT_EQ(TempBufferBytes.load(), before + 8);  // the old block is still valid
    FreeCounted(block);
    EXPECT_EQ(TempBufferBytes.load(), before);
}

TEST(CountedBuffers, DuplicateStringCopiesWithTerminator)
{
    const int64_t before = TempBufferBytes.load();
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
    wchar_t* copy = DuplicateString(L"abc");
    EXPECT_STREQ(copy, L"abc");
    // Three characters and the terminator, counted in bytes.
    EXPECT_EQ(TempBufferBytes.load(), before + static_cast<int64_t>(4 * sizeof(wchar_t)));
    FreeCounted(copy);
    EXPECT_EQ(TempBufferBytes.load(), before);
}

} // namespace
