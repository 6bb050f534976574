#include "browser/image_state_windows.h"

#include <stdexcept>

namespace {

IImageStateWindows* g_windows = nullptr;

} // namespace

void InstallImageStateWindows(IImageStateWindows* windows) { g_windows = windows; }

IImageStateWindows& GetImageStateWindows()
{
    if (g_windows == nullptr)
        throw std::logic_error("The image viewer's windows are not installed (InstallWxImageStateWindows)");
    return *g_windows;
}
