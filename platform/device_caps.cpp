/*
 * Holds one process-wide set of screen sizes; a set with any size of 0 or less is swapped whole
 * for the defaults.
 */
#include "platform/device_caps.h"

#include "platform/seam.h"

namespace QV::Platform {

namespace {

Seam<DeviceCaps> g_caps{"ScreenDeviceCaps"};

} // namespace

DeviceCaps GetScreenDeviceCaps() { return g_caps.Get(); }

void SetScreenDeviceCaps(const DeviceCaps& caps)
{
    const bool usable = caps.HorzRes > 0 && caps.VertRes > 0 && caps.HorzSize > 0 && caps.VertSize > 0;
    g_caps.Install(usable ? caps : DeviceCaps{});
}

} // namespace QV::Platform
