/*
 * Asks GIO's default network monitor for the current state, and ties a signal handler on it to the
 * lifetime of a watch.
 */
#include "platform/internet_state.h"

#include <utility>

#include <gio/gio.h>

namespace QV::Platform {

bool InternetGetConnectedState()
{
    // The default monitor belongs to GIO and lives as long as the process.
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    return monitor != nullptr && g_network_monitor_get_network_available(monitor);
}

NetworkChangeWatch::NetworkChangeWatch(std::function<void()> changed) : m_changed(std::move(changed))
{
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    // Without a monitor the handler id stays 0 and the destructor has nothing to disconnect.
    if (monitor == nullptr)
        return;
    m_monitor = monitor;
    m_handler = g_signal_connect(monitor, "network-changed", G_CALLBACK(&NetworkChangeWatch::OnNetworkChanged), this);
}

NetworkChangeWatch::~NetworkChangeWatch()
{
    // The monitor outlives the watch and would otherwise call back into a destroyed object.
    if (m_handler != 0)
        g_signal_handler_disconnect(m_monitor, m_handler);
}

void NetworkChangeWatch::OnNetworkChanged(void*, int, void* watch)
{
    static_cast<NetworkChangeWatch*>(watch)->m_changed();
}

} // namespace QV::Platform
