/*
 * Runs the tick from a GLib timeout source on the default main loop; m_source holds the source's
 * id, 0 while stopped.
 */
#include "platform/periodic_timer.h"

#include <glib.h>

namespace QV::Platform {

PeriodicTimer::PeriodicTimer(std::function<void()> tick) : m_tick(std::move(tick)) {}

PeriodicTimer::~PeriodicTimer()
{
    Stop();
}

void PeriodicTimer::Start(unsigned milliseconds)
{
    // Without this the earlier source would go on ticking with its id lost.
    Stop();
    m_source = g_timeout_add(milliseconds, &PeriodicTimer::OnTimeout, this);
}

void PeriodicTimer::Stop()
{
    if (m_source == 0)
        return;
    g_source_remove(m_source);
    m_source = 0;
}

int PeriodicTimer::OnTimeout(void* timer)
{
    auto* self = static_cast<PeriodicTimer*>(timer);
    self->m_tick();
    // A tick that stopped the clock removed its source already.
    return self->m_source != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

} // namespace QV::Platform
