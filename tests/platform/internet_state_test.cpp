#include "platform/internet_state.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

namespace {

// The monitor's announcement as GIO makes it when the system's networks
// change (its own sources are the kernel's routes or the network manager,
// which a test cannot change).
void AnnounceNetworkChange(bool available)
{
    g_signal_emit_by_name(g_network_monitor_get_default(), "network-changed", static_cast<gboolean>(available));
}

TEST(NetworkChangeWatch, ReportsEachNetworkChangeUntilItGoes)
{
    int changes = 0;
    {
        QV::Platform::NetworkChangeWatch watch([&] { ++changes; });
        AnnounceNetworkChange(false);
        AnnounceNetworkChange(true);
        EXPECT_EQ(changes, 2);
    }
    AnnounceNetworkChange(true);
    EXPECT_EQ(changes, 2);
}

} // namespace
