#include "flickr/wx/service_call_window_wx.h"

#include <chrono>
#include <optional>

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "base/wait_cursor.h"
#include "base/wx/progress_dlg.h"
#include "base/wx/window_helpers.h"

namespace {

// How often the waiting thread looks at the call between its events: short
// enough that a click or a paint is handled at once.
constexpr uint32_t kServiceCallLookMilliseconds = 15;
// Most calls end within this; only a slower one puts up its window, so that
// quick calls do not flash one.
constexpr std::chrono::milliseconds kServiceCallWindowDelay{500};
constexpr const wchar_t* kServiceCallTitle = L"Flickr";
constexpr const wchar_t* kServiceCallText = L"Waiting for the answer of Flickr…";

} // namespace

void ServiceCallWindowWx::Wait(ServiceCallThread& call, QV::IStatus* status)
{
    if (!wxIsMainThread() || wxTheApp == nullptr) {
        call.WaitForEnd(QV::Platform::INFINITE_WAIT);
        return;
    }
    const QV::CWaitCursor wait;
    // Without the caller's progress window, which keeps its owner from input
    // itself, every window waits; the window made below, after this, does not.
    // A disabled window loses the keyboard focus for good: it goes back after.
    std::optional<QV::FocusGuard> focus;
    std::optional<wxWindowDisabler> disabled;
    if (status == nullptr) {
        focus.emplace();
        disabled.emplace();
    }
    std::optional<CProgressDlg> own;
    bool ownTried = status != nullptr;
    const auto started = std::chrono::steady_clock::now();
    while (!call.WaitForEnd(kServiceCallLookMilliseconds)) {
        if (!ownTried && std::chrono::steady_clock::now() - started >= kServiceCallWindowDelay) {
            ownTried = true;
            own.emplace(CProgressDlg::IDD_PROGRESS_SHORT);
            if (own->Create(wxTheApp->GetTopWindow(), kServiceCallTitle)) {
                own->SetStatusText(kServiceCallText);
                status = &*own;
            } else {
                own.reset();
            }
        }
        if (status != nullptr) {
            call.Forward(*status);
            if (status->IsCancelled())
                call.Cancel();
        }
        PumpMessages(nullptr);
    }
}

void InstallWxServiceCallWindow()
{
    static ServiceCallWindowWx window;
    InstallServiceCallWindow(&window);
}
