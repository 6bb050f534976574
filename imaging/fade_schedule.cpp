#include "imaging/fade_schedule.h"

#include <algorithm>

#include "imaging/offscreen_dc.h"

namespace QV {

FadeSchedule::FadeSchedule(DWORD start, int refreshRate)
    : m_start(start), m_frameTime(static_cast<DWORD>(1000 / std::max(refreshRate, kMinRefreshRate)))
{
}

bool FadeSchedule::BeginStep(DWORD now)
{
    // Unsigned differences stay right when the tick count wraps.
    if (m_ended || m_steps >= kMaxSteps || now - m_start > kDuration) {
        m_ended = true;
        return false;
    }
    ++m_steps;
    return true;
}

DWORD FadeSchedule::GetWait(DWORD stepStart, DWORD now) const
{
    const DWORD taken = now - stepStart;
    return taken < m_frameTime ? m_frameTime - taken : 0;
}

void FadeStep(OffscreenDC& shown, OffscreenDC& newPicture)
{
    if (!shown.IsValid() || !newPicture.IsValid())
        return;
    newPicture.GetRender().AlphaBlendTo(nullptr, shown.GetRender(), FadeSchedule::kStepAlpha);
}

} // namespace QV
