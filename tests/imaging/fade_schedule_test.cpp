/*
 * Tests the pacing of a fade and the blending of its single steps separately. The schedule runs on
 * a made-up clock, so tick counts are exact and nothing sleeps: BeginStep is asked before each
 * step and GetWait after it, until BeginStep refuses. The blending tests run FadeStep on
 * off-screen pictures and compare the result with worked values and with the renderer's own blend.
 */
#include "imaging/fade_schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/offscreen_dc.h"
#include "pixel_fixtures.h"

namespace {

using namespace QV;

// Runs a fade on a fake clock: each step takes `stepTime` ms, then the clock
// moves on by the wait the schedule asks for. The ticks at which steps began.
std::vector<DWORD> StepTicks(DWORD start, int refreshRate, DWORD stepTime)
{
    FadeSchedule schedule(start, refreshRate);
    std::vector<DWORD> ticks;
    DWORD now = start;
    while (schedule.BeginStep(now)) {
        ticks.push_back(now - start);
        const DWORD stepStart = now;
        now += stepTime;
        // The wait fills the rest of the frame: at 60 Hz a step of 2 ms is followed by 14 ms, so
        // steps begin 16 ms apart. A step of 70 ms has used up its frame and gets no wait.
        now += schedule.GetWait(stepStart, now);
    }
    EXPECT_FALSE(schedule.BeginStep(now)) << "an ended fade stays ended";
    EXPECT_EQ(schedule.GetSteps(), static_cast<int>(ticks.size()));
    return ticks;
}

// Whichever limit comes first ends the fade. At 40 ms a frame the 13th step begins at 480 ms and
// the next would begin at 520 ms, past the limit, so only 13 of the 20 steps run.
TEST(FadeSchedule, PacesStepsByTheFrameAndEndsAfterTwentyStepsOrHalfASecond)
{
    const struct {
        const char* name;
        int refreshRate;
        DWORD stepTime;
        DWORD frameTime;
        std::size_t steps;
        DWORD lastStep;
    } cases[] = {
        {"60 Hz: all 20 steps fit", 60, 2, 16, 20, 19 * 16},
        {"a rate of 0 is paced at 25 Hz", 0, 2, 40, 13, 480},
        {"a rate of 1 is paced at 25 Hz", 1, 2, 40, 13, 480},
        {"100 Hz", 100, 0, 10, 20, 190},
        {"steps slower than the frame do not wait", 60, 70, 16, 8, 490},
        {"a step may begin at exactly 500 ms", 60, 100, 16, 6, 500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FadeSchedule(0, c.refreshRate).GetFrameTime(), c.frameTime) << c.name;
        const std::vector<DWORD> ticks = StepTicks(1000, c.refreshRate, c.stepTime);
        ASSERT_EQ(ticks.size(), c.steps) << c.name;
        EXPECT_EQ(ticks.front(), 0u) << c.name;
        EXPECT_EQ(ticks.back(), c.lastStep) << c.name;
    }
}

TEST(FadeSchedule, SurvivesTheTickCountWrapping)
{
    // The clock starts 256 ms before it wraps to 0. With 40 ms frames the step at 240 ms is the
    // last before the wrap and the one at 280 ms begins at tick 24.
    const std::vector<DWORD> ticks = StepTicks(0xFFFFFF00u, 25, 0);
    EXPECT_EQ(ticks.size(), 13u);
}

// A picture of (10, 20)-(14, 22) in one grey level.
struct Picture {
    explicit Picture(uint32_t level) : dc(nullptr, &rect) { dc.GetRender().Fill(nullptr, level * 0x010101u); }
    // Must stay declared before dc, whose initialiser reads it; members are initialised in
    // declaration order.
    RECT rect{10, 20, 14, 22};
    OffscreenDC dc;
};

uint32_t LevelAt(OffscreenDC& dc, int x, int y) { return QV::Test::PixelAt(dc.GetRender().GetSurface(), x, y) & 0xFF; }

TEST(FadeStep, MovesTheShownPictureAQuarterOfTheWayEachStep)
{
    const struct {
        uint32_t from;
        uint32_t to;
        int steps;
        uint32_t expected;
    } cases[] = {
        {0, 255, 1, 64},
        {255, 0, 1, 191},
        {0, 255, 2, 112},  // 64 + (255 - 64) × 64 / 255, rounded
        {0, 255, 20, 254},  // 99.7 % of the way
        {255, 0, 20, 1},
        {100, 100, 5, 100},
    };
    for (const auto& c : cases) {
        Picture shown(c.from);
        Picture next(c.to);
        for (int i = 0; i < c.steps; ++i)
            FadeStep(shown.dc, next.dc);
        EXPECT_EQ(LevelAt(shown.dc, 0, 0), c.expected) << c.from << " to " << c.to << " in " << c.steps;
        EXPECT_EQ(LevelAt(shown.dc, 3, 1), c.expected) << "the whole picture";
        EXPECT_EQ(LevelAt(next.dc, 0, 0), c.to) << "the new picture stays as it is";
    }
}

TEST(FadeStep, BlendsEveryByteAsTheRenderersConstantAlphaBlend)
{
    const RECT rect{0, 0, 256, 256};
    OffscreenDC shown(nullptr, &rect);
    OffscreenDC next(nullptr, &rect);
    OffscreenDC expected(nullptr, &rect);
    // Every pair of byte values occurs somewhere, in every byte of the pixel.
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            shown.GetRender().GetSurface().GetRow(static_cast<int>(y))[x] = x * 0x01010101u;
            // Two of the four bytes run against the others (255 - y instead of y), so neighbouring
            // bytes fade towards different values and a carry from one into the next would show.
            next.GetRender().GetSurface().GetRow(static_cast<int>(y))[x] = y * 0x01010101u ^ 0xFF00FF00u;
        }
    }
    // Copied before FadeStep, which overwrites shown with its result.
    expected.CopyFrom(shown);
    next.GetRender().AlphaBlendTo(nullptr, expected.GetRender(), FadeSchedule::kStepAlpha);
    FadeStep(shown, next);
    EXPECT_EQ(QV::Test::SurfacePixels(shown.GetRender().GetSurface()), QV::Test::SurfacePixels(expected.GetRender().GetSurface()));
}

} // namespace
