#include "mainframe/acquire/still_image.h"

namespace StillImage {

// The service's library is missing on this desktop: every step ends at once.
bool IsAvailable() { return false; }

bool Register() { return false; }

bool Unregister() { return false; }

bool CheckLaunch(IEvents& /*events*/) { return false; }

} // namespace StillImage
