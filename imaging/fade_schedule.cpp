#include "imaging/fade_schedule.h"

#include <algorithm>
#include <cstdint>

#include "imaging/draw_target.h"
#include "imaging/offscreen_dc.h"

namespace QV {
namespace {

// Each byte of the pixels: (new × 64 + shown × 191 + 127) / 255, the
// renderer's constant-alpha blend. Two bytes are worked on in each 16-bit half
// of a word, and the division is (x + 1 + (x >> 8)) >> 8, exact for every sum
// that can occur (at most 65,152, so no half carries into the other): a
// full-screen step must fit one frame of the display.
uint32_t BlendHalves(uint32_t shown, uint32_t next)
{
    constexpr uint32_t kLow = 0x00FF00FF;
    constexpr uint32_t alpha = FadeSchedule::kStepAlpha;
    const uint32_t sum = next * alpha + shown * (255 - alpha) + 0x007F007F;
    return ((sum + 0x00010001 + ((sum >> 8) & kLow)) >> 8) & kLow;
}

void FadeRowStep(uint32_t* shown, const uint32_t* next, LONG count)
{
    constexpr uint32_t kLow = 0x00FF00FF;
    for (LONG i = 0; i < count; ++i) {
        const uint32_t s = shown[i];
        const uint32_t n = next[i];
        shown[i] = BlendHalves(s & kLow, n & kLow) | BlendHalves((s >> 8) & kLow, (n >> 8) & kLow) << 8;
    }
}

} // namespace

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
    const RECT& to = shown.GetRect();
    const RECT& from = newPicture.GetRect();
    const RECT area = IntersectRects(to, from);
    if (IsRectEmpty(area))
        return;
    RenderSurface& shownSurface = shown.GetRender().GetSurface();
    RenderSurface& newSurface = newPicture.GetRender().GetSurface();
    for (LONG y = area.top; y < area.bottom; ++y)
        FadeRowStep(shownSurface.GetRow(y - to.top) + (area.left - to.left),
                 newSurface.GetRow(y - from.top) + (area.left - from.left), area.right - area.left);
}

} // namespace QV
