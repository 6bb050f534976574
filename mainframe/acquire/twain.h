// One connection to a scanner or camera, walked through the states of the
// TWAIN standard (1 before a connection, 2 manager loaded, 3 manager open,
// 4 source open, 5 source enabled, 6 transfer ready, 7 transferring) over
// SANE: loading the manager starts SANE (it counts as available when a
// backend finds a device), the source is the device chosen as default (the
// first one found until the user picks one), its window is the program's
// small scan dialog, and its transfers read the device's rows (memory) or
// store them as a PNM file (file), as SANE's own front ends do. What happens
// to the received images is left to the callbacks. UI thread only, but for
// each transfer's work with the device, which runs on a worker while this
// thread waits under the scan's progress (ScanThread): OnImageInfo,
// OnMemoryStrip, OnImageRow and the transfer buffer's calls are made there;
// and for SANE's start and the search for devices, which run on a worker
// while this thread keeps its windows answering (DeviceSearch).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mainframe/acquire/scan_thread.h"
#include "platform/sane_scanner.h"

class wxWindow;

// The TWAIN records the connection hands to its callbacks, with the
// standard's names; only what a SANE device can fill is kept.
using TW_UINT16 = uint16_t;

struct TW_FIX32 {
    int16_t Whole = 0;
    uint16_t Frac = 0;
};

struct TW_IMAGEINFO {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    int32_t ImageWidth = 0;
    int32_t ImageLength = 0;  // -1 when the source does not know it
    int16_t SamplesPerPixel = 0;
    int16_t BitsPerSample[8] = {};
    int16_t BitsPerPixel = 0;
    bool Planar = false;
    int16_t PixelType = 0;
    uint16_t Compression = 0;
};

struct TW_MEMORY {
    uint32_t Flags = 0;
    uint32_t Length = 0;
    uint8_t* TheMem = nullptr;
};

struct TW_IMAGEMEMXFER {
    uint16_t Compression = 0;
    uint32_t BytesPerRow = 0;
    uint32_t Columns = 0;
    uint32_t Rows = 0;
    uint32_t XOffset = 0;
    uint32_t YOffset = 0;
    uint32_t BytesWritten = 0;
    TW_MEMORY Memory;
};

struct TW_SETUPMEMXFER {
    uint32_t MinBufSize = 0;
    uint32_t MaxBufSize = 0;
    uint32_t Preferred = 0;
};

struct TW_SETUPFILEXFER {
    std::wstring FileName;  // at most 255 characters
    uint16_t Format = 0;
};

struct TW_PENDINGXFERS {
    uint16_t Count = 0;  // 0xFFFF: more, how many unknown (a document feeder)
};

struct TW_USERINTERFACE {
    bool ShowUI = false;
    bool ModalUI = false;
    wxWindow* hParent = nullptr;
};

constexpr TW_UINT16 TWRC_SUCCESS = 0;
constexpr TW_UINT16 TWRC_FAILURE = 1;
constexpr TW_UINT16 TWRC_CANCEL = 3;
constexpr TW_UINT16 TWRC_DSEVENT = 4;
constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
constexpr TW_UINT16 TWRC_XFERDONE = 6;

constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;

constexpr TW_UINT16 TWSX_NATIVE = 0;
constexpr TW_UINT16 TWSX_FILE = 1;
constexpr TW_UINT16 TWSX_MEMORY = 2;

constexpr int16_t TWPT_BW = 0;
constexpr int16_t TWPT_GRAY = 1;
constexpr int16_t TWPT_RGB = 2;

constexpr uint16_t TWCP_NONE = 0;

constexpr uint32_t TWMF_APPOWNS = 0x1;
constexpr uint32_t TWMF_POINTER = 0x8;

class CTwain {
public:
    // What the source's file transfer writes: PNM (a format the standard has
    // no code for; SANE's front ends store scans so).
    static constexpr uint16_t kFormatPnm = 0x100;

    // The source's window: shown over the parent with the open device, whose
    // options it may set; answers MSG_XFERREADY (scan) or MSG_CLOSEDSREQ (close).
    using SourceWindow = std::function<TW_UINT16(QV::Platform::SaneDevice& device, wxWindow* parent)>;
    // The manager's source selection: the device chosen among those found
    // (the current default marked), nothing for Cancel.
    using SourceChooser = std::function<std::optional<std::string>(
        const std::vector<QV::Platform::SaneDeviceInfo>& devices, const std::string& current, wxWindow* parent)>;
    // How the source's events reach the connection: later, from the toolkit's queue.
    using EventPoster = std::function<void(std::function<void()>)>;
    // How a transfer waits for its work with the device: starts the worker
    // and returns once it has ended; the program's shows the scan's progress
    // over the parent, whose Cancel asks the worker to stop.
    using ScanWaiter = std::function<void(ScanThread& scan, wxWindow* parent)>;
    // How the manager looks for devices (SANE's start and its search take
    // seconds where a backend probes a bus or the network): runs the search
    // off the calling thread and returns once it has ended; the program's
    // waits under the wait cursor with its windows answering.
    using DeviceSearch = std::function<void(const std::function<void()>& search)>;

    CTwain();
    virtual ~CTwain();
    CTwain(const CTwain&) = delete;
    CTwain& operator=(const CTwain&) = delete;

    // For the whole process: 0 not tested yet, 1 found, -1 not found (SANE
    // would not start). A start that found no device leaves it untested, so
    // that a device plugged in later is found.
    static int GetAvailability();
    // The source that opens: the one last chosen, else the first found.
    static std::string GetDefaultSource();
    static void SetDefaultSource(const std::string& name);

    int GetState() const { return m_state; }
    // The manager is loaded by this connection.
    bool IsManagerLoaded() const { return m_session != nullptr; }
    TW_UINT16 GetReturnCode() const { return m_returnCode; }

    void SetShowUI(bool show) { m_showUI = show; }
    bool GetShowUI() const { return m_showUI; }
    void SetDefaultParent(wxWindow* parent) { m_defaultParent = parent; }
    wxWindow* GetDefaultParent() const { return m_defaultParent; }
    // The mechanism the next enabling asks for: TWSX_FILE or TWSX_MEMORY.
    void SetTransferMechanismValue(TW_UINT16 mechanism) { m_mechanism = mechanism; }
    TW_UINT16 GetTransferMechanismValue() const { return m_mechanism; }

    // The windows and the queue; tests give their own.
    void SetSourceWindow(SourceWindow window) { m_sourceWindow = std::move(window); }
    void SetSourceChooser(SourceChooser chooser) { m_sourceChooser = std::move(chooser); }
    void SetEventPoster(EventPoster poster) { m_post = std::move(poster); }
    void SetScanWaiter(ScanWaiter waiter) { m_scanWaiter = std::move(waiter); }
    void SetDeviceSearch(DeviceSearch search) { m_deviceSearch = std::move(search); }

    bool LoadSourceManager();
    bool OpenSourceManager(wxWindow* parent);
    bool SelectSource();
    bool OpenSource();
    bool SetTransferMechanism(TW_UINT16 mechanism);
    bool EnableSource(wxWindow* parent);
    // A source event: true when it was one (TWRC_DSEVENT).
    bool ProcessMessage(TW_UINT16 message);
    bool EndTransfer();
    bool ResetPendingTransfers();
    bool DisableSource();
    bool CloseSourceManager(wxWindow* parent);
    bool UnloadSourceManager();
    // Opens what is not open yet up to an enabled source; a failure is
    // reported through OnError and walks back to where it started.
    bool Acquire(wxWindow* parent = nullptr);
    bool DropToState(wxWindow* parent, int target);

    static float Fix32ToFloat(const TW_FIX32& value) { return value.Whole + value.Frac / 65536.0f; }
    static TW_FIX32 FloatToFix32(double value);

protected:
    virtual bool OnSourceOpened() { return true; }
    virtual void TransferImages();
    virtual bool TransferFile();
    virtual bool TransferMemory();
    virtual bool CloseSource();
    virtual bool OnImageInfo(const TW_IMAGEINFO& info);
    virtual bool OnMemoryStrip(int firstRow, const TW_IMAGEMEMXFER& transfer);
    virtual bool OnImageRow(int row, const uint8_t* bytes, const TW_IMAGEMEMXFER& transfer);
    virtual void OnTransferDone(bool complete);
    virtual bool AllocateTransferBuffer(uint32_t size, TW_MEMORY& memory);
    virtual void FreeTransferBuffer(TW_MEMORY& memory);
    virtual bool OnSetupFile(uint16_t format, TW_SETUPFILEXFER& setup);
    // The received file's path and 255, or nothing and 0 when the transfer failed.
    virtual void OnFileImage(const std::optional<std::wstring>& fileName, int nameLength);
    virtual void OnStateChanged(int state);
    // 0 manager not opened, 1 source not opened, 2 source not enabled, 3
    // capability set outside state 4.
    virtual void OnError(int kind);

    QV::Platform::SaneDevice* GetDevice() const { return m_device.get(); }
    // The user stopped a transfer of the present acquisition (its progress's
    // Cancel): what it left unfinished is no failure to report.
    bool IsStoppedByUser() const { return m_stoppedByUser; }

private:
    void SetState(int state);
    // The devices the backends find now, through the device search.
    std::vector<QV::Platform::SaneDeviceInfo> FindDevices();
    // The source shows its window (or, without one, scans at once) after the
    // caller's turn, as a source posts its events.
    void PostSourceEvent();
    // The source's resolution in dots per inch, across and down.
    std::pair<TW_FIX32, TW_FIX32> SourceResolution() const;
    static TW_IMAGEINFO ImageInfoOf(const QV::Platform::SaneLayout& layout,
                                    const std::pair<TW_FIX32, TW_FIX32>& resolution);
    // A feeder has further sheets until it says it is empty.
    bool SourceIsFeeder() const;
    // Runs a transfer's work with the device on a worker and waits for it.
    void RunScan(const ScanThread::Work& work);
    // On the worker: the scan's rows into a PNM file.
    bool WriteFileImage(ScanThread& scan, const std::wstring& path);

    int m_state = 1;
    TW_UINT16 m_returnCode = TWRC_SUCCESS;
    TW_USERINTERFACE m_userInterface;
    bool m_showUI = true;
    TW_PENDINGXFERS m_pendingTransfers;
    wxWindow* m_defaultParent = nullptr;
    TW_UINT16 m_mechanism = TWSX_NATIVE;
    // Whether the transfer under way reached state 7.
    bool m_transferStarted = false;
    // Whether the source scans from a feeder, asked before each transfer.
    bool m_sourceIsFeeder = false;
    // Whether the user stopped a transfer since the source's last go-ahead.
    bool m_stoppedByUser = false;

    std::unique_ptr<QV::Platform::SaneSession> m_session;
    std::unique_ptr<QV::Platform::SaneDevice> m_device;
    SourceWindow m_sourceWindow;
    SourceChooser m_sourceChooser;
    EventPoster m_post;
    ScanWaiter m_scanWaiter;
    DeviceSearch m_deviceSearch;
    // Posted events find the connection gone when it was destroyed meanwhile.
    std::shared_ptr<CTwain*> m_alive;
};
