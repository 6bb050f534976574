// The launch of the program by a scanner's or camera's event (a device
// arrives, its scan button is pressed) through a still-image service. This
// desktop has no such service: the library counts as missing, so the
// registration, its removal and the launch check answer false and show
// nothing. Cameras and memory cards reach the program through the desktop's
// handler of their media instead (x-content/image-dcf).
#pragma once

#include <string>

namespace StillImage {

// What a launch for a device event starts.
class IEvents {
public:
    virtual ~IEvents() = default;
    // The device's scanner source name (not used).
    virtual bool OnLaunch(const std::wstring& deviceName) = 0;
};

// Whether the service's library was found: never here.
bool IsAvailable();
// With the program's registration; false when nothing was registered.
bool Register();
// With the program's unregistration; false when nothing was removed.
bool Unregister();
// At the main window's creation: true when the program was started for a
// device event and an acquisition began.
bool CheckLaunch(IEvents& events);

} // namespace StillImage
