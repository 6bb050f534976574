// Where the main window stands when it is neither maximised, full screen nor
// iconised: the place it is stored with and comes back to.
//
// The window manager answers a change of state (full screen, maximised and
// back) some time after the program asked for it, and until then the toolkit
// reports places that are neither the old state's nor the new one's: leaving
// full screen, the window has its normal size again but still stands at the
// screen's corner. The normal place is therefore taken only from places
// reported while the window manager says the window is in its normal state
// and the program awaits no answer from it; a place the window had in the
// state it left is no normal place either, however late it is reported.
#pragma once

#include <optional>

#include "platform/win_types.h"

// The states a window manager confirms for a window.
struct WindowShowState {
    bool maximized = false;
    bool fullScreen = false;
    bool iconized = false;

    bool IsNormal() const { return !maximized && !fullScreen && !iconized; }
    bool operator==(const WindowShowState&) const = default;
};

class NormalPlaceKeeper {
public:
    explicit NormalPlaceKeeper(const RECT& normal = RECT{0, 0, 0, 0}) : m_normal(normal) {}

    // The program asked the window manager to turn full screen or maximised
    // on or off: reported places wait until it has answered so. A window
    // manager sends no answer for a state the window is in already, unless
    // an earlier request is still on its way.
    void AskFullScreen(bool on);
    void AskMaximized(bool on);

    // The window manager's answer: the window's whole state as it is now.
    void OnState(const WindowShowState& state);

    // The toolkit moved or sized the window: its frame's place on the screen.
    void OnPlace(const RECT& place);

    // The last normal place; until the window had one, the one given at the start.
    const RECT& GetNormal() const { return m_normal; }
    // Maximised as the window will stand once the window manager answered
    // what the program asked (not counting full screen, which hides it).
    bool IsMaximized() const { return m_askedMaximized.value_or(m_state.maximized); }
    const WindowShowState& GetState() const { return m_state; }
    // The program awaits an answer of the window manager.
    bool IsWaiting() const { return m_askedFullScreen.has_value() || m_askedMaximized.has_value(); }

private:
    RECT m_normal;
    WindowShowState m_state;
    std::optional<bool> m_askedFullScreen;
    std::optional<bool> m_askedMaximized;
    // The last place reported in a state other than the normal one, until a
    // normal place replaces it.
    std::optional<RECT> m_otherStatePlace;
};
