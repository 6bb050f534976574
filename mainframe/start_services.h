// The one place where the program fills the services that lower libraries
// reach through installed hooks, in the order of the libraries. The first
// part runs before the toolkit, the second once it runs.
#pragma once

// The format library's services (the application has started).
void InstallProgramServices();
// The toolkit's hosts and dialogs: message boxes asked on workers, the busy
// cursor, the display's resolution, the filters' settings dialogs, the JPEG
// load page and the image viewer's windows; then the drawing colours.
void InstallToolkitServices();
