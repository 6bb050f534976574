// The folder watcher: watches the entries of the open folder and, on a change,
// sets the folder document's refresh time a second ahead, so that the user
// interface re-reads the folder once a burst of changes has passed. Woken by the
// folder document after every location change and refresh to watch the new
// location; a location that cannot be watched is browsed without automatic
// refresh. Ends on its stop flag or the process's stop event.
#pragma once

#include <atomic>
#include <memory>

#include "base/coupling.h"
#include "base/thread.h"
#include "platform/event.h"

class FolderState;

class WaitForFolderToChangeThread : public QV::Thread {
public:
    // The folder document outlives the thread, or `keepAlive` holds it until
    // the thread object goes.
    WaitForFolderToChangeThread(IWorkerPosts* owner, FolderState& folderState, std::shared_ptr<const void> keepAlive = {});

    // Watch the open folder (again).
    void Wake() { m_wake.Set(); }
    // The last wake found a location it can watch, and the watch is armed.
    bool IsWatching() const { return m_watching; }

protected:
    void Run() override;

private:
    QV::Platform::Event m_wake{false, false};
    // Kept for what the watcher may report to the main window; nothing yet.
    [[maybe_unused]] IWorkerPosts* m_owner;
    std::shared_ptr<const void> m_keepAlive;
    FolderState& m_folderState;
    std::atomic<bool> m_watching{false};
};
