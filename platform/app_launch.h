// Starts a chosen application on a file, as the desktop's "Open With" does:
// the application named by its desktop entry id, handed the file (as a path or
// a URI, whichever its entry takes), never through a shell.
#pragma once

#include <string>

namespace QV::Platform {

// The desktop entry `desktopId` ("org.gnome.eog.desktop", or the absolute
// path of an entry file) started with the file at `path`; true when it was
// started. False, with a trace line, when no such entry is installed or the
// start fails.
bool LaunchApplicationWithFile(const std::string& desktopId, const std::wstring& path);

} // namespace QV::Platform
