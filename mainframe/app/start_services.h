// The one place where the program fills the seams through which lower
// libraries reach the services of upper ones, in the order of the libraries.
// The first part runs before the application starts (its start-up measures
// text through a seam), the second once the toolkit runs. The application
// state fills the file loader over its format registry itself, for its
// lifetime.
#pragma once

// The box that tells of trouble with the settings file, the help behind the
// message boxes' Help button, the text measure of the application's
// start-up, the format library's readers and writers, the photo-service
// client with its settings, and the registration switches.
void InstallProgramServices();
// The toolkit's hosts and dialogs: message boxes (asked on workers too), the
// busy cursor, the display's resolution, the filters' settings dialogs, the
// JPEG load page, the image viewer's windows, the web gallery's type icons and
// the print view's contact-sheet wizard; then the drawing colours.
void InstallToolkitServices();
