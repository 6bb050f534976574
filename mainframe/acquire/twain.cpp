/*
 * Drives a scanner through numbered states: 2 session loaded, 3 manager open, 4 device open, 5
 * enabled, 6 ready to transfer, 7 transferring. Acquire climbs to 5 and posts an event; its
 * handler shows the scan dialog if wanted, and ProcessMessage then runs the transfers. DropToState
 * leads back down, one closing call at a time. A scan's device calls run in a closure on a worker,
 * whose results are turned into state changes after the wait. The On methods are defaults for a
 * derived class to replace.
 */
#include "mainframe/acquire/twain.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include <wx/app.h>

#include "mainframe/acquire/scan_dlg.h"
#include "platform/file_handle.h"
#include "platform/text.h"

using QV::Platform::SaneStatus;

namespace {

// -1 when SANE did not start, 0 before a first attempt or when no device was found, 1 when a load
// found at least one.
int g_availability = 0;
// The device name shared by all CTwain objects in the process; while it is empty, OpenSource takes
// the first device found.
std::string g_defaultSource;

// The preferred buffer: about 64 KiB of whole rows, at least one.
constexpr uint32_t kPreferredBuffer = 64 * 1024;

// NoDocuments falls under failure here, so a caller that must tell an empty feeder from a fault
// looks at the SaneStatus itself.
TW_UINT16 ReturnCodeOf(SaneStatus status)
{
    switch (status) {
    case SaneStatus::Good:
        return TWRC_SUCCESS;
    case SaneStatus::EndOfFile:
        return TWRC_XFERDONE;
    case SaneStatus::Cancelled:
        return TWRC_CANCEL;
    default:
        return TWRC_FAILURE;
    }
}

// Closes a C stream on every path.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

// The dialogs, the waits and the posting are held as callables, so the state logic does not depend
// on them directly. m_alive goes with the object, which lets a posted event find out through a
// weak pointer that its CTwain no longer exists.
CTwain::CTwain()
    : m_sourceWindow(RunScanDialog), m_sourceChooser(ChooseScanSource),
      m_post([](std::function<void()> event) { wxTheApp->CallAfter(std::move(event)); }), m_scanWaiter(WaitForScan),
      m_deviceSearch(WaitForDeviceSearch), m_alive(std::make_shared<CTwain*>(this))
{
}

CTwain::~CTwain()
{
    // The callbacks are this class's own by now: the derived part is gone.
    if (m_state >= 4)
        CTwain::CloseSource();
    // UnloadSourceManager frees the session only at exactly state 2, so the state is brought there
    // first.
    if (m_state > 2)
        SetState(2);
    UnloadSourceManager();
}

int CTwain::GetAvailability() { return g_availability; }

std::string CTwain::GetDefaultSource() { return g_defaultSource; }

void CTwain::SetDefaultSource(const std::string& name) { g_defaultSource = name; }

// Splits 16.16 fixed point into its halves: 300.5 scales to 19693568, giving Whole 300 and Frac
// 32768. The fraction counts upward for negatives too, so -0.5 is Whole -1 with Frac 32768.
TW_FIX32 CTwain::FloatToFix32(double value)
{
    const long scaled = std::lround(value * 65536.0);
    TW_FIX32 fixed;
    fixed.Whole = static_cast<int16_t>(scaled >> 16);
    fixed.Frac = static_cast<uint16_t>(scaled & 0xFFFF);
    return fixed;
}

void CTwain::SetState(int state)
{
    m_state = state;
    // This stays set after the state has moved on, which is how TransferImages can tell that a
    // transfer did begin.
    if (state == 7)
        m_transferStarted = true;
    OnStateChanged(state);
}

std::vector<QV::Platform::SaneDeviceInfo> CTwain::FindDevices()
{
    std::vector<QV::Platform::SaneDeviceInfo> devices;
    // The worker fills the local vector by reference; that holds because the search call returns
    // only once the worker has ended.
    m_deviceSearch([&devices] { devices = QV::Platform::ListSaneDevices(); });
    return devices;
}

bool CTwain::LoadSourceManager()
{
    if (m_state > 1)
        return true;
    // The library starts and ends in its helper off this thread as well.
    std::unique_ptr<QV::Platform::SaneSession> session;
    // Kept apart from the session pointer, which is null after either failure, so that the two
    // cases below can be told apart.
    bool started = false;
    bool found = false;
    // Starting the library, listing the devices and, when none is found, ending the library all
    // happen inside the search, where they do not block the windows.
    m_deviceSearch([&] {
        session = std::make_unique<QV::Platform::SaneSession>();
        started = session->IsStarted();
        found = started && !QV::Platform::ListSaneDevices().empty();
        if (!found)
            session.reset();
    });
    if (!started) {
        g_availability = -1;
        return false;
    }
    if (!found) {
        g_availability = 0;
        return false;
    }
    // The session becomes a member only on success; a failed load leaves the state as it was and
    // can be tried again.
    m_session = std::move(session);
    g_availability = 1;
    SetState(2);
    return true;
}

// Loads the session if needed and moves from 2 to 3. At a higher state it changes nothing and
// answers true, and the parent passed is then not stored.
bool CTwain::OpenSourceManager(wxWindow* parent)
{
    if (m_state < 2 && !LoadSourceManager())
        return false;
    if (m_state == 2) {
        m_userInterface.hParent = parent;
        m_returnCode = TWRC_SUCCESS;
        SetState(3);
    }
    return m_state > 2;
}

bool CTwain::SelectSource()
{
    // The manager is opened only for the choice: called at state 1, this climbs to 3 and the final
    // DropToState unloads the session again.
    const int remembered = m_state;
    if (!OpenSourceManager(m_defaultParent)) {
        OnError(0);
        return false;
    }
    const std::optional<std::string> chosen = m_sourceChooser(FindDevices(), g_defaultSource, m_defaultParent);
    m_returnCode = chosen ? TWRC_SUCCESS : TWRC_CANCEL;
    if (chosen)
        g_defaultSource = *chosen;
    DropToState(m_defaultParent, remembered);
    return chosen.has_value();
}

bool CTwain::OpenSource()
{
    if (m_state != 3)
        return false;
    // A local copy: falling back on the first device found does not make it the default, so the
    // next opening searches again.
    std::string name = g_defaultSource;
    if (name.empty()) {
        const std::vector<QV::Platform::SaneDeviceInfo> devices = FindDevices();
        if (!devices.empty())
            name = devices.front().name;
    }
    m_device = name.empty() ? nullptr : QV::Platform::SaneDevice::Open(name);
    m_returnCode = m_device ? TWRC_SUCCESS : TWRC_FAILURE;
    if (!m_device)
        return false;
    SetState(4);
    return true;
}

// Checks that the mechanism can be delivered, and only at state 4; the mechanism itself is not
// stored here.
bool CTwain::SetTransferMechanism(TW_UINT16 mechanism)
{
    if (m_state != 4) {
        OnError(3);
        return false;
    }
    // A SANE device hands out rows; whole pictures in memory it has not.
    m_returnCode = mechanism == TWSX_FILE || mechanism == TWSX_MEMORY ? TWRC_SUCCESS : TWRC_FAILURE;
    return m_returnCode == TWRC_SUCCESS;
}

bool CTwain::EnableSource(wxWindow* parent)
{
    if (m_state != 4)
        return false;
    SetTransferMechanism(m_mechanism);
    m_userInterface.ShowUI = m_showUI;
    m_userInterface.hParent = parent != nullptr ? parent : m_defaultParent;
    m_returnCode = TWRC_SUCCESS;
    // The state must be 5 before the posted event is handled, because the event does nothing in
    // any other state.
    SetState(5);
    PostSourceEvent();
    return true;
}

// Queues the source's next step instead of running it, so that EnableSource and ProcessMessage
// return before a dialog opens or a scan starts.
void CTwain::PostSourceEvent()
{
    const std::weak_ptr<CTwain*> alive = m_alive;
    m_post([alive] {
        const std::shared_ptr<CTwain*> self = alive.lock();
        // Between the post and this call the object may have been destroyed or the source disabled
        // or closed; the event is then dropped.
        if (!self || (*self)->m_state != 5 || !(*self)->m_device)
            return;
        CTwain& twain = **self;
        // A device given up in the last scan (a stop it did not answer) or
        // whose helper ended is closed; the next acquisition opens it anew.
        if (twain.m_device->IsLost()) {
            twain.ProcessMessage(MSG_CLOSEDSREQ);
            return;
        }
        // The dialog answers with the user's choice; without one the source counts as ready at
        // once.
        const TW_UINT16 message =
            twain.m_userInterface.ShowUI ? twain.m_sourceWindow(*twain.m_device, twain.m_userInterface.hParent)
                                         : MSG_XFERREADY;
        twain.ProcessMessage(message);
    });
}

// Answers false below state 5, where no source is enabled. Otherwise the message counts as
// handled, even one that the switch does not know.
bool CTwain::ProcessMessage(TW_UINT16 message)
{
    if (m_state < 5)
        return false;
    switch (message) {
    case MSG_XFERREADY:
        SetState(6);
        TransferImages();
        // The window stays open for further scans until the user closes it;
        // a source without one scans once and asks to close.
        if (m_state == 5) {
            // The dialog comes back through a new posted event, so repeated scans do not nest one
            // call inside another.
            if (m_userInterface.ShowUI)
                PostSourceEvent();
            else
                ProcessMessage(MSG_CLOSEDSREQ);
        }
        break;
    case MSG_CLOSEDSREQ:
        // CloseSource steps down from 5 or 4 only, so the state is set to 5 first.
        SetState(5);
        CloseSource();
        break;
    default:
        break;
    }
    // This replaces the code left by the transfer; a derived class learns the outcome of a scan
    // through the On methods.
    m_returnCode = TWRC_DSEVENT;
    return true;
}

// Repeats while each transfer ends at 6 with more to come. With two sheets in a feeder, two
// transfers return to 6, the third start finds no documents and never reaches 7, and the reset
// brings the state to 5.
void CTwain::TransferImages()
{
    m_stoppedByUser = false;
    for (;;) {
        // Cleared for each round, or the sheet before would make an unstarted transfer look begun
        // and the loop would not end.
        m_transferStarted = false;
        switch (m_mechanism) {
        case TWSX_FILE:
            TransferFile();
            break;
        case TWSX_MEMORY:
            TransferMemory();
            break;
        default:
            // Nothing the source can deliver: the transfer never starts.
            break;
        }
        // A file transfer that failed while writing returns at 7 and is wound down here.
        if (m_state == 7) {
            DropToState(m_defaultParent, 5);
            return;
        }
        // Already at 5: the last image was ended and nothing is pending.
        if (m_state != 6)
            return;
        if (!m_transferStarted) {
            ResetPendingTransfers();
            return;
        }
    }
}

// Moves from 7 to 6 when the feeder may hold more sheets, else to 5. Below 7 there is nothing to
// end, and it answers true.
bool CTwain::EndTransfer()
{
    if (m_state != 7)
        return m_state < 7;
    // A stop the user asked for ends a feeder's run as well.
    m_pendingTransfers.Count = m_sourceIsFeeder && !m_stoppedByUser ? 0xFFFF : 0;
    // The device is cancelled only when nothing follows; a feeder's run stays open so that the
    // next start takes the next sheet.
    if (m_pendingTransfers.Count == 0)
        m_device->Cancel();
    m_returnCode = TWRC_SUCCESS;
    SetState(m_pendingTransfers.Count != 0 ? 6 : 5);
    return m_state < 7;
}

bool CTwain::ResetPendingTransfers()
{
    if (m_state == 7)
        EndTransfer();
    if (m_state != 6)
        return false;
    // Ends the device's run even though sheets may still lie in the feeder.
    m_device->Cancel();
    m_pendingTransfers.Count = 0;
    m_returnCode = TWRC_SUCCESS;
    SetState(5);
    return true;
}

bool CTwain::DisableSource()
{
    if (m_state != 5)
        return false;
    m_returnCode = TWRC_SUCCESS;
    SetState(4);
    return true;
}

// Works from 5 or 4; at 6 or 7 it does nothing and answers false, so transfers must be ended
// first.
bool CTwain::CloseSource()
{
    if (m_state == 5)
        DisableSource();
    if (m_state != 4)
        return false;
    // The device goes before the state changes, so OnStateChanged(3) is called with no device
    // open.
    m_device.reset();
    m_returnCode = TWRC_SUCCESS;
    SetState(3);
    return true;
}

bool CTwain::CloseSourceManager(wxWindow* /*parent*/)
{
    if (m_state >= 4)
        CloseSource();
    if (m_state != 3)
        return false;
    m_returnCode = TWRC_SUCCESS;
    SetState(2);
    return true;
}

// At 1 the work is already done and it answers true; above 2 the session is still in use and it
// answers false.
bool CTwain::UnloadSourceManager()
{
    if (m_state != 2)
        return m_state < 2;
    m_session.reset();
    SetState(1);
    return true;
}

// Climbs from the current state to 5. True means that the source is enabled, not that an image has
// arrived: the scan follows in the posted event. At 5 or above it does nothing and answers true.
bool CTwain::Acquire(wxWindow* parent)
{
    if (parent == nullptr)
        parent = m_defaultParent;
    const int remembered = m_state;
    int failure = -1;
    // Each branch is tried only if the one before did not fail, and sees the state that one
    // reached: from 1 the opening gives 3, OpenSource 4, EnableSource 5. A device that was open
    // already does not go through OnSourceOpened again.
    if (m_state < 3 && !OpenSourceManager(parent))
        failure = 0;
    else if (m_state < 4 && (!OpenSource() || !OnSourceOpened()))
        failure = 1;
    else if (m_state < 5 && !EnableSource(parent))
        failure = 2;
    if (failure < 0)
        return true;
    // Told before the steps are undone, so OnError still sees the state that was reached.
    OnError(failure);
    DropToState(m_defaultParent, remembered);
    return false;
}

// Goes down only; a target at or above the present state is a success at once. With a feeder, 7 to
// 5 takes EndTransfer and then ResetPendingTransfers; with a single image the first step already
// lands on 5.
bool CTwain::DropToState(wxWindow* parent, int target)
{
    while (m_state > target) {
        bool stepped = false;
        switch (m_state) {
        case 7:
            stepped = EndTransfer();
            break;
        case 6:
            stepped = ResetPendingTransfers();
            break;
        case 5:
            stepped = DisableSource();
            break;
        case 4:
            stepped = CloseSource();
            break;
        case 3:
            stepped = CloseSourceManager(parent);
            break;
        case 2:
            stepped = UnloadSourceManager();
            break;
        default:
            break;
        }
        // A step that refuses leaves the state unchanged, and trying it again would loop for ever.
        if (!stepped)
            return false;
    }
    return true;
}

bool CTwain::SourceIsFeeder() const
{
    if (!m_device)
        return false;
    // SANE names the feeder among a device's sources, "ADF" or "Automatic
    // Document Feeder" with variants (front, duplex).
    const std::optional<std::string> source = m_device->GetText("source");
    if (!source)
        return false;
    std::string lower = *source;
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes of UTF-8 text can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("adf") != std::string::npos || lower.find("feeder") != std::string::npos;
}

// Each axis prefers its own option and falls back on the common one; a missing y takes x. With
// x-resolution 600 and resolution 300 the result is 600 by 300; with x-resolution 600 alone it is
// 600 by 600; with none it is 0.
std::pair<TW_FIX32, TW_FIX32> CTwain::SourceResolution() const
{
    std::optional<double> x = m_device->GetNumber("x-resolution");
    std::optional<double> y = m_device->GetNumber("y-resolution");
    const std::optional<double> both = m_device->GetNumber("resolution");
    x = x ? x : both;
    y = y ? y : both;
    return {FloatToFix32(x.value_or(0)), FloatToFix32(y.value_or(x.value_or(0)))};
}

TW_IMAGEINFO CTwain::ImageInfoOf(const QV::Platform::SaneLayout& layout, const std::pair<TW_FIX32, TW_FIX32>& resolution)
{
    TW_IMAGEINFO info;
    info.XResolution = resolution.first;
    info.YResolution = resolution.second;
    info.ImageWidth = layout.width;
    info.ImageLength = layout.height;
    info.SamplesPerPixel = layout.colour ? 3 : 1;
    for (int i = 0; i < info.SamplesPerPixel; ++i)
        info.BitsPerSample[i] = static_cast<int16_t>(layout.depth);
    // Colour at 8 bits a sample gives 24, gray at 16 bits gives 16.
    info.BitsPerPixel = static_cast<int16_t>(layout.depth * info.SamplesPerPixel);
    info.Planar = false;
    info.PixelType = layout.colour ? TWPT_RGB : layout.depth == 1 ? TWPT_BW : TWPT_GRAY;
    info.Compression = TWCP_NONE;
    return info;
}

void CTwain::RunScan(const ScanThread::Work& work)
{
    // The worker keeps a reference to the device, so m_device must not be reset until the wait is
    // over.
    const QV::RefPtr<ScanThread> scan(new QV::RefObj<ScanThread>(*m_device, work));
    m_scanWaiter(*scan, m_userInterface.hParent);
    // Recorded before a failure is thrown again, and kept once set, so that EndTransfer sees the
    // stop and does not go on to the next sheet.
    m_stoppedByUser = m_stoppedByUser || scan->IsStopRequested();
    scan->RethrowFailure();
}

bool CTwain::TransferMemory()
{
    if (!m_device)
        return false;
    // A device answers no option while it scans.
    const std::pair<TW_FIX32, TW_FIX32> resolution = SourceResolution();
    m_sourceIsFeeder = SourceIsFeeder();
    // The device's part runs on the worker, the image's information and its
    // strips reaching the callbacks there; the states change here afterwards.
    SaneStatus started = SaneStatus::Good;
    bool accepted = false;
    bool allocated = false;
    bool transferring = false;
    TW_IMAGEINFO info;
    int received = 0;
    // The closure writes the locals above by reference; they are read only after RunScan has
    // waited for the worker.
    RunScan([&](ScanThread& scan) {
        started = scan.StartScan();
        if (started != SaneStatus::Good)
            return;
        const QV::Platform::SaneLayout layout = m_device->Layout();
        info = ImageInfoOf(layout, resolution);
        TW_SETUPMEMXFER setup;
        setup.MinBufSize = static_cast<uint32_t>(layout.bytesPerLine);
        setup.MaxBufSize = std::max(kPreferredBuffer, setup.MinBufSize);
        // A whole number of rows: lines of 2550 bytes give 25 rows, 63750 bytes. A line of 100000
        // bytes divides to 0 and is raised to one row.
        setup.Preferred = std::max<uint32_t>(1, kPreferredBuffer / setup.MinBufSize) * setup.MinBufSize;
        accepted = OnImageInfo(info);
        if (!accepted)
            return;
        TW_IMAGEMEMXFER transfer;
        allocated = AllocateTransferBuffer(setup.Preferred, transfer.Memory);
        if (!allocated)
            return;
        // Counted from the length the allocation reports, as a replaced AllocateTransferBuffer may
        // set another size.
        const int maxRows = static_cast<int>(transfer.Memory.Length / setup.MinBufSize);
        for (;;) {
            int rows = 0;
            const SaneStatus status = scan.ReadRows(transfer.Memory.TheMem, maxRows, rows);
            m_returnCode = ReturnCodeOf(status);
            // If the first read fails, this stays false and the state remains 6, so TransferImages
            // resets instead of trying another image.
            if (m_returnCode == TWRC_SUCCESS || m_returnCode == TWRC_CANCEL || m_returnCode == TWRC_XFERDONE)
                transferring = true;
            if (m_returnCode != TWRC_SUCCESS)
                break;
            transfer.Compression = TWCP_NONE;
            transfer.BytesPerRow = setup.MinBufSize;
            transfer.Columns = static_cast<uint32_t>(info.ImageWidth);
            // Rows beyond the announced height are cut off: with 90 of 100 received and 16 read,
            // 10 are passed on. As received never exceeds the height, the upper bound is never
            // below 0.
            transfer.Rows = static_cast<uint32_t>(std::clamp(rows, 0, info.ImageLength - received));
            transfer.XOffset = 0;
            transfer.YOffset = static_cast<uint32_t>(received);
            transfer.BytesWritten = transfer.Rows * transfer.BytesPerRow;
            // Nothing to hand over, but the reading goes on until the device reports its end.
            if (transfer.Rows == 0)
                continue;
            // SANE's line art has 1 for black; the standard's black and white has 0.
            if (info.PixelType == TWPT_BW)
                for (uint32_t i = 0; i < transfer.BytesWritten; ++i)
                    transfer.Memory.TheMem[i] = static_cast<uint8_t>(~transfer.Memory.TheMem[i]);
            // A refused strip is not added to received, so the transfer is reported as incomplete.
            if (!OnMemoryStrip(received, transfer))
                break;
            received += static_cast<int>(transfer.Rows);
        }
        // The loop is left by break alone, so each of its ends comes to this release.
        FreeTransferBuffer(transfer.Memory);
    });
    if (started != SaneStatus::Good) {
        m_returnCode = ReturnCodeOf(started);
        return false;
    }
    // The state is still 6 with the scan started; TransferImages then cancels the device through
    // ResetPendingTransfers.
    if (!accepted)
        return false;
    if (!allocated) {
        OnTransferDone(false);
        return false;
    }
    if (transferring && m_state == 6)
        SetState(7);
    EndTransfer();
    // Complete only if every announced row was passed on. The transfer has been ended by now, so
    // the callback finds the state at 5 or 6, not 7.
    OnTransferDone(received == info.ImageLength);
    return true;
}

bool CTwain::TransferFile()
{
    if (!m_device)
        return false;
    // The source's file: a new one in the temporary folder.
    std::string pattern = QV::Platform::WideToFileName(QV::Platform::GetTempPath()) + "scanXXXXXX.pnm";
    // The 4 is the length of ".pnm", which mkstemps keeps while it replaces the X characters. Only
    // the created name is needed; the file is opened again for writing later.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        return false;
    ::close(fd);
    TW_SETUPFILEXFER setup;
    setup.FileName = QV::Platform::FileNameToWide(pattern);
    setup.Format = kFormatPnm;
    const std::wstring offered = setup.FileName;
    // The callback may choose another file name but not another format. A plain refusal ends
    // quietly, while a changed format or a name that is too long is also told to OnFileImage.
    if (!OnSetupFile(setup.Format, setup) || setup.Format != kFormatPnm || setup.FileName.size() > 255) {
        QV::Platform::DeleteFile(offered);
        if (setup.Format != kFormatPnm || setup.FileName.size() > 255)
            OnFileImage(std::nullopt, 0);
        return false;
    }
    // The callback chose its own file, so the empty temporary one is removed.
    if (setup.FileName != offered)
        QV::Platform::DeleteFile(offered);
    m_sourceIsFeeder = SourceIsFeeder();
    SaneStatus started = SaneStatus::Good;
    bool written = false;
    RunScan([&](ScanThread& scan) {
        started = scan.StartScan();
        if (started == SaneStatus::Good)
            written = WriteFileImage(scan, setup.FileName);
    });
    if (started != SaneStatus::Good) {
        m_returnCode = ReturnCodeOf(started);
        QV::Platform::DeleteFile(setup.FileName);
        // An empty feeder ends the pending transfers; anything else failed.
        if (started != SaneStatus::NoDocuments)
            OnFileImage(std::nullopt, 0);
        return false;
    }
    // Set only after the worker has ended. On a failed write the state is left at 7 for
    // TransferImages to wind down.
    SetState(7);
    if (!written) {
        QV::Platform::DeleteFile(setup.FileName);
        OnFileImage(std::nullopt, 0);
        return false;
    }
    m_returnCode = TWRC_XFERDONE;
    EndTransfer();
    OnFileImage(setup.FileName, 255);
    return true;
}

// Reads blocks of rows, converts each row to the file's form and writes it. It answers false on a
// stop, a device failure, a failed write or an image without rows; the caller then deletes the
// file.
bool CTwain::WriteFileImage(ScanThread& scan, const std::wstring& path)
{
    const QV::Platform::SaneLayout layout = m_device->Layout();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(QV::Platform::WideToFileName(path).c_str(), "wb"));
    if (!file)
        return false;
    // PNM has no colour of 1 bit a sample: each such sample is written as a
    // byte, 0 or 255. SANE leaves the meaning of those bits open; 1 is taken
    // as full intensity, as its test device sends them.
    const bool sampleBytes = layout.colour && layout.depth == 1;
    // The height is written again at the end, in the same room, should the
    // device end early.
    const char kind = layout.colour ? '6' : layout.depth == 1 ? '4' : '5';
    const int maxValue = layout.depth == 16 ? 65535 : 255;
    const auto header = [&](int height) {
        // The height is padded to ten places, so 3300 and 987 take the same number of bytes and a
        // rewritten header does not run into the pixels.
        std::fprintf(file.get(), "P%c\n%d %10d\n", kind, layout.width, height);
        if (kind != '4')
            std::fprintf(file.get(), "%d\n", maxValue);
    };
    header(layout.height);
    // A row in the file holds its samples alone, without the padding a
    // device may add to its rows.
    const std::size_t samples = static_cast<std::size_t>(layout.width) * (layout.colour ? 3 : 1);
    // Rounded up to whole bytes: 2550 samples of 1 bit take 319 bytes, of 16 bits 5100.
    const std::size_t rowBytes = sampleBytes ? samples : (samples * static_cast<std::size_t>(layout.depth) + 7) / 8;
    const std::size_t line = static_cast<std::size_t>(layout.bytesPerLine);
    // At least one row, for lines longer than the preferred buffer.
    const int rowsPerRead = std::max(1, static_cast<int>(kPreferredBuffer) / layout.bytesPerLine);
    std::vector<uint8_t> buffer(static_cast<std::size_t>(rowsPerRead) * line);
    std::vector<uint8_t> spread(sampleBytes ? samples : 0);
    int written = 0;
    for (;;) {
        int rows = 0;
        const SaneStatus status = scan.ReadRows(buffer.data(), rowsPerRead, rows);
        m_returnCode = ReturnCodeOf(status);
        if (status == SaneStatus::EndOfFile)
            break;
        // A cancelled scan ends here too: a partly read picture is kept only when the device
        // itself reports the end.
        if (status != SaneStatus::Good)
            return false;
        for (int r = 0; r < rows; ++r) {
            uint8_t* row = buffer.data() + static_cast<std::size_t>(r) * line;
            // PNM keeps 16-bit samples big-endian; SANE gives them in the machine's order.
            if (layout.depth == 16)
                for (std::size_t i = 0; i + 1 < rowBytes; i += 2)
                    std::swap(row[i], row[i + 1]);
            if (sampleBytes) {
                // The first sample is in the highest bit: sample 10 is in byte 1, shifted right by
                // 5.
                for (std::size_t i = 0; i < samples; ++i)
                    spread[i] = (row[i / 8] >> (7 - i % 8) & 1) != 0 ? 255 : 0;
                row = spread.data();
            }
            if (std::fwrite(row, 1, rowBytes, file.get()) != rowBytes)
                return false;
        }
        written += rows;
    }
    if (written == 0)
        return false;
    // If 3300 rows were announced and 3200 came, the header is written again with 3200.
    if (written != layout.height) {
        std::rewind(file.get());
        header(written);
    }
    // The flush and the close are checked because buffered data may fail to reach the disk only
    // then. release keeps the deleter from closing the stream a second time.
    return std::fflush(file.get()) == 0 && std::fclose(file.release()) == 0;
}

bool CTwain::OnImageInfo(const TW_IMAGEINFO& /*info*/) { return true; }

// Hands the strip on row by row, stepping by the full line including any padding. The first
// refused row refuses the strip, which ends the transfer.
bool CTwain::OnMemoryStrip(int firstRow, const TW_IMAGEMEMXFER& transfer)
{
    const uint8_t* row = transfer.Memory.TheMem;
    for (uint32_t i = 0; i < transfer.Rows; ++i, row += transfer.BytesPerRow)
        if (!OnImageRow(firstRow + static_cast<int>(i), row, transfer))
            return false;
    return true;
}

bool CTwain::OnImageRow(int /*row*/, const uint8_t* /*bytes*/, const TW_IMAGEMEMXFER& /*transfer*/) { return true; }

void CTwain::OnTransferDone(bool /*complete*/) {}

// A failed allocation comes back as false instead of an exception, and TransferMemory reports it
// through OnTransferDone.
bool CTwain::AllocateTransferBuffer(uint32_t size, TW_MEMORY& memory)
{
    memory.TheMem = new (std::nothrow) uint8_t[size];
    if (memory.TheMem == nullptr)
        return false;
    memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    memory.Length = size;
    return true;
}

// Pairs with the array new above; a class that replaces one of the two must replace the other.
void CTwain::FreeTransferBuffer(TW_MEMORY& memory)
{
    delete[] memory.TheMem;
    memory.TheMem = nullptr;
}

bool CTwain::OnSetupFile(uint16_t /*format*/, TW_SETUPFILEXFER& /*setup*/) { return true; }

void CTwain::OnFileImage(const std::optional<std::wstring>& /*fileName*/, int /*nameLength*/) {}

void CTwain::OnStateChanged(int /*state*/) {}

// The kinds passed here are 0 for the manager, 1 for opening the source, 2 for enabling it and 3
// for a mechanism set outside state 4.
void CTwain::OnError(int /*kind*/) {}
