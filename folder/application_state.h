// The main window's document: what views, controls, worker threads, commands
// and the automation objects share. The main frame builds one, owns it for the
// whole run and destroys it after its worker threads have stopped; the panels
// and the status bar only read it. It adds no lock: its members carry their own.
#pragma once

#include <atomic>

#include "base/coupling.h"
#include "base/delegate.h"

class ApplicationState {
public:
    // `owner` is the main frame, through which the members report back.
    explicit ApplicationState(Coupling& owner) : m_owner(owner) {}
    ApplicationState(const ApplicationState&) = delete;
    ApplicationState& operator=(const ApplicationState&) = delete;

    Coupling& GetOwner() const { return m_owner; }

    // Fired by the commands that toggle a shared display setting and when the
    // Ctrl key goes down or up; observers re-read the settings.
    Delegate::Event m_changeEvent;
    // A search was handed to the thumbnail worker and has not ended yet.
    std::atomic<bool> m_searchRunning{false};
    // The "Decode And Scale" worker is loading an image.
    std::atomic<bool> m_imageLoading{false};

private:
    Coupling& m_owner;
};
