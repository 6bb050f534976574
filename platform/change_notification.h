// A watch on the entries of one folder, for the folder watcher thread: what a
// change-notification handle and a wait on it with other events give on
// Windows, over a GIO file monitor. The object belongs to the one thread that
// makes it, watches through it and waits in it: the monitor lives in a GLib main
// context of that thread's own, which the events it waits on wake.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace QV::Platform {

class ChangeNotification {
public:
    // Makes the context and makes it the calling thread's default.
    ChangeNotification();
    ~ChangeNotification();
    ChangeNotification(const ChangeNotification&) = delete;
    ChangeNotification& operator=(const ChangeNotification&) = delete;

    // Watches the folder at a path or URI (not its sub-folders) for entries
    // added, removed or renamed and for changed contents or attributes; a watch
    // already there is closed first. False, with no watch, when GIO cannot
    // watch that location.
    bool Watch(const std::wstring& pathOrUri);
    // Watches one file as well, wherever it lies (the file a link in the
    // folder leads to: the folder's own entry does not change when that file
    // does); a file watch already there is closed first, as CloseFile does.
    // False, with no file watch, when GIO cannot watch it. Close ends it with
    // the folder's watch.
    bool WatchFile(const std::wstring& path);
    // Ends the file watch alone; a change it or the folder's watch has
    // reported stays to be taken by Wait.
    void CloseFile();
    // Closes both watches; what they reported and Wait has not taken is dropped.
    void Close();
    bool IsWatching() const;
    bool IsWatchingFile() const;

    // Waits until one of `events` is set or the watch reports a change:
    // WAIT_OBJECT_0 + i for event i (events are looked at first, in order; an
    // automatic-reset event is reset), WAIT_OBJECT_0 + the number of events for
    // a change (the changes reported so far are taken), WAIT_FAILED for a
    // wait on nothing.
    uint32_t Wait(const std::vector<Event*>& events);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace QV::Platform
