// Whether the computer is on line: GIO's network monitor, which follows the
// system's network manager, stands in for the old connection-state call. It
// answers at once from what the monitor already knows; it never dials or waits.
#pragma once

#include <functional>

namespace QV::Platform {

// True while the network monitor reports a usable network.
bool InternetGetConnectedState();

// Calls `changed` each time the network monitor reports that the network
// changed (InternetGetConnectedState may then answer otherwise), from the
// watch's making until it goes. The monitor reports from the main context of
// the thread that first asked for it: the default one, unless that thread
// runs a context of its own. Main-loop thread only.
class NetworkChangeWatch {
public:
    explicit NetworkChangeWatch(std::function<void()> changed);
    ~NetworkChangeWatch();
    NetworkChangeWatch(const NetworkChangeWatch&) = delete;
    NetworkChangeWatch& operator=(const NetworkChangeWatch&) = delete;

private:
    static void OnNetworkChanged(void* monitor, int available, void* watch);

    std::function<void()> m_changed;
    void* m_monitor = nullptr;
    unsigned long m_handler = 0;
};

} // namespace QV::Platform
