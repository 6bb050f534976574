// The program's start-up pieces between the entry function and the main
// frame: creating and showing the main window from the stored placement, the
// texts of the start-up failure boxes, and the hooks of the registration
// switches that the automation layer fills.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "mainframe/frame/window_placement.h"

class CMainFrame;
class ServerModule;

// The stored "WindowRect" as start-up applies it (minimised becomes shown by
// default; the normal rectangle is cut to the display); none when nothing
// usable is stored. `displayWidth` and `displayHeight` are the primary
// display's resolution.
std::optional<WindowPlacement> ReadStartPlacement(int displayWidth, int displayHeight);

// Creates and shows the frame's window, takes the window's module lock
// (released when the window closes), logs "Main window created" and opens
// the command-line path. The old content of copies an earlier run ended
// part-way is looked for on a thread of its own, which the start does not
// wait for; what became of it is told in a box on the window's thread while
// the window is there. Throws startup_exception "Failed to start up"
// when the window cannot be made. Where the desktop ignores window positions
// (Wayland), only the size and the maximised state are restored.
bool CreateMainWindow(CMainFrame& frame, ServerModule& module);

// The text of the box for a start-up failure (strings 491, 492) and for any
// other exception (string 496).
std::wstring StartupFailureText(const std::exception& error);
std::wstring SeriousErrorText(const std::exception& error);

// Before the program ends on an error that nothing caught: offers to save
// the edited image and saves the settings of the run, when the frame has a
// window. A failure meanwhile is shown, and the end goes on.
void KeepWorkBeforeEnding(CMainFrame* frame);

// The registration switches. The automation layer fills them; unfilled, each
// writes a trace line and answers 1.
using RegistrationHook = std::function<int()>;
void InstallRegistrationHooks(RegistrationHook registerServer, RegistrationHook unregisterServer);
int RunRegisterServer();
int RunUnregisterServer();
