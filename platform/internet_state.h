// Whether the computer is on line: GIO's network monitor, which follows the
// system's network manager, stands in for the old connection-state call. It
// answers at once from what the monitor already knows; it never dials or waits.
#pragma once

namespace QV::Platform {

// True while the network monitor reports a usable network.
bool InternetGetConnectedState();

} // namespace QV::Platform
