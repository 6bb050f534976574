#include "mainframe/frame/normal_place_keeper.h"

namespace {

bool SameNormalPlace(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

void NormalPlaceKeeper::AskFullScreen(bool on)
{
    if (m_askedFullScreen || m_state.fullScreen != on)
        m_askedFullScreen = on;
}

void NormalPlaceKeeper::AskMaximized(bool on)
{
    // A full screen window's maximised flag shows only once full screen ends.
    if (m_askedMaximized || m_state.maximized != on || m_state.fullScreen)
        m_askedMaximized = on;
}

void NormalPlaceKeeper::OnState(const WindowShowState& state)
{
    m_state = state;
    if (m_askedFullScreen && *m_askedFullScreen == state.fullScreen)
        m_askedFullScreen.reset();
    // Full screen may hide the maximised state until it ends: a window asked
    // to be maximised on leaving full screen waits for both answers.
    if (m_askedMaximized && *m_askedMaximized == state.maximized && !state.fullScreen)
        m_askedMaximized.reset();
}

void NormalPlaceKeeper::OnPlace(const RECT& place)
{
    if (place.right <= place.left || place.bottom <= place.top)
        return;
    if (IsWaiting())
        return;
    if (!m_state.IsNormal()) {
        // An iconised window's place is the one it had; a maximised or full
        // screen one's is not the place it comes back to.
        if (!m_state.iconized)
            m_otherStatePlace = place;
        return;
    }
    if (m_otherStatePlace && SameNormalPlace(*m_otherStatePlace, place))
        return;
    m_otherStatePlace.reset();
    m_normal = place;
}
