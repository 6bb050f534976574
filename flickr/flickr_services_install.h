// Starts the photo-service client: takes the service settings of the settings
// key and fills the operations that the panels, dialogs and image commands
// reach through the user-interface library. Called once by the program's
// start-up.
#pragma once

#include <string>

namespace QV {

// `downloadPhoto` is the program's download of a photo into the open folder,
// which needs the main window.
void InstallFlickrClient(void (*downloadPhoto)(const std::wstring& photoId));

} // namespace QV
