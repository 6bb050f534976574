#include "mainframe/commands/command_router.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/recording_message_box_host.h"
#include "mainframe/command_fakes.h"

namespace {

using QV::Test::RecordingCommand;

constexpr UINT kNormalOnly = 40047;  // an image command only the normal view maps
constexpr UINT kShared = 40033;      // mapped by the normal view and the frame
constexpr UINT kFrameOnly = 40157;

class CommandRouterTest : public ::testing::Test {
protected:
    CommandRouterTest()
    {
        normalOnly = &normal.Register<RecordingCommand>(kNormalOnly);
        normalShared = &normal.Register<RecordingCommand>(kShared);
        frameShared = &router.GetFrameCommands().Register<RecordingCommand>(kShared);
        frameOnly = &router.GetFrameCommands().Register<RecordingCommand>(kFrameOnly);
        router.GetUpdateUI().SetMap({{kNormalOnly, UPDUI_MENUPOPUP | UPDUI_TOOLBAR},
                                     {kShared, UPDUI_MENUPOPUP | UPDUI_TOOLBAR},
                                     {kFrameOnly, UPDUI_MENUPOPUP | UPDUI_TOOLBAR}});
    }

    CommandMap normal;
    CommandMap web;
    CommandMap* active = &normal;
    CommandRouter router{[this] { return active; }};
    RecordingCommand* normalOnly = nullptr;
    RecordingCommand* normalShared = nullptr;
    RecordingCommand* frameShared = nullptr;
    RecordingCommand* frameOnly = nullptr;
};

TEST_F(CommandRouterTest, AMappedIdInvokesAndShowsEnabled)
{
    EXPECT_TRUE(router.DispatchCommand(kFrameOnly));
    EXPECT_EQ(frameOnly->invoked, 1);
    router.UpdateCommandStates();
    EXPECT_TRUE(router.GetUpdateUI().IsEnabled(kFrameOnly));
}

// A key asks for its command whatever the menu shows: one that is off now
// (Save with no picture shown) is found but not invoked.
TEST_F(CommandRouterTest, ACommandThatIsOffIsNotInvoked)
{
    frameOnly->enabled = false;
    EXPECT_TRUE(router.DispatchCommand(kFrameOnly));
    router.ExecuteCommand(kFrameOnly);
    EXPECT_EQ(frameOnly->invoked, 0);
    frameOnly->enabled = true;
    router.ExecuteCommand(kFrameOnly);
    EXPECT_EQ(frameOnly->invoked, 1);
}

TEST_F(CommandRouterTest, TheActiveViewsCommandWinsOverTheFrames)
{
    EXPECT_TRUE(router.DispatchCommand(kShared));
    EXPECT_EQ(normalShared->invoked, 1);
    EXPECT_EQ(frameShared->invoked, 0);

    active = &web;
    router.ExecuteCommand(kShared);
    EXPECT_EQ(frameShared->invoked, 1);
}

TEST_F(CommandRouterTest, AnIdOnlyTheNormalViewMapsIsDisabledAndInertInTheWebView)
{
    router.UpdateCommandStates();
    EXPECT_TRUE(router.GetUpdateUI().IsEnabled(kNormalOnly));

    active = &web;
    router.UpdateCommandStates();
    EXPECT_FALSE(router.GetUpdateUI().IsEnabled(kNormalOnly));
    EXPECT_FALSE(router.DispatchCommand(kNormalOnly));
    router.ExecuteCommand(kNormalOnly);
    EXPECT_EQ(normalOnly->invoked, 0);
}

// Each update shows the commands that serve the ids now: after a command is
// registered or the maps cleared, after a map is made anew in another's place,
// after the update-UI map is set again, and as a command's own state changes.
TEST_F(CommandRouterTest, AnUpdateShowsTheCommandsThatServeTheIdsNow)
{
    const UpdateUIState& states = router.GetUpdateUI();
    router.UpdateCommandStates();
    EXPECT_TRUE(states.IsEnabled(kFrameOnly));

    // The view takes over the frame's id with a disabled command.
    normal.Register<RecordingCommand>(kFrameOnly).enabled = false;
    router.UpdateCommandStates();
    EXPECT_FALSE(states.IsEnabled(kFrameOnly));

    normal.Clear();
    router.UpdateCommandStates();
    EXPECT_TRUE(states.IsEnabled(kFrameOnly));
    EXPECT_FALSE(states.IsEnabled(kNormalOnly));

    // A view's map made anew where the last one was.
    alignas(CommandMap) std::byte place[sizeof(CommandMap)];
    active = new (place) CommandMap;
    active->Register<RecordingCommand>(kNormalOnly);
    router.UpdateCommandStates();
    EXPECT_TRUE(states.IsEnabled(kNormalOnly));
    std::destroy_at(active);
    active = new (place) CommandMap;
    active->Register<RecordingCommand>(kShared).checked = true;
    router.UpdateCommandStates();
    EXPECT_FALSE(states.IsEnabled(kNormalOnly));
    EXPECT_TRUE(states.IsChecked(kShared));
    std::destroy_at(active);
    active = &normal;

    constexpr UINT kAdded = 40300;
    RecordingCommand& added = router.GetFrameCommands().Register<RecordingCommand>(kAdded);
    router.GetUpdateUI().SetMap({{kAdded, UPDUI_TOOLBAR}, {kFrameOnly, UPDUI_TOOLBAR}});
    router.UpdateCommandStates();
    EXPECT_TRUE(states.IsEnabled(kAdded));
    EXPECT_TRUE(states.IsEnabled(kFrameOnly));

    added.enabled = false;
    frameOnly->checked = true;
    router.UpdateCommandStates();
    EXPECT_FALSE(states.IsEnabled(kAdded));
    EXPECT_TRUE(states.IsChecked(kFrameOnly));
}

// The states are asked for again only when something they are read from may
// have changed: a mark, a command that ran, a map or the active view.
TEST_F(CommandRouterTest, StaleStatesAreAskedForOnlyAfterAChange)
{
    EXPECT_TRUE(router.UpdateStaleCommandStates());
    EXPECT_FALSE(router.UpdateStaleCommandStates());
    const int asked = frameOnly->asked;
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"marked stale", [&] { router.MarkCommandStatesStale(); }},
        {"a command ran", [&] { router.ExecuteCommand(kFrameOnly); }},
        {"a command registered", [&] { normal.Register<RecordingCommand>(40300); }},
        {"another view", [&] { active = &web; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_TRUE(router.UpdateStaleCommandStates());
        EXPECT_FALSE(router.UpdateStaleCommandStates());
    }
    // Once per update, and once more by the dispatch of the command run.
    EXPECT_EQ(frameOnly->asked, asked + static_cast<int>(std::size(changes)) + 1);

    // A command's own state shows once the change is announced.
    frameOnly->enabled = false;
    router.UpdateStaleCommandStates();
    EXPECT_TRUE(router.GetUpdateUI().IsEnabled(kFrameOnly));
    router.MarkCommandStatesStale();
    router.UpdateStaleCommandStates();
    EXPECT_FALSE(router.GetUpdateUI().IsEnabled(kFrameOnly));
}

TEST_F(CommandRouterTest, ACommandParameterWithANotificationCodeStillInvokes)
{
    // The high word carries a control's notification code (a button click,
    // an edit change); only the low word names the command.
    for (DWORD code : {0u, 1u, 0x0300u, 0xFFFFu}) {
        SCOPED_TRACE(code);
        const int before = frameOnly->invoked;
        EXPECT_TRUE(router.DispatchCommand(code << 16 | kFrameOnly));
        EXPECT_EQ(frameOnly->invoked, before + 1);
    }
}

TEST_F(CommandRouterTest, NoViewAskesOnlyTheFrame)
{
    active = nullptr;
    EXPECT_TRUE(router.DispatchCommand(kShared));
    EXPECT_EQ(frameShared->invoked, 1);
    EXPECT_FALSE(router.DispatchCommand(kNormalOnly));
}

// A command that fails as it runs.
class ThrowingCommand final : public QV::ICommand {
public:
    explicit ThrowingCommand(std::function<void()> fail) : m_fail(std::move(fail)) {}
    void Invoke() override { m_fail(); }

private:
    std::function<void()> m_fail;
};

TEST_F(CommandRouterTest, AnExceptionFromACommandIsShownAndTheProgramGoesOn)
{
    constexpr UINT kFailing = 40200;
    const struct {
        const char* name;
        std::function<void()> fail;
        const wchar_t* shown;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, L"Cannot allocate memory"},
        {"a runtime error", [] { throw std::runtime_error("Resize failed"); }, L"Resize failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV::Test::RecordingMessageBoxHost boxes;
        CommandMap commands;
        commands.Register<ThrowingCommand>(kFailing, c.fail);
        active = &commands;
        EXPECT_TRUE(router.DispatchCommand(kFailing));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find(c.shown), std::wstring::npos);
        // The next command runs as before.
        EXPECT_TRUE(router.DispatchCommand(kFrameOnly));
        active = &normal;
    }
    EXPECT_EQ(frameOnly->invoked, 2);
}

} // namespace
