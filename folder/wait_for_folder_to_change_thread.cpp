#include "folder/wait_for_folder_to_change_thread.h"

#include <string>
#include <utility>

#include "base/process_globals.h"
#include "folder/folder_state.h"
#include "platform/change_notification.h"
#include "platform/file_handle.h"

WaitForFolderToChangeThread::WaitForFolderToChangeThread(IWorkerPosts* owner, FolderState& folderState,
                                                         std::shared_ptr<const void> keepAlive)
    : m_owner(owner), m_keepAlive(std::move(keepAlive)), m_folderState(folderState)
{
    m_priority = QV::Platform::THREAD_PRIORITY_LOWEST;
}

void WaitForFolderToChangeThread::Run()
{
    using namespace QV::Platform;
    g_Application.Log(L"Wait For Directory To Change thread started");
    FolderState& document = m_folderState;
    ChangeNotification change;
    while (!IsStopRequested()) {
        const uint32_t result = change.Wait({&g_StopEvent, &m_wake, &m_wakeForShownFile});
        if (result == WAIT_OBJECT_0) {
            RequestStop();
        } else if (result == WAIT_OBJECT_0 + 1) {
            change.Close();
            const std::wstring path = document.GetFolderPath();
            // The desktop root has no path; a location GIO cannot watch is not watched.
            m_watching = !path.empty() && change.Watch(path);
            m_watchingFile = m_watching && WatchLinkedFile(change, document.GetShownFile());
        } else if (result == WAIT_OBJECT_0 + 2) {
            if (m_watching)
                m_watchingFile = WatchLinkedFile(change, document.GetShownFile());
        } else if (result == WAIT_OBJECT_0 + 3) {
            document.ScheduleRefresh();
        } else if (result == WAIT_FAILED) {
            RequestStop();
        }
    }
    change.Close();
    m_watching = false;
    m_watchingFile = false;
}

bool WaitForFolderToChangeThread::WatchLinkedFile(QV::Platform::ChangeNotification& change, const std::wstring& shown)
{
    // A change of the file a shown link leads to leaves the link's entry as
    // it was: that file is watched by itself. A link followed to another
    // link is followed to its end, and a link changed to lead elsewhere is
    // an entry of the folder, whose refresh wakes this thread to watch again.
    const std::wstring target = shown.empty() ? std::wstring() : QV::Platform::ResolvePath(shown);
    if (target.empty() || target == shown) {
        change.CloseFile();
        return false;
    }
    return change.WatchFile(target);
}
