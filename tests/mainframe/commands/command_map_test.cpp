/*
 * Checks that a command map finds commands by the low word of an id and owns them, deleting them
 * when it is cleared, when an id is registered again and when it is destroyed. The last test
 * checks that a lookup asks the view's map before the frame's. Deletions are counted through a
 * pointer handed to the fake commands.
 */
#include "mainframe/commands/command_map.h"

#include <gtest/gtest.h>

#include "mainframe/command_fakes.h"

namespace {

using QV::Test::RecordingCommand;

TEST(CommandMap, FindComparesOnlyTheLowSixteenBits)
{
    CommandMap map;
    auto& command = map.Register<RecordingCommand>(40340);
    EXPECT_EQ(map.Find(40340), &command);
    // 40340 is 0x9D94, so the id asked for is 0x00019D94 and its low word is the same.
    EXPECT_EQ(map.Find(0x00010000u | 40340u), &command);
    EXPECT_EQ(map.Find(40339), nullptr);
}

TEST(CommandMap, ClearAndDestructionDeleteEveryCommand)
{
    int deleted = 0;
    {
        CommandMap map;
        map.Register<RecordingCommand>(1, &deleted);
        map.Register<RecordingCommand>(2, &deleted);
        map.Clear();
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(map.GetCount(), 0u);
        EXPECT_EQ(map.Find(1), nullptr);
        // A cleared map can be filled again; the end of the block then deletes this third command.
        map.Register<RecordingCommand>(3, &deleted);
    }
    EXPECT_EQ(deleted, 3);
}

TEST(CommandMap, ASecondRegistrationReplacesAndDeletesTheFirst)
{
    int deleted = 0;
    CommandMap map;
    map.Register<RecordingCommand>(40177, &deleted);
    // Registering twice is a programming mistake that debug builds stop at.
    EXPECT_DEBUG_DEATH(map.Register<RecordingCommand>(40177, &deleted), "registered once");
#ifdef NDEBUG
    // With NDEBUG the death macro just runs its statement in this process, so the replacement can
    // be checked here. Otherwise the statement runs in a child process and this map keeps its
    // first command.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_NE(map.Find(40177), nullptr);
#endif
}

TEST(CommandMap, TheViewMapIsAskedBeforeTheFrameMap)
{
    CommandMap view;
    CommandMap frame;
    auto& viewDelete = view.Register<RecordingCommand>(40033);
    frame.Register<RecordingCommand>(40033);
    auto& frameOptions = frame.Register<RecordingCommand>(40157);

    EXPECT_EQ(FindCommand(&view, frame, 40033), &viewDelete);
    EXPECT_EQ(FindCommand(&view, frame, 40157), &frameOptions);
    EXPECT_EQ(FindCommand(nullptr, frame, 40157), &frameOptions);
    EXPECT_EQ(FindCommand(&view, frame, 40999), nullptr);
}

} // namespace
