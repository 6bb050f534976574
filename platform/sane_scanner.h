// Scanners and cameras through SANE: the library's start and end, the devices
// its backends find, one open device with its options by their well-known
// names, and a scan read row by row. SANE itself runs in the scanner helper
// process (platform/sane_link.h); every call here is a request to it. A
// colour scan that comes in three passes (one frame per colour, each no
// longer than its parameters declared) or from a device that does not know its
// height beforehand (a hand scanner) is read whole first and joined, so that
// a reader always gets interleaved rows of a known count. A device is used by
// one thread at a time: a scan may run on a worker while the thread that
// opened the device waits for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QV::Platform {

class SaneLink;
class SaneMessageReader;
class SaneMessageWriter;
struct SaneRemoteOption;

// The library's status codes, by their numbers.
enum class SaneStatus : int {
    Good = 0,
    Unsupported = 1,
    Cancelled = 2,
    DeviceBusy = 3,
    Invalid = 4,
    EndOfFile = 5,
    Jammed = 6,
    NoDocuments = 7,
    CoverOpen = 8,
    IoError = 9,
    NoMemory = 10,
    AccessDenied = 11,
};

// The library started for as long as one session lives: the first starts it
// in a new helper (the backends read their configuration then:
// $SANE_CONFIG_DIR, else /etc/sane.d), the last ends it. A helper that was
// killed or ended meanwhile is replaced by the next search or open. Sessions
// may start and end on any thread.
class SaneSession {
public:
    SaneSession();
    ~SaneSession();
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;

    // False when the library would not start; nothing else then works.
    bool IsStarted() const { return m_started; }

private:
    bool m_started = false;
};

struct SaneDeviceInfo {
    std::string name;  // what opens it, "test:0"
    std::string vendor;
    std::string model;
    std::string type;  // "flatbed scanner", "virtual device"
};

// The devices the backends find now, local and on the network; empty
// without a started session. Takes seconds where a backend probes a bus or
// the network: call it off the user-interface thread.
std::vector<SaneDeviceInfo> ListSaneDevices();

// An option of a device as a front end shows it.
struct SaneOption {
    enum class Type { Bool, Int, Fixed, String, Other };
    std::string name;
    std::string title;
    Type type = Type::Other;
    bool active = false;
    bool settable = false;
    // The choices of a list; a range gives its ends in `minimum` and `maximum`.
    std::vector<std::string> textChoices;
    std::vector<double> numberChoices;
    std::optional<double> minimum;
    std::optional<double> maximum;
};

// One frame's parameters as the device gives them at a scan's start.
struct SaneFrameParameters {
    enum Format { Gray = 0, Rgb = 1, Red = 2, Green = 3, Blue = 4 };
    int format = Gray;
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    int lines = 0;  // -1 when the device does not know it
    int depth = 0;
};

// Whether a frame's parameters add up: a format and depth this reader knows,
// at least one pixel a row, a row's bytes enough for its pixels' samples
// (reading a shorter row would go past its end), and a row's bits within an
// int, so that no count of a row's samples or bits overflows (the three
// planes of a three-pass scan counted as the one row they are joined into).
// A device that says otherwise is refused before any row is read.
bool SaneParametersAddUp(const SaneFrameParameters& parameters);

// How the rows of a scan are laid out, frames joined.
struct SaneLayout {
    bool colour = false;  // red, green, blue samples in each pixel; else one grey sample
    int depth = 8;        // bits per sample: 1 (1 is black), 8 or 16 (in the machine's byte order)
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
};

class SaneDevice {
public:
    // Nothing when the device does not open (a session must be started).
    static std::unique_ptr<SaneDevice> Open(const std::string& name);
    ~SaneDevice();
    SaneDevice(const SaneDevice&) = delete;
    SaneDevice& operator=(const SaneDevice&) = delete;

    const std::string& GetName() const { return m_name; }

    // The option of that name, nothing when the device has none.
    std::optional<SaneOption> FindOption(const std::string& name) const;
    // The option's value; nothing when it is missing, inactive or of another kind.
    std::optional<std::string> GetText(const std::string& name) const;
    // An Int or Fixed option's value.
    std::optional<double> GetNumber(const std::string& name) const;
    // False when the device refuses the value or has no such active option.
    bool SetText(const std::string& name, const std::string& value);
    bool SetNumber(const std::string& name, double value);
    bool SetBool(const std::string& name, bool value);

    // Told after each read that brought bytes of a scan that Start reads
    // whole, with the bytes read so far and those expected (0 when the height
    // is unknown); false ends the scan there (it is cancelled between two
    // reads, and Start answers Cancelled).
    using ReadMonitor = std::function<bool(std::size_t read, std::size_t expected)>;

    // Starts a scan (the next sheet of a feeder); `NoDocuments` when the
    // feeder is empty, `Invalid` when the device's parameters do not add up.
    // A scan in three passes or of unknown height is read whole here. Then
    // Layout tells the rows.
    SaneStatus Start(const ReadMonitor& monitor = {});
    const SaneLayout& Layout() const { return m_layout; }
    // Up to `maxRows` whole rows into `buffer` (`maxRows` × bytesPerLine
    // bytes); `rows` counts them. `EndOfFile` with no rows when the scan is
    // complete; any other failure ends it. Once the stop probe answers true
    // no further read is made: the call returns the whole rows it has read,
    // or, with none, cancels the scan and answers Cancelled.
    SaneStatus ReadRows(uint8_t* buffer, int maxRows, int& rows);
    // Ends the scan in progress, or the feeder's run after its last sheet.
    void Cancel();

    // Asked while Start and ReadRows wait for the device, and between their
    // reads: once it answers true, the device has a moment from then to
    // answer, one moment for all the calls that follow, after which it is
    // given up (its helper killed) and the call answers Cancelled. A device
    // that answers its reads without bytes is waited for between them, and
    // its scan cancelled once the probe answers true. For the thread that
    // scans; empty for none.
    void SetStopProbe(std::function<bool()> stop)
    {
        m_stop = std::move(stop);
        m_stoppedAt.reset();
    }
    // The device was given up, or its helper ended: every call fails from
    // now on, and only a new Open reaches the device again.
    bool IsLost() const { return m_lost; }

private:
    SaneDevice(std::shared_ptr<SaneLink> link, uint32_t id, std::string name);
    int FindOptionIndex(const std::string& name) const;
    std::optional<SaneRemoteOption> Descriptor(int index) const;
    // Sends the request; with `more`, its answer's status, the rest of the
    // answer left in `more`; without, Good once answered. A helper that is
    // lost answers IoError, a stop that was not answered in time Cancelled;
    // `stoppable` calls look at the stop probe while they wait.
    SaneStatus Request(const SaneMessageWriter& request, std::optional<SaneMessageReader>* more = nullptr,
                       bool stoppable = false) const;
    // Asks the stop probe; once it has answered true, when it first did.
    std::optional<std::chrono::steady_clock::time_point> StopSeen() const;
    SaneStatus GetParameters(SaneFrameParameters& frame, bool& lastFrame);
    // A read that brings at least one byte, or fails; Cancelled once a stop
    // came while the device had no bytes yet (the scan is cancelled then).
    SaneStatus Read(uint8_t* buffer, std::size_t most, std::size_t& length);
    // One read request; Good may come with no bytes.
    SaneStatus ReadOnce(uint8_t* buffer, std::size_t most, std::size_t& length);
    SaneStatus ReadFrame(std::vector<uint8_t>& data, std::size_t before, std::size_t expected,
                         std::optional<std::size_t> limit, const ReadMonitor& monitor);
    void CancelDevice();
    SaneStatus ReadWhole(const SaneFrameParameters& first, const ReadMonitor& monitor);

    std::shared_ptr<SaneLink> m_link;
    uint32_t m_id = 0;
    mutable bool m_lost = false;
    std::function<bool()> m_stop;
    mutable std::optional<std::chrono::steady_clock::time_point> m_stoppedAt;
    std::string m_name;
    SaneLayout m_layout;
    // A scan read whole: its rows, and how far the reader has come.
    std::vector<uint8_t> m_whole;
    bool m_readWhole = false;
    std::size_t m_wholeAt = 0;
    // Bytes of a row begun by the last read of a streamed scan.
    std::vector<uint8_t> m_partial;
    int m_rowsRead = 0;
};

} // namespace QV::Platform
