// The main window as the rest of the program sees it: views, controls, the
// folder and image documents and the worker threads hold a Coupling pointer to
// ask for folder items, run commands, report progress and hand results back to
// the user-interface thread. The main frame implements it; nothing here needs it.
// Only the Wake*, SetPendingFlag and Post* operations may be called from worker
// threads: they set an event or a flag, or post a message to the main window.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

class wxMenu;
class wxWindow;
class CImageLoad;

namespace QV {
template <typename T>
class RefPtr;
class FolderItem;
class SearchCriteria;
} // namespace QV

// The main window's private messages that the Post operations send.
namespace CouplingMessage {
constexpr UINT ThumbnailProgress = 1234;  // a thumbnail pass runs
constexpr UINT ThumbnailsEnded = 1235;
constexpr UINT SearchProgress = 1236;  // a search pass runs
constexpr UINT SearchEnded = 1237;
constexpr UINT StatusItem = 1238;  // carries a copy of a folder path being searched
constexpr UINT ImageLoaded = 1426;  // carries a finished load request
} // namespace CouplingMessage

class Coupling {
public:
    // The parsing path of an item of the open folder.
    virtual std::wstring GetItemPath(int index) = 0;
    // The tag box's text without a trailing count part: the text before the
    // last "(", trimmed at both ends.
    virtual std::wstring GetTagText() = 0;
    // The active view's window (the owner of commands' dialogs).
    virtual wxWindow* GetViewWindow() = 0;
    // Copies the open folder's list (counted references) into `list`, under
    // the folder's lock; returns `list`.
    virtual std::vector<QV::RefPtr<QV::FolderItem>>& CopyFolderList(std::vector<QV::RefPtr<QV::FolderItem>>& list) = 0;
    // The search bar's filter: the date boxes when searching by date, else the
    // search text.
    virtual QV::SearchCriteria GetSearchFilter() = 0;
    virtual bool HasFilterText() = 0;
    virtual bool IsItemFolder(int index) = 0;
    // Selects the item of that file name in the open folder.
    virtual bool SelectItem(const std::wstring& name) = 0;
    // Full-screen mode on or off; the previous state.
    virtual bool SetFullScreen(bool fullScreen) = 0;
    // The folder control's focused item, -1 for none.
    virtual int GetFocusItem() = 0;
    virtual int GetItemCount() = 0;
    // The active view re-reads the open folder; `filesMoved` after the shown
    // files were moved away.
    virtual void RefreshView(bool filesMoved) = 0;
    // Looks the command up in the active view's map, then the frame's, and runs it.
    virtual void ExecuteCommand(UINT id) = 0;
    virtual void ScaleViews(bool scale) = 0;
    virtual void UpdateViewOverlays(bool playing) = 0;
    // Worker thread safe: wake the thumbnail worker or the folder watcher.
    virtual void WakeDecodeThumbs() = 0;
    virtual void WakeFolderWatch() = 0;
    virtual void SetFocusItem(int index, bool notify) = 0;
    virtual void SetStatusText(const std::wstring& text) = 0;
    // Worker thread safe: the load of the image to show gives up.
    virtual void SetPendingFlag() = 0;
    // Queues the load of the image to show; the worker takes its own reference.
    virtual void DecodeAndScale(CImageLoad* request) = 0;
    virtual void ShowSlideShowView() = 0;
    // Worker thread safe: posts ImageLoaded with the request and the caller's
    // reference to it, which the main window's handler releases.
    virtual void PostImageLoaded(CImageLoad* request) = 0;
    // Worker thread safe: each posts its message.
    virtual void PostSearchProgress() = 0;
    virtual void PostSearchEnded() = 0;
    // Worker thread safe: posts StatusItem with a copy of the path.
    virtual void PostStatusItem(const std::wstring& path) = 0;
    virtual void PostThumbnailProgress() = 0;
    virtual void PostThumbnailsEnded() = 0;
    // Switches to the slide-show view; with false it also starts the show.
    virtual void ShowSlideShow(bool fullScreenOnly) = 0;
    virtual void SetProgress(int value) = 0;
    // Hands a search (its flags and a copy of the criteria) to the thumbnail
    // worker, marks the search as wanted and running, and wakes the worker.
    virtual void StartDecodeThumbs(DWORD flags, const QV::SearchCriteria& criteria) = 0;
    // The folder control repaints, scrolls back and lays out again.
    virtual void InvalidateFolderCtrl() = 0;
    // The thumbnail worker leaves its job; the search is no longer wanted.
    virtual void StopDecodeThumbs() = 0;
    // Shows a popup menu at a screen point; the chosen command reaches the
    // frame as a command. The result of the tracking (0 when `menu` is none).
    virtual int TrackPopupMenu(wxMenu* menu, UINT flags, int x, int y) = 0;
    // The image document rebuilds the status text.
    virtual void UpdateStatus() = 0;
    // Shows the bars, the status bar and the folder pane that the active view
    // and the settings ask for.
    virtual void UpdateBands() = 0;

    // The same posts named by their message numbers, as the thumbnail worker names them.
    void PostThumbnailState1234() { PostThumbnailProgress(); }
    void PostThumbnailState1235() { PostThumbnailsEnded(); }
    void PostThumbnailState1236() { PostSearchProgress(); }
    void PostThumbnailState1237() { PostSearchEnded(); }

protected:
    ~Coupling() = default;
};
