// The filter command's run without its windows: the steps from the settings
// through the filter's Apply to the new image in the image state, in their
// order. The main window's filter commands (one per filter and view) call
// RunFilterCommand with a host that shows the cursor, the progress dialog and
// the status text; tests call it with a recording host.
#pragma once

#include <string>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "base/status.h"
#include "browser/image_state.h"
#include "imaging/image.h"
#include "platform/win_types.h"

// What the run needs of the windows around it.
class IFilterCommandHost {
public:
    // The wait cursor, from the start of a run to its end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // The progress dialog over the main window, the title as its caption and
    // status line, with pending messages let run; it is the filter's status
    // until CloseProgress.
    virtual QV::IStatus& OpenProgress(const std::wstring& title) = 0;
    virtual void CloseProgress() = 0;
    // The view shows the image state's new image.
    virtual void RefreshView() = 0;
    // The main window's status text from the image state.
    virtual void UpdateStatusText() = 0;

protected:
    ~IFilterCommandHost() = default;
};

namespace QV::Detail {

class WaitCursorScope {
public:
    explicit WaitCursorScope(IFilterCommandHost& host) : m_host(host) { m_host.BeginWaitCursor(); }
    ~WaitCursorScope() { m_host.EndWaitCursor(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    IFilterCommandHost& m_host;
};

class ProgressScope {
public:
    ProgressScope(IFilterCommandHost& host, const std::wstring& title) : m_host(host), m_status(&host.OpenProgress(title)) {}
    ~ProgressScope() { Close(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    QV::IStatus& Status() { return *m_status; }
    void Close()
    {
        if (m_status != nullptr)
            m_host.CloseProgress();
        m_status = nullptr;
    }

private:
    IFilterCommandHost& m_host;
    QV::IStatus* m_status;
};

// The filter's settings section, made when missing; a section that cannot be
// had skips the call without a message.
template <typename Action>
void WithFilterSection(const std::wstring& key, Action action)
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    if (archive.IsOpen() && archive.StartWriteSection(key)) {
        action(archive);
        archive.EndWriteSection();
    }
}

} // namespace QV::Detail

// One run of the filter over the image state's image, acting on actionRect
// (the image window's selection, else the shown image's bounds). Nothing
// happens without a page. The settings come from the filter's section;
// filters with a dialog show it, and a cancelled dialog ends the run with
// nothing written. The source is the composited image when it has pages, else
// the current image. A successful Apply hands the result to the image state
// with the filter's key as the undo description and `changeText` (the
// command's menu text, which the undo and save questions name the change by;
// empty, the key) as its text, then the settings are written; a cancelled or failed one changes nothing, the settings included.
// True when the image changed. What Apply or the image state throws
// (std::bad_alloc, QV::invalid_file) passes, with the cursor and the progress
// dialog put back.
template <typename Filter>
bool RunFilterCommand(ImageState& state, IFilterCommandHost& host, const RECT& actionRect,
                      const std::wstring& changeText = {})
{
    const QV::Detail::WaitCursorScope cursor(host);
    if (state.GetImage().Pages.empty())
        return false;
    Filter filter;
    filter.rect = actionRect;
    filter.hasRect = true;
    const std::wstring key = filter.GetKey();
    QV::Detail::WithFilterSection(key, [&](QV::IPropertyArchive& archive) { filter.Read(archive); });
    if constexpr (requires(const QV::Image& image) { filter.DisplaySettingsDialog(image); }) {
        if (!filter.DisplaySettingsDialog(state.GetImage())) {
            host.UpdateStatusText();
            return false;
        }
    }
    QV::Detail::ProgressScope progress(host, filter.GetTitle());
    QV::Image result;
    {
        const QV::Image& composite = state.GetCompositeImage();
        const QV::Image& source = composite.Pages.empty() ? state.GetImage() : composite;
        if (!filter.Apply(source, result, &progress.Status()))
            return false;
    }
    state.SetImage(result, key, changeText);
    host.RefreshView();
    QV::Detail::WithFilterSection(key, [&](QV::IPropertyArchive& archive) { filter.Write(archive); });
    progress.Close();
    host.UpdateStatusText();
    return true;
}
