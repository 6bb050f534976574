#include "mainframe/frame/normal_place_keeper.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace {

// What reaches the keeper, in the order a late window manager makes it:
// the program's requests, the window manager's state answers and the
// toolkit's move and size notifications.
struct AskFull {
    bool on;
};
struct AskMax {
    bool on;
};
using KeeperStep = std::variant<AskFull, AskMax, WindowShowState, RECT>;

constexpr RECT kNormal{288, 140, 1312, 860};
constexpr RECT kScreen{0, 0, 1280, 1024};
// The normal size reported before the window manager moved the window back.
constexpr RECT kCornerAtNormalSize{0, 0, 1024, 720};
constexpr WindowShowState kShownNormal{};
constexpr WindowShowState kFullScreen{.fullScreen = true};
constexpr WindowShowState kMaximized{.maximized = true};
constexpr WindowShowState kIconized{.iconized = true};

auto KeeperRect(const RECT& r) { return std::make_tuple(r.left, r.top, r.right, r.bottom); }

void FeedKeeper(NormalPlaceKeeper& keeper, const std::vector<KeeperStep>& steps)
{
    for (const KeeperStep& step : steps) {
        if (const auto* ask = std::get_if<AskFull>(&step))
            keeper.AskFullScreen(ask->on);
        else if (const auto* max = std::get_if<AskMax>(&step))
            keeper.AskMaximized(max->on);
        else if (const auto* state = std::get_if<WindowShowState>(&step))
            keeper.OnState(*state);
        else
            keeper.OnPlace(std::get<RECT>(step));
    }
}

// Each way into full screen and maximised and back, with the window
// manager's answer late or early, and the window closed at any point on the
// way back: the stored place is always the one the window stood at before.
// The toolkit's own transient place (the normal size at the screen's corner)
// comes as the program asks, before any answer.
TEST(NormalPlaceKeeper, NoWayInOrOutOfFullScreenOrMaximisedStoresATransientPlace)
{
    const std::vector<KeeperStep> intoFullScreen{AskFull{true}, kNormal, kFullScreen, kScreen};
    const std::vector<KeeperStep> intoMaximized{AskMax{true}, kNormal, kMaximized, kScreen};
    const struct {
        const char* name;
        std::vector<KeeperStep> before;
        std::vector<KeeperStep> back;
        bool maximizedAfter;
    } cases[] = {
        {"full screen, back with the answer after the toolkit's own sizes",
         intoFullScreen,
         {AskFull{false}, kCornerAtNormalSize, kScreen, kShownNormal, kNormal},
         false},
        {"full screen, back with the answer first and a late size of the full screen",
         intoFullScreen,
         {AskFull{false}, kCornerAtNormalSize, kShownNormal, kScreen, kNormal},
         false},
        {"full screen, back with the place before the answer",
         intoFullScreen,
         {AskFull{false}, kNormal, kCornerAtNormalSize, kShownNormal},
         false},
        {"full screen answered before the program heard its own request",
         {kFullScreen, AskFull{true}, kScreen},
         {kShownNormal, AskFull{false}, kScreen, kNormal},
         false},
        {"full screen and back before the window manager answered either",
         {AskFull{true}},
         {AskFull{false}, kCornerAtNormalSize, kFullScreen, kScreen, kShownNormal, kNormal},
         false},
        {"maximised, then full screen (which the window manager shows unmaximised) and back",
         {AskMax{true}, kMaximized, kScreen, AskFull{true}, kFullScreen, kScreen},
         {AskFull{false}, AskMax{true}, kCornerAtNormalSize, kShownNormal, kCornerAtNormalSize, kMaximized, kScreen},
         true},
        {"maximised, then full screen keeping the maximised flag, and back",
         {AskMax{true}, kMaximized, kScreen, AskFull{true}, WindowShowState{.maximized = true, .fullScreen = true}},
         {AskFull{false}, AskMax{true}, kCornerAtNormalSize, kMaximized, kScreen},
         true},
        {"maximised and restored, the restore answered before a late size of the maximised window",
         intoMaximized,
         {AskMax{false}, kShownNormal, kScreen, kNormal},
         false},
        {"maximised and restored by the window manager alone",
         {kMaximized, kScreen},
         {kShownNormal, kScreen, kNormal},
         false},
        {"iconised and shown again",
         {kIconized, RECT{-32000, -32000, -31840, -31970}},
         {kShownNormal, kNormal},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KeeperStep> steps = c.before;
        // Closed after each step of the way back: the place is the one before.
        for (const KeeperStep& step : c.back) {
            steps.push_back(step);
            NormalPlaceKeeper keeper(RECT{0, 0, 0, 0});
            FeedKeeper(keeper, {kShownNormal, kNormal});
            FeedKeeper(keeper, steps);
            EXPECT_EQ(KeeperRect(keeper.GetNormal()), KeeperRect(kNormal)) << "after " << steps.size() << " steps";
        }
        NormalPlaceKeeper keeper;
        FeedKeeper(keeper, {kShownNormal, kNormal});
        FeedKeeper(keeper, steps);
        EXPECT_FALSE(keeper.IsWaiting());
        EXPECT_EQ(keeper.IsMaximized(), c.maximizedAfter);
    }
}

// Once the window manager has answered, the user's moves and sizes count,
// also one to the place of the state left once the window was elsewhere.
TEST(NormalPlaceKeeper, AfterTheAnswerTheUsersMovesCount)
{
    NormalPlaceKeeper keeper(kNormal);
    const RECT moved{40, 30, 840, 630};
    FeedKeeper(keeper, {AskFull{true}, kFullScreen, kScreen, AskFull{false}, kShownNormal, kNormal, moved});
    EXPECT_EQ(KeeperRect(keeper.GetNormal()), KeeperRect(moved));
    FeedKeeper(keeper, {kScreen});
    EXPECT_EQ(KeeperRect(keeper.GetNormal()), KeeperRect(kScreen));
    // An empty place (a window not sized yet) is none.
    FeedKeeper(keeper, {RECT{10, 10, 10, 10}});
    EXPECT_EQ(KeeperRect(keeper.GetNormal()), KeeperRect(kScreen));
}

// A window started maximised keeps the stored normal place until the window
// manager has maximised it, and stores itself maximised meanwhile.
TEST(NormalPlaceKeeper, AStartMaximisedKeepsTheStoredPlaceAndCountsAsMaximised)
{
    NormalPlaceKeeper keeper(kNormal);
    keeper.AskMaximized(true);
    EXPECT_TRUE(keeper.IsMaximized());
    FeedKeeper(keeper, {kCornerAtNormalSize, kShownNormal, kCornerAtNormalSize});
    EXPECT_TRUE(keeper.IsWaiting());
    EXPECT_EQ(KeeperRect(keeper.GetNormal()), KeeperRect(kNormal));
    FeedKeeper(keeper, {kMaximized, kScreen});
    EXPECT_TRUE(keeper.IsMaximized());
    EXPECT_EQ(KeeperRect(keeper.GetNormal()), KeeperRect(kNormal));
    // Restored by the user: the window manager puts it back at the normal place.
    FeedKeeper(keeper, {AskMax{false}, kShownNormal, kNormal});
    EXPECT_FALSE(keeper.IsMaximized());
    EXPECT_EQ(KeeperRect(keeper.GetNormal()), KeeperRect(kNormal));
}

} // namespace
