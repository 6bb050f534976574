// The folder watcher: watches the entries of the open folder (and the file
// that a shown link of it leads to) and, on a change,
// sets the folder document's refresh time a second ahead, so that the user
// interface re-reads the folder once a burst of changes has passed. Woken by the
// folder document after every location change and refresh to watch the new
// location; a location that cannot be watched is browsed without automatic
// refresh. Ends on its stop flag or the process's stop event.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/coupling.h"
#include "base/thread.h"
#include "platform/event.h"

class FolderState;
namespace QV::Platform {
class ChangeNotification;
}

class WaitForFolderToChangeThread : public QV::Thread {
public:
    // The folder document outlives the thread, or `keepAlive` holds it until
    // the thread object goes.
    WaitForFolderToChangeThread(IWorkerPosts* owner, FolderState& folderState, std::shared_ptr<const void> keepAlive = {});

    // Watch the open folder (again).
    void Wake() { m_wake.Set(); }
    // Another file is shown: only the watch of the file a shown link leads
    // to is made again; the folder's watch, and a change it has seen, stay.
    void WakeForShownFile() { m_wakeForShownFile.Set(); }
    // The last wake found a location it can watch, and the watch is armed.
    bool IsWatching() const { return m_watching; }
    // The shown file is reached through a link, and the file it leads to is
    // watched as well.
    bool IsWatchingLinkedFile() const { return m_watchingFile; }

protected:
    void Run() override;

private:
    static bool WatchLinkedFile(QV::Platform::ChangeNotification& change, const std::wstring& shown);

    QV::Platform::Event m_wake{false, false};
    QV::Platform::Event m_wakeForShownFile{false, false};
    // Kept for what the watcher may report to the main window; nothing yet.
    [[maybe_unused]] IWorkerPosts* m_owner;
    std::shared_ptr<const void> m_keepAlive;
    FolderState& m_folderState;
    std::atomic<bool> m_watching{false};
    std::atomic<bool> m_watchingFile{false};
};
