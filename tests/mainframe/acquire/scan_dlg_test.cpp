#include "mainframe/acquire/scan_dlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/frame.h>

#include "base/wx/progress_dlg.h"
#include "base/wx/wait_for.h"
#include "mainframe/acquire/scan_thread.h"
#include "platform/sane_test_backend.h"
#include "support/test_labels.h"

namespace {

// A device's list is offered as it is; a range offers the common values
// inside it with the current one among them, unless the range refuses it.
TEST(ScanDialog, ResolutionChoicesFollowTheDevicesListOrRange)
{
    QV::Platform::SaneOption list;
    list.numberChoices = {150, 300, 600};
    EXPECT_EQ(ResolutionChoices(list, 300), (std::vector<int>{150, 300, 600}));

    QV::Platform::SaneOption range;
    range.minimum = 50;
    range.maximum = 400;
    EXPECT_EQ(ResolutionChoices(range, 120), (std::vector<int>{75, 100, 120, 150, 200, 300}));
    EXPECT_EQ(ResolutionChoices(range, 0), (std::vector<int>{75, 100, 150, 200, 300}));
}

QV_TEST_STARTS_THREADS(ScanDialog, AScansProgressShowsOverTheWindowAndItsCancelStopsTheWorker);

// The wait shows the scan's progress over the main window, which it disables,
// and its Cancel reaches the worker, whose work ends once it sees the stop.
TEST(ScanDialog, AScansProgressShowsOverTheWindowAndItsCancelStopsTheWorker)
{
    QV::Test::SaneTestBackend backend;
    QV::Platform::SaneSession session;
    const std::unique_ptr<QV::Platform::SaneDevice> device = QV::Platform::SaneDevice::Open("test:0");
    ASSERT_NE(device, nullptr);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "view");
    frame->Show();
    // Work that lasts until it is told to stop (or, should the stop never
    // come, until a test's wait would have given up).
    const QV::RefPtr<ScanThread> scan(new QV::RefObj<ScanThread>(*device, [](ScanThread& worker) {
        const auto end = std::chrono::steady_clock::now() + QV::Test::kWaitLimit;
        while (!worker.IsStopRequested() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    std::wstring title;
    std::wstring status;
    bool frameEnabled = true;
    wxTheApp->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<CProgressDlg*>(window);
            if (dialog == nullptr || !dialog->IsShown())
                continue;
            title = dialog->GetTitle().ToStdWstring();
            if (wxWindow* line = dialog->FindWindow(CProgressDlg::IDC_STATUS))
                status = line->GetLabel().ToStdWstring();
            frameEnabled = frame->IsEnabled();
            wxCommandEvent click(wxEVT_BUTTON, CProgressDlg::IDC_CANCEL);
            dialog->GetEventHandler()->ProcessEvent(click);
        }
    });
    WaitForScan(*scan, frame);
    EXPECT_TRUE(scan->IsStopRequested());
    EXPECT_EQ(title, L"Scan");
    EXPECT_EQ(status, L"Scanning...");
    EXPECT_FALSE(frameEnabled);
    EXPECT_TRUE(frame->IsEnabled());
    frame->Destroy();
    wxTheApp->Yield(true);
}

} // namespace
