// Starts the photo-service client: takes the service settings of the settings
// key and fills the operations that the panels, dialogs and image commands
// reach through the user-interface library. Called once by the program's
// start-up.
#pragma once

namespace QV {

void InstallFlickrClient();

} // namespace QV
