#include "mainframe/commands/command_burst.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

TEST(CommandBurst, CommandsAskedForWhileOneIsMadeFollowItInOrder)
{
    CommandBurst burst{1, 2};
    std::vector<int> made;
    const auto make = [&](int command) {
        made.push_back(command);
        EXPECT_TRUE(burst.IsRunning());
        if (made.size() == 1) {
            // Asked for again while the first is made: queued, not made here.
            burst.Run(2, [](int) { return true; });
            burst.Run(1, [](int) { return true; });
            EXPECT_EQ(made.size(), 1u);
        }
        return true;
    };
    burst.Run(1, make);
    EXPECT_EQ(made, (std::vector<int>{1, 2, 1}));
    EXPECT_FALSE(burst.IsRunning());
}

// A command of another kind asked for while one runs is made after it, in
// order, by its own `make`; those of the running kind by the running one.
TEST(CommandBurst, CommandsOfAnotherKindAreMadeInOrderByTheirOwnMake)
{
    CommandBurst burst{std::vector<int>{1, 2}, std::vector<int>{3, 4}};
    std::vector<int> made;
    const auto other = [&](int command) {
        made.push_back(-command);
        return true;
    };
    const auto make = [&](int command) {
        made.push_back(command);
        if (made.size() == 1) {
            burst.Run(3, other);
            burst.Run(2, other);
            burst.Run(4, other);
        }
        return true;
    };
    burst.Run(1, make);
    EXPECT_EQ(made, (std::vector<int>{1, -3, 2, -4}));
    EXPECT_FALSE(burst.IsRunning());
}

// A command cancelled, failed or thrown drops those asked for after it; the
// next burst starts afresh.
TEST(CommandBurst, ACommandNotMadeDropsThoseQueuedBehindIt)
{
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "answers false");
        CommandBurst burst{1, 2};
        std::vector<int> made;
        const auto make = [&](int command) {
            made.push_back(command);
            if (made.size() > 1)
                return true;
            burst.Run(2, [](int) { return true; });
            if (throws)
                throw std::runtime_error("failed");
            return false;
        };
        if (throws)
            EXPECT_THROW(burst.Run(1, make), std::runtime_error);
        else
            burst.Run(1, make);
        EXPECT_EQ(made, std::vector<int>{1});
        EXPECT_FALSE(burst.IsRunning());
        burst.Run(2, make);
        EXPECT_EQ(made, (std::vector<int>{1, 2}));
    }
}

} // namespace
