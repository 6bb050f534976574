// The pacing and the blend of the cross-fade from a window's old picture to its
// new one: at most 20 steps, one per frame of the display, none begun more than
// 500 ms after the start; each step moves the shown picture a quarter (64/255)
// of the remaining way. The clock is the caller's (a tick count in
// milliseconds), so the schedule runs the same under a timer and in tests.
#pragma once

#include "platform/win_types.h"

namespace QV {

class OffscreenDC;

class FadeSchedule {
public:
    static constexpr int kMaxSteps = 20;
    // No step begins later than this after the start.
    static constexpr DWORD kDuration = 500;
    // Displays that report less (or nothing) are paced at this rate.
    static constexpr int kMinRefreshRate = 25;
    // The constant alpha of each step's blend.
    static constexpr int kStepAlpha = 64;

    // Starts at the tick `start` on a display of `refreshRate` hertz.
    FadeSchedule(DWORD start, int refreshRate);

    // Milliseconds per frame: 1000 / the refresh rate, rounded down.
    DWORD GetFrameTime() const { return m_frameTime; }
    int GetSteps() const { return m_steps; }

    // Asked before each step at the tick `now`: true, counting the step, while
    // fewer than 20 steps ran and at most 500 ms passed since the start; false
    // from then on.
    bool BeginStep(DWORD now);
    // The wait after a step that began at `stepStart` and ended at `now`: the
    // rest of the frame, 0 when the step took the whole frame or longer.
    DWORD GetWait(DWORD stepStart, DWORD now) const;

private:
    DWORD m_start;
    DWORD m_frameTime;
    int m_steps = 0;
    bool m_ended = false;
};

// One step of the fade: the new picture blended onto the shown one (the old
// picture at first) with the constant alpha 64, where their rectangles meet.
void FadeStep(OffscreenDC& shown, OffscreenDC& newPicture);

} // namespace QV
