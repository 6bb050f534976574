// The files through which the desktop knows the program beside its desktop
// entry (platform/file_association.h): the session bus's service file, which
// starts the program when a client calls its service, and a package of the
// shared MIME database for the program's document types; and the rebuild of
// the desktop's caches after they change. All per user, under
// $XDG_DATA_HOME as GLib resolved it for this process. Used by the program's
// registration switches.
#pragma once

#include <string>
#include <vector>

namespace QV::Platform {

// $XDG_DATA_HOME/dbus-1/services/<busName>.service
std::wstring BusServiceFilePath(const std::string& busName);
// Writes the service file: the bus starts `executable` with `arguments` for
// the first call to `busName`. False (with a trace line) when it cannot be
// written or the program's path is not UTF-8 text.
bool InstallBusServiceFile(const std::string& busName, const std::wstring& executable,
                           const std::vector<std::string>& arguments);

// $XDG_DATA_HOME/mime/packages/<package>.xml
std::wstring MimePackagePath(const std::string& package);
// Writes the package's XML (a <mime-info> document) in place of an older one.
bool InstallMimePackage(const std::string& package, const std::string& xml);

// Removes a file written above (or the program's desktop entry); true when it
// is gone, also when it was never there.
bool RemoveRegistrationFile(const std::wstring& path);

// Rebuilds the user's MIME database (update-mime-database) and the
// applications' type cache (update-desktop-database), each run with an
// argument vector. False (with a trace line) when one cannot run or fails.
bool UpdateDesktopDatabases();

} // namespace QV::Platform
