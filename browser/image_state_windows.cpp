/*
 * Keeps one process-wide pointer to the windows implementation, and turns a use while none is
 * installed into std::logic_error instead of a null dereference.
 */
#include "browser/image_state_windows.h"

#include <stdexcept>

#include "platform/seam.h"

namespace {

QV::Seam<IImageStateWindows*> g_windows{"ImageStateWindows"};

} // namespace

void InstallImageStateWindows(IImageStateWindows* windows) { g_windows.Install(windows); }

IImageStateWindows& GetImageStateWindows()
{
    IImageStateWindows* windows = g_windows.Get();
    if (windows == nullptr)
        throw std::logic_error("The image viewer's windows are not installed (InstallWxImageStateWindows)");
    return *windows;
}
