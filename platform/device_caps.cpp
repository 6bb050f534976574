#include "platform/device_caps.h"

#include <mutex>

namespace QV::Platform {

namespace {

std::mutex g_lock;
DeviceCaps g_caps;

} // namespace

DeviceCaps GetScreenDeviceCaps()
{
    const std::lock_guard lock(g_lock);
    return g_caps;
}

void SetScreenDeviceCaps(const DeviceCaps& caps)
{
    const bool usable = caps.HorzRes > 0 && caps.VertRes > 0 && caps.HorzSize > 0 && caps.VertSize > 0;
    const std::lock_guard lock(g_lock);
    g_caps = usable ? caps : DeviceCaps{};
}

} // namespace QV::Platform
