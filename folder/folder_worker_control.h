// What the folder document asks of the workers that serve it: the thumbnail
// worker starts, leaves or searches, the folder watcher watches again. The
// owner of the workers attaches itself to the folder document while they live
// (FolderState::AttachWorkers). UI thread.
#pragma once

#include "platform/win_types.h"

namespace QV {
class SearchCriteria;
} // namespace QV

class IFolderWorkerControl {
public:
    // Hands a search (its mode and a copy of the criteria) to the thumbnail
    // worker, marks the search as wanted and running, and wakes the worker.
    virtual void StartDecodeThumbs(DWORD mode, const QV::SearchCriteria& criteria) = 0;
    // The thumbnail worker leaves its pass; the search is no longer wanted.
    virtual void StopDecodeThumbs() = 0;
    virtual void WakeDecodeThumbs() = 0;
    // The folder watcher watches the open folder again (another location, a refresh).
    virtual void WakeFolderWatch() = 0;
    // The folder watcher watches again only what the shown file needs (the
    // file a link leads to), keeping the folder's watch and what it saw.
    virtual void WakeShownFileWatch() = 0;

protected:
    ~IFolderWorkerControl() = default;
};
