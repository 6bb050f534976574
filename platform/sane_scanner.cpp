#include "platform/sane_scanner.h"

#include <sane/sane.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/sane_link.h"

namespace QV::Platform {

// An option's descriptor as the helper reports it.
struct SaneRemoteOption {
    std::string name;
    std::string title;
    int type = SANE_TYPE_GROUP;
    int cap = 0;
    int size = 0;
    int constraint = SANE_CONSTRAINT_NONE;
    std::vector<std::string> textChoices;
    std::vector<SANE_Word> wordChoices;
    SANE_Word minimum = 0;
    SANE_Word maximum = 0;
};

namespace {

// The sessions that hold the library started, and the helper they share.
std::mutex g_sessionMutex;
int g_sessions = 0;
std::shared_ptr<SaneLink> g_link;

// The session's helper, a new one when the last has gone; null without a
// session or when no helper starts.
std::shared_ptr<SaneLink> SessionLink()
{
    const std::lock_guard lock(g_sessionMutex);
    if (g_sessions == 0)
        return nullptr;
    if (!g_link || !g_link->IsAlive())
        g_link = SaneLink::Start();
    return g_link;
}

SaneStatus ToStatus(int32_t status)
{
    return status >= 0 && status <= static_cast<int32_t>(SaneStatus::AccessDenied) ? static_cast<SaneStatus>(status)
                                                                                   : SaneStatus::IoError;
}

double FromOptionWord(const SaneRemoteOption& option, SANE_Word word)
{
    return option.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

SaneMessageWriter DeviceRequest(SaneRequest kind, uint32_t id)
{
    SaneMessageWriter request;
    request.U32(static_cast<uint32_t>(kind)).U32(id);
    return request;
}

// What a whole frame of a scan is read in: the library's recommended amount.
constexpr std::size_t kReadChunk = 64 * 1024;

// The pauses before a read is asked again after one that brought no bytes:
// short at first, for a device that merely catches up, and at the longest
// still short beside a stop's grace.
constexpr auto kFirstEmptyReadPause = std::chrono::milliseconds(1);
constexpr auto kLongestEmptyReadPause = std::chrono::milliseconds(50);

// The colour channel a frame of a three-pass scan carries.
int Channel(int frame)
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
    const std::lock_guard lock(g_sessionMutex);
    if (g_sessions == 0) {
        g_link = SaneLink::Start();
        if (!g_link)
            return;
    }
    ++g_sessions;
    m_started = true;
}

SaneSession::~SaneSession()
{
    if (!m_started)
        return;
    std::shared_ptr<SaneLink> ended;
    {
        const std::lock_guard lock(g_sessionMutex);
        if (--g_sessions == 0)
            ended = std::move(g_link);
    }
    // A device still open keeps its helper until it closes.
}

std::vector<SaneDeviceInfo> ListSaneDevices()
{
    std::vector<SaneDeviceInfo> devices;
    const std::shared_ptr<SaneLink> link = SessionLink();
    if (!link)
        return devices;
    SaneMessageWriter request;
    request.U32(static_cast<uint32_t>(SaneRequest::GetDevices));
    std::optional<SaneMessageReader> answer;
    if (link->Call(request, answer) != SaneLink::Outcome::Answered)
        return devices;
    try {
        if (answer->I32() != SANE_STATUS_GOOD)
            return devices;
        const uint32_t count = answer->U32();
        for (uint32_t i = 0; i < count; ++i) {
            SaneDeviceInfo device;
            device.name = answer->Text();
            device.vendor = answer->Text();
            device.model = answer->Text();
            device.type = answer->Text();
            devices.push_back(std::move(device));
        }
    } catch (const sane_message_error&) {
        devices.clear();
    }
    return devices;
}

SaneDevice::SaneDevice(std::shared_ptr<SaneLink> link, uint32_t id, std::string name)
    : m_link(std::move(link)), m_id(id), m_name(std::move(name))
{
}

std::unique_ptr<SaneDevice> SaneDevice::Open(const std::string& name)
{
    const std::shared_ptr<SaneLink> link = SessionLink();
    if (!link)
        return nullptr;
    SaneMessageWriter request;
    request.U32(static_cast<uint32_t>(SaneRequest::Open)).Text(name);
    std::optional<SaneMessageReader> answer;
    if (link->Call(request, answer) != SaneLink::Outcome::Answered)
        return nullptr;
    try {
        const int32_t status = answer->I32();
        const uint32_t id = answer->U32();
        if (status != SANE_STATUS_GOOD || id == 0)
            return nullptr;
        return std::unique_ptr<SaneDevice>(new SaneDevice(link, id, name));
    } catch (const sane_message_error&) {
        return nullptr;
    }
}

SaneDevice::~SaneDevice()
{
    CancelDevice();
    Request(DeviceRequest(SaneRequest::Close, m_id));
}

SaneStatus SaneDevice::Request(const SaneMessageWriter& request, std::optional<SaneMessageReader>* more,
                               bool stoppable) const
{
    if (m_lost)
        return SaneStatus::IoError;
    std::optional<SaneMessageReader> answer;
    const SaneLink::StopProbe stop = stoppable && m_stop ? SaneLink::StopProbe([this] { return StopSeen(); })
                                                         : SaneLink::StopProbe{};
    const SaneLink::Outcome outcome = m_link->Call(request, answer, stop);
    if (outcome != SaneLink::Outcome::Answered) {
        m_lost = true;
        return outcome == SaneLink::Outcome::Stopped ? SaneStatus::Cancelled : SaneStatus::IoError;
    }
    if (more == nullptr)
        return SaneStatus::Good;
    try {
        const SaneStatus status = ToStatus(answer->I32());
        *more = std::move(answer);
        return status;
    } catch (const sane_message_error&) {
        m_lost = true;
        return SaneStatus::IoError;
    }
}

std::optional<std::chrono::steady_clock::time_point> SaneDevice::StopSeen() const
{
    if (!m_stoppedAt && m_stop && m_stop())
        m_stoppedAt = std::chrono::steady_clock::now();
    return m_stoppedAt;
}

std::optional<SaneRemoteOption> SaneDevice::Descriptor(int index) const
{
    SaneMessageWriter request = DeviceRequest(SaneRequest::Descriptor, m_id);
    request.I32(index);
    std::optional<SaneMessageReader> answer;
    if (m_lost)
        return std::nullopt;
    if (m_link->Call(request, answer) != SaneLink::Outcome::Answered) {
        m_lost = true;
        return std::nullopt;
    }
    try {
        if (answer->U32() == 0)
            return std::nullopt;
        SaneRemoteOption option;
        option.name = answer->Text();
        option.title = answer->Text();
        option.type = answer->I32();
        option.cap = answer->I32();
        option.size = answer->I32();
        option.constraint = answer->I32();
        switch (option.constraint) {
        case SANE_CONSTRAINT_STRING_LIST:
            for (uint32_t count = answer->U32(); count > 0; --count)
                option.textChoices.push_back(answer->Text());
            break;
        case SANE_CONSTRAINT_WORD_LIST:
            for (uint32_t count = answer->U32(); count > 0; --count)
                option.wordChoices.push_back(answer->I32());
            break;
        case SANE_CONSTRAINT_RANGE:
            option.minimum = answer->I32();
            option.maximum = answer->I32();
            break;
        default:
            break;
        }
        return option;
    } catch (const sane_message_error&) {
        m_lost = true;
        return std::nullopt;
    }
}

int SaneDevice::FindOptionIndex(const std::string& name) const
{
    // Option 0 holds the number of options.
    for (int index = 1;; ++index) {
        const std::optional<SaneRemoteOption> option = Descriptor(index);
        if (!option)
            return -1;
        if (option->name == name)
            return index;
    }
}

std::optional<SaneOption> SaneDevice::FindOption(const std::string& name) const
{
    const int index = FindOptionIndex(name);
    const std::optional<SaneRemoteOption> option = index >= 0 ? Descriptor(index) : std::nullopt;
    if (!option)
        return std::nullopt;
    SaneOption result;
    result.name = name;
    result.title = !option->title.empty() ? option->title : name;
    switch (option->type) {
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
    result.active = SANE_OPTION_IS_ACTIVE(option->cap);
    result.settable = SANE_OPTION_IS_SETTABLE(option->cap);
    result.textChoices = option->textChoices;
    for (SANE_Word word : option->wordChoices)
        result.numberChoices.push_back(FromOptionWord(*option, word));
    if (option->constraint == SANE_CONSTRAINT_RANGE) {
        result.minimum = FromOptionWord(*option, option->minimum);
        result.maximum = FromOptionWord(*option, option->maximum);
    }
    return result;
}

std::optional<std::string> SaneDevice::GetText(const std::string& name) const
{
    const int index = FindOptionIndex(name);
    const std::optional<SaneRemoteOption> option = index >= 0 ? Descriptor(index) : std::nullopt;
    if (!option || option->type != SANE_TYPE_STRING || !SANE_OPTION_IS_ACTIVE(option->cap) || option->size <= 0)
        return std::nullopt;
    SaneMessageWriter request = DeviceRequest(SaneRequest::GetValue, m_id);
    request.I32(index).U32(static_cast<uint32_t>(option->size));
    std::optional<SaneMessageReader> answer;
    if (Request(request, &answer) != SaneStatus::Good)
        return std::nullopt;
    try {
        const std::vector<uint8_t> value = answer->Bytes(static_cast<std::size_t>(option->size));
        const auto end = std::find(value.begin(), value.end(), 0);
        return std::string(value.begin(), end);
    } catch (const sane_message_error&) {
        m_lost = true;
        return std::nullopt;
    }
}

std::optional<double> SaneDevice::GetNumber(const std::string& name) const
{
    const int index = FindOptionIndex(name);
    const std::optional<SaneRemoteOption> option = index >= 0 ? Descriptor(index) : std::nullopt;
    if (!option || (option->type != SANE_TYPE_INT && option->type != SANE_TYPE_FIXED) ||
        !SANE_OPTION_IS_ACTIVE(option->cap) || option->size < static_cast<int>(sizeof(SANE_Word)))
        return std::nullopt;
    // An option may hold a vector of words; the first stands for all.
    SaneMessageWriter request = DeviceRequest(SaneRequest::GetValue, m_id);
    request.I32(index).U32(static_cast<uint32_t>(option->size));
    std::optional<SaneMessageReader> answer;
    if (Request(request, &answer) != SaneStatus::Good)
        return std::nullopt;
    try {
        const std::vector<uint8_t> value = answer->Bytes(static_cast<std::size_t>(option->size));
        if (value.size() < sizeof(SANE_Word))
            return std::nullopt;
        SANE_Word word = 0;
        std::memcpy(&word, value.data(), sizeof word);
        return FromOptionWord(*option, word);
    } catch (const sane_message_error&) {
        m_lost = true;
        return std::nullopt;
    }
}

bool SaneDevice::SetText(const std::string& name, const std::string& value)
{
    const int index = FindOptionIndex(name);
    const std::optional<SaneRemoteOption> option = index >= 0 ? Descriptor(index) : std::nullopt;
    if (!option || option->type != SANE_TYPE_STRING || !SANE_OPTION_IS_ACTIVE(option->cap) ||
        !SANE_OPTION_IS_SETTABLE(option->cap) || option->size <= 0 ||
        value.size() >= static_cast<std::size_t>(option->size))
        return false;
    std::vector<char> text(static_cast<std::size_t>(option->size), '\0');
    std::copy(value.begin(), value.end(), text.begin());
    SaneMessageWriter request = DeviceRequest(SaneRequest::SetValue, m_id);
    request.I32(index).Bytes(text.data(), text.size());
    std::optional<SaneMessageReader> answer;
    return Request(request, &answer) == SaneStatus::Good;
}

bool SaneDevice::SetNumber(const std::string& name, double value)
{
    const int index = FindOptionIndex(name);
    const std::optional<SaneRemoteOption> option = index >= 0 ? Descriptor(index) : std::nullopt;
    if (!option || (option->type != SANE_TYPE_INT && option->type != SANE_TYPE_FIXED) ||
        !SANE_OPTION_IS_ACTIVE(option->cap) || !SANE_OPTION_IS_SETTABLE(option->cap) ||
        option->size < static_cast<int>(sizeof(SANE_Word)))
        return false;
    const SANE_Word word = option->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(value);
    std::vector<SANE_Word> words(static_cast<std::size_t>(option->size) / sizeof(SANE_Word), word);
    SaneMessageWriter request = DeviceRequest(SaneRequest::SetValue, m_id);
    request.I32(index).Bytes(words.data(), words.size() * sizeof(SANE_Word));
    std::optional<SaneMessageReader> answer;
    return Request(request, &answer) == SaneStatus::Good;
}

bool SaneDevice::SetBool(const std::string& name, bool value)
{
    const int index = FindOptionIndex(name);
    const std::optional<SaneRemoteOption> option = index >= 0 ? Descriptor(index) : std::nullopt;
    if (!option || option->type != SANE_TYPE_BOOL || !SANE_OPTION_IS_ACTIVE(option->cap) ||
        !SANE_OPTION_IS_SETTABLE(option->cap))
        return false;
    const SANE_Bool word = value ? SANE_TRUE : SANE_FALSE;
    SaneMessageWriter request = DeviceRequest(SaneRequest::SetValue, m_id);
    request.I32(index).Bytes(&word, sizeof word);
    std::optional<SaneMessageReader> answer;
    return Request(request, &answer) == SaneStatus::Good;
}

SaneStatus SaneDevice::GetParameters(SaneFrameParameters& frame, bool& lastFrame)
{
    std::optional<SaneMessageReader> answer;
    const SaneStatus status = Request(DeviceRequest(SaneRequest::Parameters, m_id), &answer, true);
    if (status != SaneStatus::Good)
        return status;
    try {
        frame.format = answer->I32();
        lastFrame = answer->I32() != SANE_FALSE;
        frame.bytesPerLine = answer->I32();
        frame.pixelsPerLine = answer->I32();
        frame.lines = answer->I32();
        frame.depth = answer->I32();
        return SaneStatus::Good;
    } catch (const sane_message_error&) {
        m_lost = true;
        return SaneStatus::IoError;
    }
}

SaneStatus SaneDevice::Read(uint8_t* buffer, std::size_t most, std::size_t& length)
{
    // SANE's blocking read returns once it has bytes, but some backends answer
    // Good with none while they have none yet. Such a device is asked again
    // after a pause that grows, so that a device that does so for long does
    // not keep a core busy, and the stop is looked at after each pause. A
    // device that sends nothing for as long as a helper may stay silent is
    // stuck: its scan is cancelled and fails.
    const auto giveUp = std::chrono::steady_clock::now() + SaneLink::kAnswerLimit;
    auto pause = kFirstEmptyReadPause;
    for (;;) {
        const SaneStatus status = ReadOnce(buffer, most, length);
        if (status != SaneStatus::Good || length != 0)
            return status;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kLongestEmptyReadPause);
        const bool stopped = StopSeen().has_value();
        if (stopped || std::chrono::steady_clock::now() >= giveUp) {
            CancelDevice();
            return stopped ? SaneStatus::Cancelled : SaneStatus::IoError;
        }
    }
}

SaneStatus SaneDevice::ReadOnce(uint8_t* buffer, std::size_t most, std::size_t& length)
{
    length = 0;
    SaneMessageWriter request = DeviceRequest(SaneRequest::Read, m_id);
    request.U32(static_cast<uint32_t>(most));
    std::optional<SaneMessageReader> answer;
    const SaneStatus status = Request(request, &answer, true);
    if (status != SaneStatus::Good)
        return status;
    try {
        const std::vector<uint8_t> bytes = answer->Bytes(most);
        if (!bytes.empty())
            std::memcpy(buffer, bytes.data(), bytes.size());
        length = bytes.size();
        return SaneStatus::Good;
    } catch (const sane_message_error&) {
        m_lost = true;
        return SaneStatus::IoError;
    }
}

void SaneDevice::CancelDevice()
{
    // A backend may stall in its cancel as well.
    Request(DeviceRequest(SaneRequest::Cancel, m_id), nullptr, true);
}

// Reads one frame to its end into `data`; the bytes read are appended. The
// monitor hears of every read that brought bytes (with `before`, the bytes of
// earlier frames, added) and may stop the scan between two of them. A frame
// that goes on past the size it declared (`limit`) is refused as soon as it
// does.
SaneStatus SaneDevice::ReadFrame(std::vector<uint8_t>& data, std::size_t before, std::size_t expected,
                                 std::optional<std::size_t> limit, const ReadMonitor& monitor)
{
    const std::size_t start = data.size();
    std::array<uint8_t, kReadChunk> chunk{};
    for (;;) {
        const std::size_t read = data.size() - start;
        // Up to the declared end, then one byte more: only the end of the frame may come there.
        const std::size_t ask = !limit ? kReadChunk : std::min(kReadChunk, std::max<std::size_t>(*limit - read, 1));
        std::size_t length = 0;
        const SaneStatus status = Read(chunk.data(), ask, length);
        if (status == SaneStatus::EndOfFile)
            return SaneStatus::Good;
        if (status != SaneStatus::Good)
            return status;
        if (limit && read + length > *limit)
            return SaneStatus::Invalid;
        data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(length));
        if (monitor && !monitor(before + data.size(), expected))
            return SaneStatus::Cancelled;
    }
}

SaneStatus SaneDevice::Start(const ReadMonitor& monitor)
{
    m_layout = SaneLayout{};
    m_whole.clear();
    m_readWhole = false;
    m_wholeAt = 0;
    m_partial.clear();
    m_rowsRead = 0;
    // A stop seen in an earlier scan gives this one its own grace.
    m_stoppedAt.reset();
    std::optional<SaneMessageReader> answer;
    SaneStatus status = Request(DeviceRequest(SaneRequest::Start, m_id), &answer, true);
    if (status != SaneStatus::Good)
        return status;
    SaneFrameParameters frame;
    bool lastFrame = false;
    status = GetParameters(frame, lastFrame);
    if (status != SaneStatus::Good) {
        CancelDevice();
        return status;
    }
    if (!SaneParametersAddUp(frame)) {
        CancelDevice();
        return SaneStatus::Invalid;
    }
    const bool threePass = Channel(frame.format) >= 0;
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
    const std::size_t bytesPerLine = static_cast<std::size_t>(first.bytesPerLine);
    if (Channel(first.format) < 0) {
        // One frame of unknown height: its rows as they come, counted at the end.
        std::vector<uint8_t> data;
        const SaneStatus status = ReadFrame(data, 0, 0, std::nullopt, monitor);
        if (status != SaneStatus::Good) {
            CancelDevice();
            return status;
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
    // whole, the next started after it, until the device names the last. A
    // frame holds at most the rows its parameters declared.
    const int depth = first.depth;
    const int width = first.pixelsPerLine;
    const std::size_t expected = first.lines > 0 ? 3 * bytesPerLine * static_cast<std::size_t>(first.lines) : 0;
    std::array<std::vector<uint8_t>, 3> planes;
    std::array<bool, 3> seen{};
    std::size_t before = 0;
    SaneFrameParameters frame = first;
    bool lastFrame = false;
    if (GetParameters(frame, lastFrame) != SaneStatus::Good) {
        CancelDevice();
        return SaneStatus::IoError;
    }
    for (;;) {
        const int channel = Channel(frame.format);
        if (channel < 0 || seen[channel]) {
            CancelDevice();
            return SaneStatus::Invalid;
        }
        seen[channel] = true;
        // No more than the frame's own parameters declared.
        const std::optional<std::size_t> limit =
            frame.lines >= 0 ? std::optional(bytesPerLine * static_cast<std::size_t>(frame.lines)) : std::nullopt;
        const SaneStatus status = ReadFrame(planes[channel], before, expected, limit, monitor);
        if (status != SaneStatus::Good) {
            CancelDevice();
            return status;
        }
        before += planes[channel].size();
        // The frame's own parameters, as they were at its start, say whether
        // it was the last (some devices already describe the next one after it).
        if (lastFrame)
            break;
        std::optional<SaneMessageReader> answer;
        SaneStatus started = Request(DeviceRequest(SaneRequest::Start, m_id), &answer, true);
        if (started == SaneStatus::Good)
            started = GetParameters(frame, lastFrame);
        if (started != SaneStatus::Good || frame.depth != depth || frame.pixelsPerLine != width ||
            frame.bytesPerLine != first.bytesPerLine) {
            CancelDevice();
            return started != SaneStatus::Good ? started : SaneStatus::Invalid;
        }
    }
    if (!seen[0] || !seen[1] || !seen[2]) {
        CancelDevice();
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
    SaneStatus status = SaneStatus::Good;
    while (filled < total) {
        // A device may hand out a line at a time, for minutes: the stop is
        // looked at before each read, and once it came nothing more is asked
        // of the device. The whole rows read are the caller's; without one,
        // the scan is cancelled.
        if (StopSeen()) {
            if (filled < line) {
                // A device given up earlier keeps failing as it did.
                status = m_lost ? SaneStatus::IoError : SaneStatus::Cancelled;
                CancelDevice();
            }
            break;
        }
        std::size_t length = 0;
        status = Read(buffer + filled, std::min(total - filled, kReadChunk), length);
        if (status != SaneStatus::Good)
            break;
        filled += length;
    }
    rows = static_cast<int>(filled / line);
    m_partial.assign(buffer + static_cast<std::size_t>(rows) * line, buffer + filled);
    m_rowsRead += rows;
    if (status == SaneStatus::EndOfFile) {
        // A device that ends early leaves the rest of the image unsent; a row
        // it began and did not finish is dropped.
        m_layout.height = m_rowsRead;
        m_partial.clear();
        return rows > 0 ? SaneStatus::Good : SaneStatus::EndOfFile;
    }
    return status;
}

void SaneDevice::Cancel()
{
    CancelDevice();
    m_partial.clear();
}

} // namespace QV::Platform
