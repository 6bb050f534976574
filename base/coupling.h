// The main window as the rest of the program sees it, as the union of small
// roles: the workers' posts, the folder-view host, the command host and the
// status. Views, controls and the image document hold the role they use to
// run commands, report progress and hand results back to the user-interface
// thread; the folder's items come from the folder document itself. The main frame
// implements it. Only the IWorkerPosts operations may be called from worker
// threads: they set an event or a flag, or post a message to the main window.
#pragma once

#include <string>

#include "platform/win_types.h"

class wxMenu;
class wxWindow;
class CImageLoad;

namespace QV {
class SearchCriteria;
} // namespace QV

// The main window's private messages that the Post operations send.
namespace CouplingMessage {
constexpr UINT ThumbnailProgress = 1234;  // a thumbnail pass runs
constexpr UINT ThumbnailsEnded = 1235;
constexpr UINT SearchProgress = 1236;  // a search pass runs
constexpr UINT SearchEnded = 1237;
constexpr UINT StatusItem = 1238;  // carries a copy of a folder path being searched
constexpr UINT DatesTakenRead = 1239;  // the open folder's dates taken are in, before its thumbnails
constexpr UINT ImageLoaded = 1426;  // carries a finished load request
} // namespace CouplingMessage

// What worker threads may call: each sets an event or a flag, or posts a
// message to the main window. The workers hold only this role, so the main
// window can hand them a relay that outlives it (a worker that overran its
// stop wait posts into nothing).
class IWorkerPosts {
public:
    // The load of the image to show gives up.
    virtual void SetPendingFlag() = 0;
    // Posts ImageLoaded with the request and the caller's reference to it,
    // which the message owns (the handler, or the message dropped, releases it).
    virtual void PostImageLoaded(CImageLoad* request) = 0;
    // Each posts its message.
    virtual void PostSearchProgress() = 0;
    virtual void PostSearchEnded() = 0;
    // Posts StatusItem with a copy of the path.
    virtual void PostStatusItem(const std::wstring& path) = 0;
    virtual void PostThumbnailProgress() = 0;
    virtual void PostThumbnailsEnded() = 0;
    virtual void PostDatesTakenRead() = 0;

protected:
    ~IWorkerPosts() = default;
};

// What the folder views ask of the window that shows the open folder: its
// search and tag boxes. UI thread.
class IFolderViewHost {
public:
    // The tag box's text without a trailing count part: the text before the
    // last "(", trimmed at both ends.
    virtual std::wstring GetTagText() = 0;
    // The search bar's filter: the date boxes when searching by date, else the
    // search text.
    virtual QV::SearchCriteria GetSearchFilter() = 0;
    virtual bool HasFilterText() = 0;

protected:
    ~IFolderViewHost() = default;
};

// What commands and views ask of the frame that hosts them. UI thread.
class ICommandHost {
public:
    // The active view's window (the owner of commands' dialogs).
    virtual wxWindow* GetViewWindow() = 0;
    // Full-screen mode on or off; the previous state.
    virtual bool SetFullScreen(bool fullScreen) = 0;
    // The active view re-reads the open folder; `filesMoved` after the shown
    // files were moved away.
    virtual void RefreshView(bool filesMoved) = 0;
    // Looks the command up in the active view's map, then the frame's, and runs it.
    virtual void ExecuteCommand(UINT id) = 0;
    // Queues the load of the image to show; the worker takes its own reference.
    virtual void DecodeAndScale(CImageLoad* request) = 0;
    virtual void ShowSlideShowView() = 0;
    // Switches to the slide-show view; with false it also starts the show.
    virtual void ShowSlideShow(bool fullScreenOnly) = 0;
    // Shows a popup menu at a screen point; the chosen command reaches the
    // frame as a command. The result of the tracking (0 when `menu` is none).
    virtual int TrackPopupMenu(wxMenu* menu, UINT flags, int x, int y) = 0;
    // Shows the bars, the status bar and the folder pane that the active view
    // and the settings ask for.
    virtual void UpdateBands() = 0;

protected:
    ~ICommandHost() = default;
};

// The status bar's side of the frame. UI thread.
class IStatusHost {
public:
    virtual void SetStatusText(const std::wstring& text) = 0;
    virtual void SetProgress(int value) = 0;
    // The image document rebuilds the status text.
    virtual void UpdateStatus() = 0;

protected:
    ~IStatusHost() = default;
};

// The main window as a whole: every role. A part that needs one role takes
// that role only.
class Coupling : public IWorkerPosts, public IFolderViewHost, public ICommandHost, public IStatusHost {
protected:
    ~Coupling() = default;
};
