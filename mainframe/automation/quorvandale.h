// The automation object through which other programs (the file managers'
// context menus first) open a folder or a file in the main window, show it
// full screen or start a slide show. It keeps no state and no reference to
// the window: each call acts on the one main frame (g_MainFrame), and does
// nothing while there is none. Served on the session bus by AutomationServer,
// which answers a call that throws with the exception's text as its error.
#pragma once

#include <string>

class FolderState;

class CQuorvandale {
public:
    // Opens the path, then brings the main window to the front. Throws
    // (std::runtime_error, with the reason) when the path cannot be opened;
    // the window is then left as it was.
    void OpenFolder(const std::wstring& path);
    // Opens the path, switches to the slide-show view (full screen; the show
    // does not start), then brings the window to the front. A path that does
    // not open leaves the folder that is open, which the view then shows.
    void ShowFullScreen(const std::wstring& path);
    // Opens the path as ShowFullScreen does, switches to the slide-show view
    // and starts the show unless it plays already, then brings the window to
    // the front.
    void SlideShow(const std::wstring& path);
};

// Opening a path as the automation objects do: a folder opens; anything else
// opens its folder, where the item of its name (any case) becomes the focused
// and selected one when it is there. Answers why nothing was opened (an empty
// path, one that is not absolute, nothing there, a folder that cannot be
// listed), in words for the caller; empty when the path opened.
std::wstring OpenAutomationPath(FolderState& folder, const std::wstring& path);
