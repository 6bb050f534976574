// A SANE backend for tests ("qvfault", built as libsane-qvfault.so.1, which
// SANE's dll backend finds through LD_LIBRARY_PATH) whose devices fail as real
// ones can:
// - "qvfault:stall" starts a grey scan and then stalls in sane_read until the
//   scan is cancelled (or, should nothing ever cancel it, for a minute);
// - "qvfault:empty" starts a grey scan whose every sane_read answers at once,
//   good and without a byte, until the scan is cancelled (or, should nothing
//   ever cancel it, for a minute: then it fails);
// - "qvfault:overflow" scans in three passes, each declaring one row of
//   1 KiB, and sends 64 MiB in each;
// - "qvfault:trickle" starts a grey scan of 1024 rows of 16 bytes, row y
//   filled with the byte y % 251, and hands them out one a read, 20 ms
//   apart, as a slow scanner does; it holds back the last until the scan is
//   cancelled (or, should nothing ever cancel it, for a minute), so that a
//   stop always comes before the page is whole;
// - "qvfault:trickle-hand" does the same as a hand scanner, its height
//   unknown, and hands out rows until the scan is cancelled (or for a
//   minute: then it fails).
// With QV_SANE_FAULT_STALLED set to a path, a read that stalls or answers
// without bytes, or that hands out a trickling scan's first row, makes that
// file first, so that a test knows the reads are under way. With
// QV_SANE_FAULT_GATE set to a path, the search for devices waits until
// that file exists (at most a minute) and then finds none, as a search that
// waits on a slow bus does.
#include <fcntl.h>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr auto kLongestWait = std::chrono::minutes(1);
constexpr SANE_Int kOverflowLine = 1024;
constexpr std::size_t kOverflowFrame = std::size_t{64} << 20;
constexpr SANE_Int kFaultLine = 16;
constexpr SANE_Int kFaultLines = 16;
constexpr SANE_Int kTrickleLines = 1024;
constexpr auto kTricklePause = std::chrono::milliseconds(20);

const SANE_Device kStallDevice = {"stall", "Quorvandale", "Stalling scanner", "flatbed scanner"};
const SANE_Device kOverflowDevice = {"overflow", "Quorvandale", "Overflowing scanner", "flatbed scanner"};
const SANE_Device kEmptyDevice = {"empty", "Quorvandale", "Scanner with nothing to send", "flatbed scanner"};
const SANE_Device kTrickleDevice = {"trickle", "Quorvandale", "Scanner that hands out a row at a time",
                                    "flatbed scanner"};
const SANE_Device kTrickleHandDevice = {"trickle-hand", "Quorvandale", "Hand scanner that hands out a row at a time",
                                        "handheld scanner"};
const SANE_Device* const kDevices[] = {&kStallDevice,   &kOverflowDevice,    &kEmptyDevice,
                                       &kTrickleDevice, &kTrickleHandDevice, nullptr};
const SANE_Device* const kNoDevices[] = {nullptr};

SANE_Option_Descriptor g_optionCount = {SANE_NAME_NUM_OPTIONS, SANE_TITLE_NUM_OPTIONS, SANE_DESC_NUM_OPTIONS,
                                        SANE_TYPE_INT, SANE_UNIT_NONE, sizeof(SANE_Word), SANE_CAP_SOFT_DETECT,
                                        SANE_CONSTRAINT_NONE, {nullptr}};

struct FaultDevice {
    bool overflow = false;
    bool empty = false;
    bool trickle = false;
    bool heightKnown = true;
    std::chrono::steady_clock::time_point started;  // the empty and the trickling devices' scan
    bool scanning = false;
    int pass = 0;            // the overflowing device's frame: 0 red, 1 green, 2 blue
    std::size_t sent = 0;    // bytes of the frame sent
    std::mutex mutex;
    std::condition_variable cancelled;
    bool cancelRequested = false;
};

// Makes the file QV_SANE_FAULT_STALLED names, when it names one.
void MarkReadsUnderWay()
{
    if (const char* stalled = std::getenv("QV_SANE_FAULT_STALLED"); stalled != nullptr && *stalled != '\0') {
        const int marker = open(stalled, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (marker >= 0)
            close(marker);
    }
}

// Waits until the device's scan is cancelled, for a minute at most.
SANE_Status WaitForCancel(FaultDevice& device)
{
    std::unique_lock lock(device.mutex);
    device.cancelled.wait_for(lock, kLongestWait, [&device] { return device.cancelRequested; });
    return device.cancelRequested ? SANE_STATUS_CANCELLED : SANE_STATUS_IO_ERROR;
}

// The trickling devices' next row, or what is left of the row begun.
SANE_Status Trickle(FaultDevice& device, SANE_Byte* data, SANE_Int most, SANE_Int* length)
{
    const std::size_t row = device.sent / kFaultLine;
    const std::size_t at = device.sent % kFaultLine;
    if (at == 0) {
        if (row == 0)
            MarkReadsUnderWay();
        else
            usleep(static_cast<useconds_t>(std::chrono::microseconds(kTricklePause).count()));
        if (device.heightKnown ? row + 1 >= static_cast<std::size_t>(kTrickleLines)
                               : std::chrono::steady_clock::now() - device.started >= kLongestWait)
            return device.heightKnown ? WaitForCancel(device) : SANE_STATUS_IO_ERROR;
    }
    const std::size_t give = std::min<std::size_t>(static_cast<std::size_t>(most), kFaultLine - at);
    std::memset(data, static_cast<int>(row % 251), give);
    device.sent += give;
    *length = static_cast<SANE_Int>(give);
    return SANE_STATUS_GOOD;
}

} // namespace

extern "C" {

SANE_Status sane_qvfault_init(SANE_Int* version, SANE_Auth_Callback)
{
    if (version != nullptr)
        *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

void sane_qvfault_exit() {}

SANE_Status sane_qvfault_get_devices(const SANE_Device*** list, SANE_Bool)
{
    const char* gate = std::getenv("QV_SANE_FAULT_GATE");
    if (gate == nullptr || *gate == '\0') {
        *list = const_cast<const SANE_Device**>(kDevices);
        return SANE_STATUS_GOOD;
    }
    const auto end = std::chrono::steady_clock::now() + kLongestWait;
    struct stat info {};
    while (stat(gate, &info) != 0 && std::chrono::steady_clock::now() < end)
        usleep(10 * 1000);
    *list = const_cast<const SANE_Device**>(kNoDevices);
    return SANE_STATUS_GOOD;
}

SANE_Status sane_qvfault_open(SANE_String_Const name, SANE_Handle* handle)
{
    const std::string device = name != nullptr ? name : "";
    if (device != "stall" && device != "overflow" && device != "empty" && device != "trickle" &&
        device != "trickle-hand")
        return SANE_STATUS_INVAL;
    auto* opened = new FaultDevice;
    opened->overflow = device == "overflow";
    opened->empty = device == "empty";
    opened->trickle = device == "trickle" || device == "trickle-hand";
    opened->heightKnown = device != "trickle-hand";
    *handle = opened;
    return SANE_STATUS_GOOD;
}

void sane_qvfault_close(SANE_Handle handle) { delete static_cast<FaultDevice*>(handle); }

const SANE_Option_Descriptor* sane_qvfault_get_option_descriptor(SANE_Handle, SANE_Int option)
{
    return option == 0 ? &g_optionCount : nullptr;
}

SANE_Status sane_qvfault_control_option(SANE_Handle, SANE_Int option, SANE_Action action, void* value, SANE_Int* info)
{
    if (info != nullptr)
        *info = 0;
    if (option != 0 || action != SANE_ACTION_GET_VALUE)
        return SANE_STATUS_INVAL;
    *static_cast<SANE_Word*>(value) = 1;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_qvfault_get_parameters(SANE_Handle handle, SANE_Parameters* parameters)
{
    const auto* device = static_cast<FaultDevice*>(handle);
    if (device->overflow) {
        static constexpr SANE_Frame kPasses[] = {SANE_FRAME_RED, SANE_FRAME_GREEN, SANE_FRAME_BLUE};
        parameters->format = kPasses[device->pass];
        parameters->last_frame = device->pass == 2 ? SANE_TRUE : SANE_FALSE;
        parameters->bytes_per_line = kOverflowLine;
        parameters->pixels_per_line = kOverflowLine;
        parameters->lines = 1;
    } else {
        parameters->format = SANE_FRAME_GRAY;
        parameters->last_frame = SANE_TRUE;
        parameters->bytes_per_line = kFaultLine;
        parameters->pixels_per_line = kFaultLine;
        parameters->lines = !device->trickle ? kFaultLines : device->heightKnown ? kTrickleLines : -1;
    }
    parameters->depth = 8;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_qvfault_start(SANE_Handle handle)
{
    auto* device = static_cast<FaultDevice*>(handle);
    if (device->scanning && device->overflow)
        device->pass = (device->pass + 1) % 3;
    device->scanning = true;
    device->sent = 0;
    device->started = std::chrono::steady_clock::now();
    const std::lock_guard lock(device->mutex);
    device->cancelRequested = false;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_qvfault_read(SANE_Handle handle, SANE_Byte* data, SANE_Int most, SANE_Int* length)
{
    auto* device = static_cast<FaultDevice*>(handle);
    *length = 0;
    if (!device->scanning)
        return SANE_STATUS_INVAL;
    if (device->overflow) {
        if (device->sent >= kOverflowFrame)
            return SANE_STATUS_EOF;
        const std::size_t give = std::min<std::size_t>(static_cast<std::size_t>(most), kOverflowFrame - device->sent);
        std::memset(data, 0x80, give);
        device->sent += give;
        *length = static_cast<SANE_Int>(give);
        return SANE_STATUS_GOOD;
    }
    if (device->trickle)
        return Trickle(*device, data, most, length);
    MarkReadsUnderWay();
    if (device->empty)
        return std::chrono::steady_clock::now() - device->started < kLongestWait ? SANE_STATUS_GOOD
                                                                                 : SANE_STATUS_IO_ERROR;
    return WaitForCancel(*device);
}

void sane_qvfault_cancel(SANE_Handle handle)
{
    auto* device = static_cast<FaultDevice*>(handle);
    device->scanning = false;
    device->pass = 0;
    const std::lock_guard lock(device->mutex);
    device->cancelRequested = true;
    device->cancelled.notify_all();
}

SANE_Status sane_qvfault_set_io_mode(SANE_Handle, SANE_Bool blocking)
{
    return blocking ? SANE_STATUS_GOOD : SANE_STATUS_UNSUPPORTED;
}

SANE_Status sane_qvfault_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

} // extern "C"
