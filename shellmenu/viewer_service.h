// The one call the context menus make: a method of the viewer's D-Bus service
// with the path the user clicked. The session bus starts the viewer when it is
// not running. Used by the Nautilus extension and by corvexmenu-open.
#pragma once

#include <functional>
#include <string>

namespace Corvexmenu {

// The viewer's service, as the viewer registers it on the session bus.
inline constexpr const char* kServiceName = "org.quorvandale.Quorvandale";
inline constexpr const char* kServiceObject = "/org/quorvandale/Quorvandale";
inline constexpr const char* kServiceInterface = "org.quorvandale.Quorvandale";

// The viewer's methods by their automation numbers; each takes one string.
enum class ViewerMethod {
    OpenFolder = 1,      // opens a folder, or a file's folder with the file selected
    ShowFullScreen = 2,  // opens as OpenFolder, then shows the image full screen
    SlideShow = 3,       // opens as OpenFolder, then starts the slide show
};

const char* MethodName(ViewerMethod method);

// The string the service receives for a path (bytes as the file system has
// them): the path itself when it is valid UTF-8, else its file:// URI, since a
// D-Bus string must be UTF-8. The service tells the two apart by the leading
// '/' of an absolute path.
std::string ServiceArgument(const std::string& path);

// How a call ended.
enum class CallOutcome {
    Delivered,    // the viewer did what was asked
    Refused,      // the viewer was reached and answered why it could not (a path that is not there)
    Unreachable,  // the viewer could not be reached or started
};

// Called once when the call has ended: how, and why not (the viewer's own
// words when it refused).
using CallDone = std::function<void(CallOutcome outcome, const std::string& error)>;

// Calls the method with the path (absolute), asynchronously on the
// thread-default main context, and runs `done` when the viewer has answered
// or could not be reached or started.
void CallViewer(ViewerMethod method, const std::string& path, CallDone done);

} // namespace Corvexmenu
