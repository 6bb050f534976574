// The desktop's default application for each file type (GIO content types and
// the user's mimeapps.list), and the program's own desktop entry that those
// defaults name. The file-association dialog reads and sets defaults here; the
// entry is written by InstallProgramDesktopFile alone.
#pragma once

#include <string>
#include <vector>

namespace QV::Platform {

// The desktop id under which the desktop knows the program.
inline constexpr const char* kProgramDesktopId = "org.quorvandale.Quorvandale.desktop";

// Where the program's entry lives: $XDG_DATA_HOME/applications/<id>, as GLib
// resolved the folder for this process (it does so once).
std::wstring ProgramDesktopFilePath();
// Where the user's defaults are kept: $XDG_CONFIG_HOME/mimeapps.list, as GLib
// resolved the folder for this process.
std::wstring UserMimeAppsListPath();

// Writes the program's desktop entry, whose command opens the files it is
// given with `executable`, for the content types `mimeTypes`; an older entry
// is replaced. With no types given, those of the older entry are kept, so
// that a rewrite keeps what the registration listed. False (with a trace
// line) when the entry cannot be written.
bool InstallProgramDesktopFile(const std::wstring& executable, const std::vector<std::string>& mimeTypes = {});

// One argument of an Exec line (desktop entries, D-Bus service files):
// quoted, with the characters reserved inside quotes escaped; with
// `fieldCodes` (a desktop entry's Exec), '%' doubled so that it is not taken
// for a field code.
std::string QuoteExecArgument(const std::string& argument, bool fieldCodes);

// The desktop id of the application that opens files of `contentType`; empty
// when there is none.
std::string DefaultApplicationForType(const std::string& contentType);

// Makes the program's entry the default for `contentType` in the user's
// mimeapps.list. False (with a trace line) when the entry is not installed or
// the list cannot be written.
bool SetProgramDefaultForType(const std::string& contentType);

// False for the types that say nothing about a file ("application/octet-stream",
// "text/plain"): the program never takes those over.
bool IsSpecificContentType(const std::string& contentType);

} // namespace QV::Platform
