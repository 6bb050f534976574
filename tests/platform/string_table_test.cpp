/*
 * Looks up texts by number, both where a missing number gives null and where it throws, and checks
 * that no number is used twice.
 */
#include "platform/string_table.h"
#include "support/test_labels.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace QV::Platform;

TEST(StringTable, LooksUpByIdAndRefusesMissingIds)
{
    EXPECT_EQ(LoadString(121), L"Canceled!");
    EXPECT_EQ(LoadString(155), L"OleInitialize Failed");
    EXPECT_EQ(FindString(4), nullptr);
    EXPECT_THROW(LoadString(4), std::runtime_error);
}

TEST(StringTable, HasNoDuplicateIds)
{
    EXPECT_EQ(CountDuplicateStringIds(), 0u);
}

TEST(StringTable, SafeFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            // Four threads make 200 lookups each at the same time; a failed ASSERT leaves only its
            // own thread's lambda, so the joins below still happen.
            for (int n = 0; n < 200; ++n)
                ASSERT_EQ(LoadString(588), L"Quorvandale started at %s");
        });
    for (auto& t : threads)
        t.join();
}
QV_TEST_STARTS_THREADS(StringTable, SafeFromSeveralThreadsAtOnce);

} // namespace
