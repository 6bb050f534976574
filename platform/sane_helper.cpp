/*
 * Serves scanner requests in a process of its own, turning each message into SANE calls and their
 * results into one answer. RunSaneHelper moves the channel off the standard streams, starts SANE,
 * reports its status unasked, then receives, answers and sends in turn. SANE handles stay in this
 * process; the other side sees only the numbers that SaneHelperHandles gives out. The loop ends on
 * an exit request, a closed channel, a malformed request or a failed send, and open devices are
 * then closed before SANE is shut down.
 */
#include "platform/sane_helper.h"

#include <fcntl.h>
#include <sane/sane.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/child_process.h"
#include "platform/closed_pipes.h"

namespace QV::Platform {
namespace {

// The helper's end of the channel, blocking: a program that has gone ends the helper.
class SaneHelperChannel {
public:
    explicit SaneHelperChannel(int fd) : m_fd(fd) {}

    // The next request; false when the program closed the channel.
    bool Receive(std::vector<uint8_t>& message)
    {
        uint32_t size = 0;
        // The length is checked before the resize, so an oversized one allocates nothing.
        if (!ReadAll(&size, sizeof size) || size > kLongestSaneMessage)
            return false;
        message.resize(size);
        return ReadAll(message.data(), size);
    }

    bool Send(const SaneMessageWriter& message)
    {
        const uint32_t size = static_cast<uint32_t>(message.Data().size());
        return WriteAll(&size, sizeof size) && WriteAll(message.Data().data(), size);
    }

private:
    bool ReadAll(void* data, std::size_t size) { return ReadExactly(m_fd, data, size); }
    bool WriteAll(const void* data, std::size_t size) { return WriteExactly(m_fd, data, size); }

    int m_fd;
};

// The devices the program opened, by the numbers it was given.
class SaneHelperHandles {
public:
    uint32_t Add(SANE_Handle handle)
    {
        // A number is the index plus one, which leaves 0 for "no device". Removed slots stay null
        // and are not used again: after opening 1 and 2 and closing 1, the next device gets 3, so
        // an old number cannot name a new device.
        m_handles.push_back(handle);
        return static_cast<uint32_t>(m_handles.size());
    }
    // Null for a number that names no open device.
    SANE_Handle Find(uint32_t id) const { return id >= 1 && id <= m_handles.size() ? m_handles[id - 1] : nullptr; }
    void Remove(uint32_t id)
    {
        if (Find(id) != nullptr)
            m_handles[id - 1] = nullptr;
    }
    void CloseAll()
    {
        for (SANE_Handle& handle : m_handles)
            if (handle != nullptr) {
                // A scan may still be under way on this device, so it is cancelled before the
                // close.
                sane_cancel(handle);
                sane_close(handle);
                handle = nullptr;
            }
    }

private:
    std::vector<SANE_Handle> m_handles;
};

// Writes a presence flag, then the fixed fields, then fields that depend on the constraint type.
// The reader has to take them in this same order, using the type just sent to know what follows.
void AnswerSaneDescriptor(SANE_Handle handle, SANE_Int index, SaneMessageWriter& answer)
{
    const SANE_Option_Descriptor* option = index >= 0 ? sane_get_option_descriptor(handle, index) : nullptr;
    answer.U32(option != nullptr ? 1 : 0);
    if (option == nullptr)
        return;
    answer.Text(option->name != nullptr ? option->name : "")
        .Text(option->title != nullptr ? option->title : "")
        .I32(option->type)
        .I32(option->cap)
        .I32(option->size)
        .I32(option->constraint_type);
    switch (option->constraint_type) {
    case SANE_CONSTRAINT_STRING_LIST: {
        // The list ends with a null pointer and the count goes ahead of the texts, so it is walked
        // twice.
        uint32_t count = 0;
        for (const SANE_String_Const* choice = option->constraint.string_list; *choice != nullptr; ++choice)
            ++count;
        answer.U32(count);
        for (const SANE_String_Const* choice = option->constraint.string_list; *choice != nullptr; ++choice)
            answer.Text(*choice);
        break;
    }
    case SANE_CONSTRAINT_WORD_LIST: {
        // The first word counts the others.
        const SANE_Int count = option->constraint.word_list[0];
        // For the words {3, 75, 150, 300} this sends 3, then 75, 150 and 300. A negative count is
        // sent as 0, and the loop below does not run.
        answer.U32(static_cast<uint32_t>(count > 0 ? count : 0));
        for (SANE_Int i = 1; i <= count; ++i)
            answer.I32(option->constraint.word_list[i]);
        break;
    }
    case SANE_CONSTRAINT_RANGE:
        answer.I32(option->constraint.range->min).I32(option->constraint.range->max);
        break;
    default:
        break;
    }
}

// One request's answer; false when the helper is to end.
bool AnswerSaneRequest(SaneMessageReader& request, SaneHelperHandles& handles, SaneMessageWriter& answer)
{
    const auto kind = static_cast<SaneRequest>(request.U32());
    if (kind == SaneRequest::Exit)
        return false;
    if (kind == SaneRequest::GetDevices) {
        const SANE_Device** list = nullptr;
        const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
        answer.I32(status);
        uint32_t count = 0;
        // The list is looked at only on success; a failure is answered with its status and a count
        // of 0.
        if (status == SANE_STATUS_GOOD && list != nullptr)
            while (list[count] != nullptr)
                ++count;
        answer.U32(count);
        const auto text = [](SANE_String_Const value) { return std::string(value != nullptr ? value : ""); };
        for (uint32_t i = 0; i < count; ++i)
            answer.Text(text(list[i]->name)).Text(text(list[i]->vendor)).Text(text(list[i]->model)).Text(text(list[i]->type));
        return true;
    }
    if (kind == SaneRequest::Open) {
        SANE_Handle handle = nullptr;
        const std::string name = request.Text();
        SANE_Status status = sane_open(name.c_str(), &handle);
        // A null handle marks a closed slot in the table, so a success without a handle is
        // answered as a failure.
        if (status == SANE_STATUS_GOOD && handle == nullptr)
            status = SANE_STATUS_INVAL;
        answer.I32(status).U32(status == SANE_STATUS_GOOD ? handles.Add(handle) : 0);
        return true;
    }
    // The remaining requests all begin with a device number, read here once; each case then reads
    // its own fields in the order they were sent.
    const uint32_t id = request.U32();
    SANE_Handle handle = handles.Find(id);
    if (handle == nullptr)
        throw sane_message_error("a request for a device that is not open");
    switch (kind) {
    // Nothing is written for a close or a cancel, yet the empty answer is still sent as a length
    // of 0, so requests and answers stay paired.
    case SaneRequest::Close:
        sane_close(handle);
        handles.Remove(id);
        break;
    case SaneRequest::Descriptor:
        AnswerSaneDescriptor(handle, request.I32(), answer);
        break;
    case SaneRequest::GetValue: {
        const SANE_Int index = request.I32();
        const uint32_t size = request.U32();
        // Half of the 16 MiB limit, 8 MiB, leaves ample room in the answer for the status and the
        // length field.
        if (size > kLongestSaneMessage / 2)
            throw sane_message_error("an option larger than any device's");
        // One byte more than the option's size: a text always ends.
        std::vector<uint8_t> value(size + 1, 0);
        const SANE_Status status = sane_control_option(handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr);
        answer.I32(status).Bytes(value.data(), size);
        break;
    }
    case SaneRequest::SetValue: {
        const SANE_Int index = request.I32();
        std::vector<uint8_t> value = request.Bytes(kLongestSaneMessage);
        // Terminates a text value that was sent without its zero byte.
        value.push_back(0);
        answer.I32(sane_control_option(handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr));
        break;
    }
    case SaneRequest::Start:
        answer.I32(sane_start(handle));
        break;
    case SaneRequest::Parameters: {
        SANE_Parameters parameters{};
        // Since C++17 a chain of calls is evaluated from left to right, so the fields are read
        // after sane_get_parameters has filled them. If it fails without touching them, zeros are
        // sent.
        answer.I32(sane_get_parameters(handle, &parameters))
            .I32(parameters.format)
            .I32(parameters.last_frame)
            .I32(parameters.bytes_per_line)
            .I32(parameters.pixels_per_line)
            .I32(parameters.lines)
            .I32(parameters.depth);
        break;
    }
    case SaneRequest::Read: {
        const uint32_t most = request.U32();
        if (most == 0 || most > kLongestSaneMessage / 2)
            throw sane_message_error("a read of no bytes or of more than a message holds");
        std::vector<SANE_Byte> bytes(most);
        SANE_Int length = 0;
        const SANE_Status status = sane_read(handle, bytes.data(), static_cast<SANE_Int>(most), &length);
        // A backend that claims more than it was given room for is cut to the room.
        const std::size_t taken = status == SANE_STATUS_GOOD && length > 0 ? std::min<std::size_t>(length, most) : 0;
        answer.I32(status).Bytes(bytes.data(), taken);
        break;
    }
    case SaneRequest::Cancel:
        sane_cancel(handle);
        break;
    default:
        throw sane_message_error("an unknown request");
    }
    return true;
}

} // namespace

int RunSaneHelper()
{
    // A program that has gone is a failed write, not a signal.
    FailWritesToClosedPipes();
    // The channel is the standard input and output the program gave; a
    // backend that prints to its standard output must not write into it.
    const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return 2;
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // A backend that reads its standard input now meets end of file instead of taking bytes from a
    // request.
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        close(nothing);
    }
    SaneHelperChannel channel(fd);
    SANE_Int version = 0;
    const SANE_Status started = sane_init(&version, nullptr);
    SaneMessageWriter hello;
    hello.I32(started);
    // The status is sent even when SANE did not start, so that the program learns why. That case
    // exits with 0, and 1 means that a good status could not be sent.
    if (!channel.Send(hello) || started != SANE_STATUS_GOOD)
        return started == SANE_STATUS_GOOD ? 1 : 0;
    SaneHelperHandles handles;
    // Stays 0 for an exit request or a failed receive; a malformed request or an unsent answer
    // makes it 1.
    int code = 0;
    std::vector<uint8_t> message;
    for (;;) {
        if (!channel.Receive(message))
            break;
        // Moving leaves the buffer free for reuse, as Receive resizes it before reading into it.
        SaneMessageReader request(std::move(message));
        SaneMessageWriter answer;
        try {
            if (!AnswerSaneRequest(request, handles, answer))
                break;
        } catch (const sane_message_error&) {
            // The partly written answer is dropped: the program sees the channel close instead.
            code = 1;
            break;
        }
        if (!channel.Send(answer)) {
            code = 1;
            break;
        }
    }
    // Handles are no longer valid after sane_exit, so the devices are closed first.
    handles.CloseAll();
    sane_exit();
    close(fd);
    return code;
}

} // namespace QV::Platform
