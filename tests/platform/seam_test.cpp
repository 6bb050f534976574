/*
 * Checks a named slot that holds a function or record and may be filled, swapped and emptied at
 * run time. The slot is either asked directly with Get and IsInstalled or looked up by name
 * through SeamBase::Find, whose list follows the slot's lifetime. Each test uses a name of its
 * own, so that a lookup can only meet the slot that test made.
 */
#include "platform/seam.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

int Twice(int value) { return 2 * value; }
int Thrice(int value) { return 3 * value; }

// Empty only with both pointers null: Pair{} leaves the seam unfilled, while Pair{&Twice, nullptr}
// fills it.
struct Pair {
    int (*first)(int) = nullptr;
    int (*second)(int) = nullptr;
    bool IsEmpty() const { return !first && !second; }
};

TEST(Seam, AnUnfilledSeamAnswersEmptyAndIsListedByName)
{
    QV::Seam<int (*)(int)> seam{"TestDoubler"};
    EXPECT_FALSE(seam.IsInstalled());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(seam.Get(), nullptr);
    // Asked a second time for the trace's sake: a repeated report would make find and rfind below
    // give different positions.
    EXPECT_EQ(seam.Get(), nullptr);
    const std::string trace = ::testing::internal::GetCapturedStderr();
    // One trace line naming the seam, however often it is asked.
    EXPECT_NE(trace.find("\"TestDoubler\""), std::string::npos) << trace;
    EXPECT_EQ(trace.find("TestDoubler"), trace.rfind("TestDoubler")) << trace;
    EXPECT_EQ(QV::SeamBase::Find("TestDoubler"), &seam);

    seam.Install(&Twice);
    EXPECT_TRUE(seam.IsInstalled());
    EXPECT_EQ(seam.Get()(4), 8);
    seam.Install(nullptr);
    EXPECT_FALSE(seam.IsInstalled());
}

TEST(Seam, TheScopedFormPutsBackWhatWasThere)
{
    QV::Seam<int (*)(int)> seam{"TestScoped"};
    {
        QV::Seam<int (*)(int)>::Scoped filled(seam, &Twice);
        EXPECT_EQ(seam.Get()(1), 2);
        {
            // Nested on purpose: leaving the inner scope must bring back Twice, not an empty seam.
            QV::Seam<int (*)(int)>::Scoped replaced(seam, &Thrice);
            EXPECT_EQ(seam.Get()(1), 3);
        }
        EXPECT_EQ(seam.Get()(1), 2);
    }
    EXPECT_FALSE(seam.IsInstalled());
}

TEST(Seam, RecordsAndFunctionsAreFilledByTheirContents)
{
    QV::Seam<Pair> pair{"TestPair"};
    pair.Install(Pair{});
    EXPECT_FALSE(pair.IsInstalled());
    pair.Install(Pair{&Twice, nullptr});
    EXPECT_TRUE(pair.IsInstalled());
    pair.Reset();
    EXPECT_FALSE(pair.IsInstalled());

    QV::Seam<std::function<int(int)>> function{"TestFunction"};
    function.Install([](int v) { return v + 1; });
    EXPECT_TRUE(function.IsInstalled());
    EXPECT_EQ(function.Get()(1), 2);
    function.Install(nullptr);
    EXPECT_FALSE(function.IsInstalled());
}

TEST(Seam, ASeamGoneIsNoLongerListed)
{
    {
        QV::Seam<int*> seam{"TestGone"};
        EXPECT_NE(QV::SeamBase::Find("TestGone"), nullptr);
    }
    EXPECT_EQ(QV::SeamBase::Find("TestGone"), nullptr);
}

} // namespace
