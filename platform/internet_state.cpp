#include "platform/internet_state.h"

#include <gio/gio.h>

namespace QV::Platform {

bool InternetGetConnectedState()
{
    // The default monitor belongs to GIO and lives as long as the process.
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    return monitor != nullptr && g_network_monitor_get_network_available(monitor);
}

} // namespace QV::Platform
