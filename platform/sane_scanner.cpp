#include "platform/sane_scanner.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

// SANE's backends read a scan on a thread of their own, which SANE's thread
// helper switches to asynchronous cancellation; a backend cancels that thread
// when the scan is cancelled, and the test backend at the end of every scan,
// in the very read that hands over the last bytes. Cancelled asynchronously,
// a thread may stop inside malloc or free while it holds its allocator's
// lock; its exit then waits for that lock for ever, and so does the join in
// sane_read or sane_cancel, and with it the scan. The program's own
// definition comes before the C library's for every library it loads, so a
// request for asynchronous cancellation keeps it deferred: the reader then
// ends at its next write to the backend's pipe or its next wait, never in
// the middle of the allocator.
extern "C" int pthread_setcanceltype(int type, int* oldType)
{
    using SetCancelType = int (*)(int, int*);
    static const auto setCancelType = reinterpret_cast<SetCancelType>(::dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return setCancelType(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldType);
}

namespace QV::Platform {

namespace {

// How many sessions hold the library started.
int g_sessions = 0;

SANE_Handle Handle(void* handle) { return static_cast<SANE_Handle>(handle); }

SaneStatus ToStatus(SANE_Status status) { return static_cast<SaneStatus>(status); }

double FromOptionWord(const SANE_Option_Descriptor& option, SANE_Word word)
{
    return option.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

// What a whole frame of a scan is read in: the library's recommended amount.
constexpr SANE_Int kReadChunk = 64 * 1024;

// Reads one frame to its end into `data`; the bytes read are appended. The
// monitor hears of every read (with `before`, the bytes of earlier frames,
// added) and may stop the scan between two of them.
SANE_Status ReadFrame(SANE_Handle handle, std::vector<uint8_t>& data, std::size_t before, std::size_t expected,
                      const SaneDevice::ReadMonitor& monitor)
{
    std::array<SANE_Byte, kReadChunk> chunk{};
    for (;;) {
        SANE_Int length = 0;
        const SANE_Status status = sane_read(handle, chunk.data(), kReadChunk, &length);
        if (status == SANE_STATUS_EOF)
            return SANE_STATUS_GOOD;
        if (status != SANE_STATUS_GOOD)
            return status;
        data.insert(data.end(), chunk.begin(), chunk.begin() + length);
        if (monitor && !monitor(before + data.size(), expected))
            return SANE_STATUS_CANCELLED;
    }
}

SaneFrameParameters FrameParameters(const SANE_Parameters& parameters)
{
    SaneFrameParameters frame;
    frame.format = static_cast<int>(parameters.format);
    frame.bytesPerLine = parameters.bytes_per_line;
    frame.pixelsPerLine = parameters.pixels_per_line;
    frame.lines = parameters.lines;
    frame.depth = parameters.depth;
    return frame;
}

// The colour channel a frame of a three-pass scan carries.
int Channel(SANE_Frame frame)
{
    switch (frame) {
    case SANE_FRAME_RED:
        return 0;
    case SANE_FRAME_GREEN:
        return 1;
    case SANE_FRAME_BLUE:
        return 2;
    default:
        return -1;
    }
}

} // namespace

bool SaneParametersAddUp(const SaneFrameParameters& parameters)
{
    // The samples of a pixel in the frame's rows, and in the rows a reader
    // gets (the planes of three passes are joined into one colour row).
    int samples = 0;
    int joinedSamples = 0;
    switch (parameters.format) {
    case SaneFrameParameters::Gray:
        samples = joinedSamples = 1;
        break;
    case SaneFrameParameters::Rgb:
        samples = joinedSamples = 3;
        break;
    case SaneFrameParameters::Red:
    case SaneFrameParameters::Green:
    case SaneFrameParameters::Blue:
        samples = 1;
        joinedSamples = 3;
        break;
    default:
        return false;
    }
    if (parameters.depth != 1 && parameters.depth != 8 && parameters.depth != 16)
        return false;
    if (parameters.pixelsPerLine <= 0 || parameters.bytesPerLine <= 0 || parameters.lines < -1)
        return false;
    const int64_t pixels = parameters.pixelsPerLine;
    if (pixels * joinedSamples * parameters.depth > std::numeric_limits<int>::max())
        return false;
    return int64_t{parameters.bytesPerLine} >= (pixels * samples * parameters.depth + 7) / 8;
}

SaneSession::SaneSession()
{
    if (g_sessions == 0) {
        SANE_Int version = 0;
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
            return;
    }
    ++g_sessions;
    m_started = true;
}

SaneSession::~SaneSession()
{
    if (!m_started)
        return;
    if (--g_sessions == 0)
        sane_exit();
}

std::vector<SaneDeviceInfo> ListSaneDevices()
{
    std::vector<SaneDeviceInfo> devices;
    if (g_sessions == 0)
        return devices;
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || list == nullptr)
        return devices;
    for (const SANE_Device** device = list; *device != nullptr; ++device) {
        const auto text = [](SANE_String_Const value) { return std::string(value != nullptr ? value : ""); };
        devices.push_back({text((*device)->name), text((*device)->vendor), text((*device)->model), text((*device)->type)});
    }
    return devices;
}

std::unique_ptr<SaneDevice> SaneDevice::Open(const std::string& name)
{
    if (g_sessions == 0)
        return nullptr;
    SANE_Handle handle = nullptr;
    if (sane_open(name.c_str(), &handle) != SANE_STATUS_GOOD || handle == nullptr)
        return nullptr;
    return std::unique_ptr<SaneDevice>(new SaneDevice(handle, name));
}

SaneDevice::~SaneDevice()
{
    sane_cancel(Handle(m_handle));
    sane_close(Handle(m_handle));
}

int SaneDevice::FindOptionIndex(const std::string& name) const
{
    // Option 0 holds the number of options.
    for (SANE_Int index = 1;; ++index) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(Handle(m_handle), index);
        if (option == nullptr)
            return -1;
        if (option->name != nullptr && name == option->name)
            return index;
    }
}

std::optional<SaneOption> SaneDevice::FindOption(const std::string& name) const
{
    const int index = FindOptionIndex(name);
    if (index < 0)
        return std::nullopt;
    const SANE_Option_Descriptor& option = *sane_get_option_descriptor(Handle(m_handle), index);
    SaneOption result;
    result.name = name;
    result.title = option.title != nullptr ? option.title : name;
    switch (option.type) {
    case SANE_TYPE_BOOL:
        result.type = SaneOption::Type::Bool;
        break;
    case SANE_TYPE_INT:
        result.type = SaneOption::Type::Int;
        break;
    case SANE_TYPE_FIXED:
        result.type = SaneOption::Type::Fixed;
        break;
    case SANE_TYPE_STRING:
        result.type = SaneOption::Type::String;
        break;
    default:
        break;
    }
    result.active = SANE_OPTION_IS_ACTIVE(option.cap);
    result.settable = SANE_OPTION_IS_SETTABLE(option.cap);
    switch (option.constraint_type) {
    case SANE_CONSTRAINT_STRING_LIST:
        for (const SANE_String_Const* choice = option.constraint.string_list; *choice != nullptr; ++choice)
            result.textChoices.emplace_back(*choice);
        break;
    case SANE_CONSTRAINT_WORD_LIST:
        // The first word counts the others.
        for (SANE_Int i = 1; i <= option.constraint.word_list[0]; ++i)
            result.numberChoices.push_back(FromOptionWord(option, option.constraint.word_list[i]));
        break;
    case SANE_CONSTRAINT_RANGE:
        result.minimum = FromOptionWord(option, option.constraint.range->min);
        result.maximum = FromOptionWord(option, option.constraint.range->max);
        break;
    default:
        break;
    }
    return result;
}

std::optional<std::string> SaneDevice::GetText(const std::string& name) const
{
    const int index = FindOptionIndex(name);
    if (index < 0)
        return std::nullopt;
    const SANE_Option_Descriptor& option = *sane_get_option_descriptor(Handle(m_handle), index);
    if (option.type != SANE_TYPE_STRING || !SANE_OPTION_IS_ACTIVE(option.cap) || option.size <= 0)
        return std::nullopt;
    std::vector<char> value(static_cast<std::size_t>(option.size) + 1, '\0');
    if (sane_control_option(Handle(m_handle), index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    return std::string(value.data());
}

std::optional<double> SaneDevice::GetNumber(const std::string& name) const
{
    const int index = FindOptionIndex(name);
    if (index < 0)
        return std::nullopt;
    const SANE_Option_Descriptor& option = *sane_get_option_descriptor(Handle(m_handle), index);
    if ((option.type != SANE_TYPE_INT && option.type != SANE_TYPE_FIXED) || !SANE_OPTION_IS_ACTIVE(option.cap) ||
        option.size < static_cast<SANE_Int>(sizeof(SANE_Word)))
        return std::nullopt;
    // An option may hold a vector of words; the first stands for all.
    std::vector<SANE_Word> words(static_cast<std::size_t>(option.size) / sizeof(SANE_Word));
    if (sane_control_option(Handle(m_handle), index, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    return FromOptionWord(option, words[0]);
}

bool SaneDevice::SetText(const std::string& name, const std::string& value)
{
    const int index = FindOptionIndex(name);
    if (index < 0)
        return false;
    const SANE_Option_Descriptor& option = *sane_get_option_descriptor(Handle(m_handle), index);
    if (option.type != SANE_TYPE_STRING || !SANE_OPTION_IS_ACTIVE(option.cap) || !SANE_OPTION_IS_SETTABLE(option.cap) ||
        value.size() >= static_cast<std::size_t>(option.size))
        return false;
    std::vector<char> text(static_cast<std::size_t>(option.size), '\0');
    std::copy(value.begin(), value.end(), text.begin());
    return sane_control_option(Handle(m_handle), index, SANE_ACTION_SET_VALUE, text.data(), nullptr) == SANE_STATUS_GOOD;
}

bool SaneDevice::SetNumber(const std::string& name, double value)
{
    const int index = FindOptionIndex(name);
    if (index < 0)
        return false;
    const SANE_Option_Descriptor& option = *sane_get_option_descriptor(Handle(m_handle), index);
    if ((option.type != SANE_TYPE_INT && option.type != SANE_TYPE_FIXED) || !SANE_OPTION_IS_ACTIVE(option.cap) ||
        !SANE_OPTION_IS_SETTABLE(option.cap) || option.size < static_cast<SANE_Int>(sizeof(SANE_Word)))
        return false;
    const SANE_Word word = option.type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(value);
    std::vector<SANE_Word> words(static_cast<std::size_t>(option.size) / sizeof(SANE_Word), word);
    return sane_control_option(Handle(m_handle), index, SANE_ACTION_SET_VALUE, words.data(), nullptr) == SANE_STATUS_GOOD;
}

bool SaneDevice::SetBool(const std::string& name, bool value)
{
    const int index = FindOptionIndex(name);
    if (index < 0)
        return false;
    const SANE_Option_Descriptor& option = *sane_get_option_descriptor(Handle(m_handle), index);
    if (option.type != SANE_TYPE_BOOL || !SANE_OPTION_IS_ACTIVE(option.cap) || !SANE_OPTION_IS_SETTABLE(option.cap))
        return false;
    SANE_Bool word = value ? SANE_TRUE : SANE_FALSE;
    return sane_control_option(Handle(m_handle), index, SANE_ACTION_SET_VALUE, &word, nullptr) == SANE_STATUS_GOOD;
}

SaneStatus SaneDevice::Start(const ReadMonitor& monitor)
{
    m_layout = SaneLayout{};
    m_whole.clear();
    m_readWhole = false;
    m_wholeAt = 0;
    m_partial.clear();
    m_rowsRead = 0;
    SANE_Status status = sane_start(Handle(m_handle));
    if (status != SANE_STATUS_GOOD)
        return ToStatus(status);
    SANE_Parameters parameters{};
    status = sane_get_parameters(Handle(m_handle), &parameters);
    if (status != SANE_STATUS_GOOD) {
        sane_cancel(Handle(m_handle));
        return ToStatus(status);
    }
    const SaneFrameParameters frame = FrameParameters(parameters);
    if (!SaneParametersAddUp(frame)) {
        sane_cancel(Handle(m_handle));
        return SaneStatus::Invalid;
    }
    const bool threePass = Channel(parameters.format) >= 0;
    if (threePass || frame.lines < 0)
        return ReadWhole(frame, monitor);
    m_layout.colour = frame.format == SaneFrameParameters::Rgb;
    m_layout.depth = frame.depth;
    m_layout.width = frame.pixelsPerLine;
    m_layout.height = frame.lines;
    m_layout.bytesPerLine = frame.bytesPerLine;
    return SaneStatus::Good;
}

SaneStatus SaneDevice::ReadWhole(const SaneFrameParameters& first, const ReadMonitor& monitor)
{
    SANE_Handle handle = Handle(m_handle);
    const std::size_t bytesPerLine = static_cast<std::size_t>(first.bytesPerLine);
    if (Channel(static_cast<SANE_Frame>(first.format)) < 0) {
        // One frame of unknown height: its rows as they come, counted at the end.
        std::vector<uint8_t> data;
        const SANE_Status status = ReadFrame(handle, data, 0, 0, monitor);
        if (status != SANE_STATUS_GOOD) {
            sane_cancel(handle);
            return ToStatus(status);
        }
        m_layout.colour = first.format == SaneFrameParameters::Rgb;
        m_layout.depth = first.depth;
        m_layout.width = first.pixelsPerLine;
        m_layout.bytesPerLine = first.bytesPerLine;
        const std::size_t height = std::min<std::size_t>(data.size() / bytesPerLine, std::numeric_limits<int>::max());
        m_layout.height = static_cast<int>(height);
        data.resize(height * bytesPerLine);
        m_whole = std::move(data);
        m_readWhole = true;
        return SaneStatus::Good;
    }
    // Three passes, one colour each, in the device's order: each frame is read
    // whole, the next started after it, until the device names the last.
    const int depth = first.depth;
    const int width = first.pixelsPerLine;
    const std::size_t expected = first.lines > 0 ? 3 * bytesPerLine * static_cast<std::size_t>(first.lines) : 0;
    std::array<std::vector<uint8_t>, 3> planes;
    std::array<bool, 3> seen{};
    std::size_t before = 0;
    SANE_Parameters parameters{};
    if (sane_get_parameters(handle, &parameters) != SANE_STATUS_GOOD) {
        sane_cancel(handle);
        return SaneStatus::IoError;
    }
    for (;;) {
        const int channel = Channel(parameters.format);
        if (channel < 0 || seen[channel]) {
            sane_cancel(handle);
            return SaneStatus::Invalid;
        }
        seen[channel] = true;
        const SANE_Status status = ReadFrame(handle, planes[channel], before, expected, monitor);
        if (status != SANE_STATUS_GOOD) {
            sane_cancel(handle);
            return ToStatus(status);
        }
        before += planes[channel].size();
        // The frame's own parameters, as they were at its start, say whether
        // it was the last (some devices already describe the next one after it).
        if (parameters.last_frame)
            break;
        SANE_Status started = sane_start(handle);
        if (started == SANE_STATUS_GOOD)
            started = sane_get_parameters(handle, &parameters);
        if (started != SANE_STATUS_GOOD || parameters.depth != depth || parameters.pixels_per_line != width ||
            parameters.bytes_per_line != first.bytesPerLine) {
            sane_cancel(handle);
            return started != SANE_STATUS_GOOD ? ToStatus(started) : SaneStatus::Invalid;
        }
    }
    if (!seen[0] || !seen[1] || !seen[2]) {
        sane_cancel(handle);
        return SaneStatus::Invalid;
    }
    // The joined row's bits fit an int: the first frame's parameters were checked for it.
    const int64_t joinedBits = int64_t{width} * 3 * depth;
    // The rows every plane holds in full, interleaved sample by sample.
    std::size_t height = planes[0].size();
    for (const std::vector<uint8_t>& plane : planes)
        height = std::min(height, plane.size());
    height = std::min<std::size_t>(height / bytesPerLine, std::numeric_limits<int>::max());
    m_layout.colour = true;
    m_layout.depth = depth;
    m_layout.width = width;
    m_layout.height = static_cast<int>(height);
    m_layout.bytesPerLine = static_cast<int>((joinedBits + 7) / 8);
    const std::size_t joinedLine = static_cast<std::size_t>(m_layout.bytesPerLine);
    m_whole.assign(height * joinedLine, 0);
    for (std::size_t y = 0; y < height; ++y) {
        uint8_t* target = m_whole.data() + y * joinedLine;
        for (int c = 0; c < 3; ++c) {
            const uint8_t* source = planes[c].data() + y * bytesPerLine;
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(x) * 3 + c;
                if (depth == 1) {
                    const int bit = (source[x / 8] >> (7 - x % 8)) & 1;
                    target[at / 8] |= static_cast<uint8_t>(bit << (7 - at % 8));
                } else {
                    const std::size_t bytes = static_cast<std::size_t>(depth / 8);
                    std::memcpy(target + at * bytes, source + static_cast<std::size_t>(x) * bytes, bytes);
                }
            }
        }
    }
    m_readWhole = true;
    return SaneStatus::Good;
}

SaneStatus SaneDevice::ReadRows(uint8_t* buffer, int maxRows, int& rows)
{
    rows = 0;
    const std::size_t line = static_cast<std::size_t>(m_layout.bytesPerLine);
    if (line == 0 || maxRows <= 0)
        return SaneStatus::Invalid;
    const int wanted = std::min(maxRows, m_layout.height - m_rowsRead);
    if (wanted <= 0)
        return SaneStatus::EndOfFile;
    if (m_readWhole) {
        std::memcpy(buffer, m_whole.data() + m_wholeAt, static_cast<std::size_t>(wanted) * line);
        m_wholeAt += static_cast<std::size_t>(wanted) * line;
        m_rowsRead += wanted;
        rows = wanted;
        return SaneStatus::Good;
    }
    // The device hands out bytes, not rows: a row begun by one read is
    // finished by the next.
    std::size_t filled = m_partial.size();
    if (filled != 0)  // an empty vector's data() may be null, which memcpy must not be given
        std::memcpy(buffer, m_partial.data(), filled);
    m_partial.clear();
    const std::size_t total = static_cast<std::size_t>(wanted) * line;
    SANE_Status status = SANE_STATUS_GOOD;
    while (filled < total) {
        SANE_Int length = 0;
        const SANE_Int ask = static_cast<SANE_Int>(std::min<std::size_t>(total - filled, kReadChunk));
        status = sane_read(Handle(m_handle), buffer + filled, ask, &length);
        if (status != SANE_STATUS_GOOD)
            break;
        filled += static_cast<std::size_t>(length);
    }
    rows = static_cast<int>(filled / line);
    m_partial.assign(buffer + static_cast<std::size_t>(rows) * line, buffer + filled);
    m_rowsRead += rows;
    if (status == SANE_STATUS_EOF) {
        // A device that ends early leaves the rest of the image unsent; a row
        // it began and did not finish is dropped.
        m_layout.height = m_rowsRead;
        m_partial.clear();
        return rows > 0 ? SaneStatus::Good : SaneStatus::EndOfFile;
    }
    if (status != SANE_STATUS_GOOD)
        return ToStatus(status);
    return SaneStatus::Good;
}

void SaneDevice::Cancel()
{
    sane_cancel(Handle(m_handle));
    m_partial.clear();
}

} // namespace QV::Platform
