// Opens what a user would open by double-clicking: a web address in the browser,
// a file or folder in the program the desktop associates with it. Goes through
// GIO's default-application launch, never through a shell, and never runs a
// program: executables, scripts, installers and launchers are refused.
#pragma once

#include <string>
#include <string_view>

namespace QV::Platform {

enum class OpenTarget { WebAddress, File, Refused };

// What `target` is: an http or https address, an existing file or folder (a path
// or a file: address) that is safe to hand on, or something that is refused.
OpenTarget ClassifyOpenTarget(std::wstring_view target);

// Launches the default application; true when it was started. Otherwise
// `failure`, when given, gets why, in words for the user (the launcher's own
// reason included): the desktop may have no browser, or only one that needs a
// terminal it cannot find.
bool OpenWithDefaultApplication(std::wstring_view target, std::wstring* failure = nullptr);

} // namespace QV::Platform
