// Program-wide flags of the user-interface thread shared by both image windows
// and the main window, which keeps the Control key and the context menu up to
// date. One object, g_ImageWindowFlags, among the process's globals.
#pragma once

struct ImageWindowFlags {
    bool cursorShown = true;
    bool controlDown = false;
    bool contextMenuShown = false;
};
