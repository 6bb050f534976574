/*
 * Counts locks and lets a waiting thread end the message loop when none are left. Unlock wakes the
 * monitor at zero, which then sits out the time-out and calls the quit poster at most once. The
 * destructor wakes and joins it.
 */
#include "mainframe/app/server_module.h"

#include <stdexcept>
#include <utility>

ServerModule::~ServerModule()
{
    if (m_monitor.joinable()) {
        m_ending = true;
        m_shutdown.Set();
        m_monitor.join();
    }
}

long ServerModule::Lock() { return ++m_locks; }

long ServerModule::Unlock()
{
    const long count = --m_locks;
    if (count == 0) {
        m_activity = true;
        m_shutdown.Set();
    }
    return count;
}

void ServerModule::ReleaseWindowLock()
{
    // Zeroed before Unlock wakes the monitor, which reads the time-out only then.
    if (m_locks.load() == 1) {
        m_timeOut = 0;
        m_pause = 0;
    }
    Unlock();
}

void ServerModule::StartMonitor(QuitPoster quit)
{
    if (m_monitor.joinable())
        throw std::logic_error("ServerModule::StartMonitor called twice");
    m_quit = std::move(quit);
    m_monitor = std::thread([this] { Monitor(); });
}

void ServerModule::Monitor()
{
    for (;;) {
        m_shutdown.Wait();
        if (m_ending)
            return;
        // New activity within the time-out (a lock taken and given up again)
        // starts the wait over.
        do {
            m_activity = false;
        } while (m_shutdown.Wait(m_timeOut.load()) && !m_ending);
        if (m_ending)
            return;
        // A lock taken during the time-out and still held sends the monitor back to the untimed
        // wait.
        if (!m_activity && m_locks.load() == 0) {
            m_quit();
            return;
        }
    }
}
