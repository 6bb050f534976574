/*
 * Builds the scan and source dialogs and runs the two waits that keep windows drawing while a
 * worker talks to the device. The scan dialog reads the device's options into choices and writes
 * the selections back only on Scan. Both waits run a nested event loop until a shared state says
 * ended. The worker never touches that state: it posts a closure through CallAfter, and the
 * closure changes it on the user-interface thread. The state is held by shared pointer because a
 * post may be handled after its wait has gone.
 */
#include "mainframe/acquire/scan_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/listbox.h>
#include <wx/utils.h>
#include <wx/window.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/wx/dialog.h"
#include "base/wx/dialog_buttons.h"
#include "base/wx/progress_dlg.h"
#include "mainframe/acquire/device_search_thread.h"
#include "mainframe/acquire/scan_thread.h"
#include "mainframe/acquire/twain.h"

namespace {

// SANE's well-known option names.
constexpr const char* kModeOption = "mode";
constexpr const char* kResolutionOption = "resolution";
constexpr const char* kSourceOption = "source";

constexpr const wchar_t* kScanProgressTitle = L"Scan";
constexpr const wchar_t* kScanProgressText = L"Scanning...";

// What a scan's wait shares with the reports posted to the user-interface
// thread, which may find the wait gone when it was left by an exception.
struct ScanWaitState {
    // Null once the wait is being left, so a late progress post finds no dialog to update.
    CProgressDlg* progress = nullptr;
    wxGUIEventLoop* loop = nullptr;
    bool ended = false;
};

class ScanWaitPosts : public ScanThread::IPosts {
public:
    explicit ScanWaitPosts(std::shared_ptr<ScanWaitState> state) : m_state(std::move(state)) {}

    void PostProgress(int percent) override
    {
        // The closure copies the shared pointer and the number, not this object, which may be gone
        // when the post is handled.
        wxTheApp->CallAfter([state = m_state, percent] {
            if (state->progress != nullptr)
                state->progress->Progress(percent, 100);
        });
    }
    void PostEnded() override
    {
        wxTheApp->CallAfter([state = m_state] {
            state->ended = true;
            // Exit is asked only of a running loop. An end handled between two runs is not lost,
            // as the wait tests ended before it runs the loop again.
            if (state->loop != nullptr && state->loop->IsRunning())
                state->loop->Exit();
        });
    }

private:
    std::shared_ptr<ScanWaitState> m_state;
};

// Leaves a scan's wait only once its worker has ended: the worker uses what
// the transfer holds, and the posts it is given.
class ScanWaitEnd {
public:
    ScanWaitEnd(ScanThread& scan, ScanWaitState& state) : m_scan(scan), m_state(state) {}
    // The pointers are cleared first, since posts still queued would otherwise reach a destroyed
    // dialog or loop. After a normal end no stop is asked for; when an exception leaves the wait
    // early, the stop keeps the join from lasting the whole scan.
    ~ScanWaitEnd()
    {
        m_state.progress = nullptr;
        m_state.loop = nullptr;
        if (!m_state.ended)
            m_scan.RequestStop();
        m_scan.WaitForEnd(QV::Platform::INFINITE_WAIT);
    }
    ScanWaitEnd(const ScanWaitEnd&) = delete;
    ScanWaitEnd& operator=(const ScanWaitEnd&) = delete;

private:
    ScanThread& m_scan;
    ScanWaitState& m_state;
};

class ScanDialog : public QV::CDialog {
public:
    explicit ScanDialog(QV::Platform::SaneDevice& device) : m_device(device) {}

    // Answers IDOK or IDCANCEL. A window that cannot be created counts as Close, which
    // RunScanDialog turns into a request to close the source.
    int Run(wxWindow* parent)
    {
        if (!Create(parent, wxID_ANY, "Scan"))
            return IDCANCEL;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* grid = new wxFlexGridSizer(2, Gap(QV::Spacing::Related), Gap(QV::Spacing::Related));
        grid->AddGrowableCol(1);
        m_mode = AddTextChoice(*grid, kModeOption);
        m_source = AddTextChoice(*grid, kSourceOption);
        const std::optional<QV::Platform::SaneOption> resolution = m_device.FindOption(kResolutionOption);
        const std::optional<double> current = m_device.GetNumber(kResolutionOption);
        // An option that is inactive, read-only or without a current value gets no control, and
        // Apply then leaves it alone.
        if (resolution && resolution->active && resolution->settable && current) {
            m_resolutions = ResolutionChoices(*resolution, static_cast<int>(std::lround(*current)));
            grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(resolution->title)), 0, wxALIGN_CENTER_VERTICAL);
            m_resolution = new wxChoice(this, wxID_ANY);
            for (int value : m_resolutions)
                m_resolution->Append(wxString::Format("%d dpi", value));
            // The current value, else the nearest offered.
            const int wanted = static_cast<int>(std::lround(*current));
            // The list is ascending and min_element keeps the first of equals, so a tie goes to
            // the lower value: with 100, 200 and 300 offered and 250 current, 200 is selected.
            const auto nearest = std::min_element(m_resolutions.begin(), m_resolutions.end(), [wanted](int a, int b) {
                return std::abs(a - wanted) < std::abs(b - wanted);
            });
            if (nearest != m_resolutions.end())
                m_resolution->SetSelection(static_cast<int>(nearest - m_resolutions.begin()));
            grid->Add(m_resolution, 0, wxEXPAND);
        }
        sizer->Add(grid, 1, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
        static constexpr QV::DialogButton kScanButton{IDOK, L"&Scan"};
        static constexpr QV::DialogButton kCloseButton{IDCANCEL, L"Close"};
        QV::ButtonRow row;
        row.closing = {kScanButton, kCloseButton};
        sizer->Add(QV::MakeButtonRow(*this, row), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Margin));
        SetSizerAndFit(sizer);
        CentreOnParent();
        // The options are written before the modal loop ends, so the device is ready when Run
        // returns. Close does not come through here and leaves the options as they were.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            Apply();
            EndModal(IDOK);
        }, IDOK);
        return ShowModal();
    }

private:
    // Adds a labelled choice for a text option, or answers null when the device has no such option
    // to set; the caller keeps the null as the sign that there is nothing to apply.
    wxChoice* AddTextChoice(wxFlexGridSizer& grid, const char* name)
    {
        const std::optional<QV::Platform::SaneOption> option = m_device.FindOption(name);
        const std::optional<std::string> current = m_device.GetText(name);
        if (!option || !option->active || !option->settable || option->textChoices.empty() || !current)
            return nullptr;
        grid.Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(option->title)), 0, wxALIGN_CENTER_VERTICAL);
        auto* choice = new wxChoice(this, wxID_ANY);
        for (const std::string& text : option->textChoices)
            choice->Append(wxString::FromUTF8(text));
        // A current value missing from the choices selects nothing, and Apply then does not write
        // the option.
        choice->SetStringSelection(wxString::FromUTF8(*current));
        grid.Add(choice, 0, wxEXPAND);
        return choice;
    }

    void Apply()
    {
        // The mode first: it decides which of the others are active.
        if (m_mode != nullptr && m_mode->GetSelection() != wxNOT_FOUND)
            m_device.SetText(kModeOption, m_mode->GetStringSelection().utf8_string());
        if (m_source != nullptr && m_source->GetSelection() != wxNOT_FOUND)
            m_device.SetText(kSourceOption, m_source->GetStringSelection().utf8_string());
        if (m_resolution != nullptr && m_resolution->GetSelection() != wxNOT_FOUND)
            m_device.SetNumber(kResolutionOption, m_resolutions[static_cast<std::size_t>(m_resolution->GetSelection())]);
    }

    QV::Platform::SaneDevice& m_device;
    wxChoice* m_mode = nullptr;
    wxChoice* m_source = nullptr;
    wxChoice* m_resolution = nullptr;
    // The values behind the rows of m_resolution, in the same order: Apply uses the selected row
    // as an index here.
    std::vector<int> m_resolutions;
};

} // namespace

// For a range of 50 to 600 with 240 current, the common values give 75, 100, 150, 200, 300 and
// 600, and 240 is added and sorted in between 200 and 300. A device with a list of its own never
// gets the current value added.
std::vector<int> ResolutionChoices(const QV::Platform::SaneOption& option, int current)
{
    std::vector<int> values;
    if (!option.numberChoices.empty()) {
        for (double value : option.numberChoices)
            values.push_back(static_cast<int>(std::lround(value)));
    } else {
        // A missing bound lets every common value through on that side.
        const double low = option.minimum.value_or(0);
        const double high = option.maximum.value_or(1e9);
        for (int value : kOfferedResolutions)
            if (value >= low && value <= high)
                values.push_back(value);
    }
    // A device may report a value its own range refuses: it is not offered.
    const bool allowed = option.numberChoices.empty() && current >= option.minimum.value_or(1) &&
                         current <= option.maximum.value_or(current);
    // Where the device names no bounds, any current value from 1 up is accepted.
    if (allowed && current > 0 && std::find(values.begin(), values.end(), current) == values.end())
        values.push_back(current);
    std::sort(values.begin(), values.end());
    // unique removes only neighbours, hence the sort before it. Doubles can come from rounding a
    // device's list: 99.8 and 100.2 both become 100.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Puts the dialog's answer in the form of the source messages that CTwain::ProcessMessage handles.
uint16_t RunScanDialog(QV::Platform::SaneDevice& device, wxWindow* parent)
{
    ScanDialog dialog(device);
    return dialog.Run(parent) == IDOK ? MSG_XFERREADY : MSG_CLOSEDSREQ;
}

std::optional<std::string> ChooseScanSource(const std::vector<QV::Platform::SaneDeviceInfo>& devices,
                                            const std::string& current, wxWindow* parent)
{
    if (devices.empty())
        return std::nullopt;
    QV::CDialog dialog;
    if (!dialog.Create(parent, wxID_ANY, "Select Source"))
        return std::nullopt;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* list = new wxListBox(&dialog, wxID_ANY);
    for (const QV::Platform::SaneDeviceInfo& device : devices)
        list->Append(wxString::FromUTF8(device.vendor + " " + device.model + " (" + device.name + ")"));
    const auto at = std::find_if(devices.begin(), devices.end(),
                                 [&](const QV::Platform::SaneDeviceInfo& device) { return device.name == current; });
    // The list is not empty here, so row 0 exists as the fallback when the current device is not
    // among those found.
    list->SetSelection(at != devices.end() ? static_cast<int>(at - devices.begin()) : 0);
    sizer->Add(list, 1, wxEXPAND | wxALL, dialog.Gap(QV::Spacing::Margin));
    QV::ButtonRow row;
    static constexpr QV::DialogButton kSelectButton{IDOK, L"&Select"};
    row.closing = {kSelectButton, QV::kCancelButton};
    sizer->Add(QV::MakeButtonRow(dialog, row), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, dialog.Gap(QV::Spacing::Margin));
    dialog.SetSizerAndFit(sizer);
    dialog.CentreOnParent();
    // A double click answers as the Select button does.
    list->Bind(wxEVT_LISTBOX_DCLICK, [&dialog](wxCommandEvent&) { dialog.EndModal(IDOK); });
    if (dialog.ShowModal() != IDOK || list->GetSelection() == wxNOT_FOUND)
        return std::nullopt;
    // The rows follow the order of the devices, so the row is the index. The device name is
    // returned, not the text shown, because it is what opens the device.
    return devices[static_cast<std::size_t>(list->GetSelection())].name;
}

void WaitForScan(ScanThread& scan, wxWindow* parent)
{
    CProgressDlg progress(CProgressDlg::IDD_PROGRESS_SHORT);
    if (progress.Create(parent, kScanProgressTitle)) {
        // Cancel only asks for the stop; the wait goes on until the worker tells its end. Skip
        // passes the click on to the dialog's own handling.
        progress.Bind(wxEVT_BUTTON, [&scan](wxCommandEvent& event) {
            scan.RequestStop();
            event.Skip();
        }, CProgressDlg::IDC_CANCEL);
        // Shown at once: the toolkit's events run here already.
        progress.SetStatusText(kScanProgressText);
    }
    const wxBusyCursor wait;
    wxGUIEventLoop loop;
    const auto state = std::make_shared<ScanWaitState>();
    state->progress = &progress;
    state->loop = &loop;
    ScanWaitPosts posts(state);
    // The posts must be set before Start, since the worker reads the pointer without a lock.
    scan.SetPosts(posts);
    // Declared after the dialog, the loop and the posts, so it is destroyed before them: the
    // worker has ended by the time they go.
    const ScanWaitEnd end(scan, *state);
    scan.Start();
    // Another loop's end asked for meanwhile may end this one early; the
    // worker goes on, and so does the wait.
    while (!state->ended)
        loop.Run();
}

void WaitForDeviceSearch(const std::function<void()>& search)
{
    const wxBusyCursor wait;
    // The nested loop still delivers events, so without this a click could start another command
    // in the middle of the search.
    const wxWindowDisabler disabled;
    wxGUIEventLoop loop;
    // Shared with the post of the end, which finds the wait as it was.
    struct SearchWaitState {
        wxGUIEventLoop* loop = nullptr;
        bool ended = false;
    };
    const auto state = std::make_shared<SearchWaitState>();
    state->loop = &loop;
    const QV::RefPtr<DeviceSearchThread> thread(new QV::RefObj<DeviceSearchThread>(search, [state] {
        wxTheApp->CallAfter([state] {
            state->ended = true;
            if (state->loop != nullptr && state->loop->IsRunning())
                state->loop->Exit();
        });
    }));
    thread->Start();
    // Another loop's end asked for meanwhile may end this one early; the
    // search goes on, and so does the wait.
    while (!state->ended)
        loop.Run();
    // Cleared before the loop object goes out of scope, as the state may outlive it in a closure.
    state->loop = nullptr;
    // The end is posted from inside the worker's run, so the thread may still be finishing. The
    // join comes before its stored failure is read.
    thread->WaitForEnd(QV::Platform::INFINITE_WAIT);
    thread->RethrowFailure();
}
