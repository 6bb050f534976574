// A main window for tests, which also stands in for the open folder's items and
// the folder workers: answers the folder questions from fields the test sets,
// records every other call by name ("WakeDecodeThumbs", "SetFocusItem 3 1"),
// and queues the messages that workers post (1234-1239, 1426) from any thread
// until the test delivers them, in posting order, as the message loop would.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/coupling.h"
#include "base/search_criteria.h"
#include "folder/folder_items.h"
#include "folder/folder_worker_control.h"
#include "platform/text.h"

namespace QV::Test {

struct PostedMessage {
    UINT message = 0;
    // StatusItem: the copy of the path.
    std::wstring text;
    // ImageLoaded: the request with the poster's reference, which the handler takes over.
    CImageLoad* request = nullptr;
};

class RecordingCoupling : public Coupling, public IFolderItems, public IFolderWorkerControl {
public:
    // What the folder questions answer.
    std::vector<std::wstring> itemPaths;
    int focusItem = -1;
    std::wstring tagText;
    QV::SearchCriteria searchFilter;
    bool hasFilterText = false;
    // The file last named shown (not a recorded call: every open names it).
    std::wstring shownFile;

    // The calls made so far, by name with their arguments.
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::size_t PendingCount()
    {
        std::lock_guard lock(m_mutex);
        return m_queue.size();
    }
    // Hands every queued message to `handler`, oldest first, outside the lock
    // (a handler may post again: those wait for the next delivery). The number delivered.
    std::size_t Deliver(const std::function<void(const PostedMessage&)>& handler)
    {
        std::deque<PostedMessage> taken;
        {
            std::lock_guard lock(m_mutex);
            taken.swap(m_queue);
        }
        for (const PostedMessage& message : taken)
            handler(message);
        return taken.size();
    }

    std::wstring GetItemPath(int index) override
    {
        return index >= 0 && index < static_cast<int>(itemPaths.size()) ? itemPaths[index] : std::wstring();
    }
    std::wstring GetTagText() override { return tagText; }
    wxWindow* GetViewWindow() override { return nullptr; }
    std::vector<QV::RefPtr<QV::FolderItem>>& CopyFolderList(std::vector<QV::RefPtr<QV::FolderItem>>& list) override
    {
        Record("CopyFolderList");
        return list;
    }
    QV::SearchCriteria GetSearchFilter() override { return searchFilter; }
    bool HasFilterText() override { return hasFilterText; }
    void SetShownFile(const std::wstring& path) override { shownFile = path; }
    bool SelectItemByName(const std::wstring& name) override
    {
        Record("SelectItemByName " + Platform::WideToUtf8(name));
        return true;
    }
    bool SetFullScreen(bool fullScreen) override
    {
        Record("SetFullScreen " + std::to_string(fullScreen));
        return !fullScreen;
    }
    int GetFocusItem() override { return focusItem; }
    int GetItemCount() override { return static_cast<int>(itemPaths.size()); }
    void RefreshView(bool filesMoved) override { Record("RefreshView " + std::to_string(filesMoved)); }
    void ExecuteCommand(UINT id) override { Record("ExecuteCommand " + std::to_string(id)); }
    // What a view would be told of the image document's events (see
    // ImageStateCoupling::Observe).
    void ScaleViews(bool scale) { Record("ScaleViews " + std::to_string(scale)); }
    void UpdateViewOverlays(bool playing) { Record("UpdateViewOverlays " + std::to_string(playing)); }
    void WakeDecodeThumbs() override { Record("WakeDecodeThumbs"); }
    void WakeFolderWatch() override { Record("WakeFolderWatch"); }
    void WakeShownFileWatch() override { Record("WakeShownFileWatch"); }
    void SetFocusItem(int index, bool notify) override
    {
        Record("SetFocusItem " + std::to_string(index) + " " + std::to_string(notify));
    }
    void SetStatusText(const std::wstring& text) override { Record("SetStatusText " + Platform::WideToUtf8(text)); }
    void SetPendingFlag() override { Record("SetPendingFlag"); }
    void DecodeAndScale(CImageLoad*) override { Record("DecodeAndScale"); }
    void ShowSlideShowView() override { Record("ShowSlideShowView"); }
    void PostImageLoaded(CImageLoad* request) override { Post(PostedMessage{CouplingMessage::ImageLoaded, {}, request}); }
    void PostSearchProgress() override { Post(PostedMessage{CouplingMessage::SearchProgress, {}, nullptr}); }
    void PostSearchEnded() override { Post(PostedMessage{CouplingMessage::SearchEnded, {}, nullptr}); }
    void PostStatusItem(const std::wstring& path) override { Post(PostedMessage{CouplingMessage::StatusItem, path, nullptr}); }
    void PostThumbnailProgress() override { Post(PostedMessage{CouplingMessage::ThumbnailProgress, {}, nullptr}); }
    void PostThumbnailsEnded() override { Post(PostedMessage{CouplingMessage::ThumbnailsEnded, {}, nullptr}); }
    void PostDatesTakenRead() override { Post(PostedMessage{CouplingMessage::DatesTakenRead, {}, nullptr}); }
    void ShowSlideShow(bool fullScreenOnly) override { Record("ShowSlideShow " + std::to_string(fullScreenOnly)); }
    void SetProgress(int value) override { Record("SetProgress " + std::to_string(value)); }
    void StartDecodeThumbs(DWORD flags, const QV::SearchCriteria& criteria) override
    {
        Record("StartDecodeThumbs " + std::to_string(flags) + " " + Platform::WideToUtf8(criteria.Text));
    }
    void StopDecodeThumbs() override { Record("StopDecodeThumbs"); }
    int TrackPopupMenu(wxMenu*, UINT flags, int x, int y) override
    {
        Record("TrackPopupMenu " + std::to_string(flags) + " " + std::to_string(x) + " " + std::to_string(y));
        return 0;
    }
    void UpdateStatus() override { Record("UpdateStatus"); }
    void UpdateBands() override { Record("UpdateBands"); }

private:
    void Record(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    void Post(PostedMessage message)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(message));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::deque<PostedMessage> m_queue;
};

} // namespace QV::Test
