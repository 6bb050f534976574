// A stand-in for the scanner helper (quorvandale-sane) that speaks its channel
// but halts in the middle of an answer, as a helper whose backend crashed a
// thread or whose process was stopped might: it finds one grey device,
// "halting", and answers every request for it at once but a read, of which
// it sends the answer's length and then nothing more, until the program closes
// the channel or kills it (or, should neither happen, for a minute). With
// QV_SANE_FAULT_STALLED set to a path, it makes that file once the length is
// sent, so that a test knows the answer has begun.
#include <fcntl.h>
#include <poll.h>
#include <sane/sane.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/sane_helper.h"

namespace {

using QV::Platform::SaneMessageReader;
using QV::Platform::SaneMessageWriter;
using QV::Platform::SaneRequest;

constexpr int kLongestHaltMs = 60 * 1000;

// The channel is the standard input, both ways, as the program starts its helper.
constexpr int kChannel = STDIN_FILENO;

bool ReadAll(void* data, std::size_t size)
{
    auto* at = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t got = read(kChannel, at, size);
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(const void* data, std::size_t size)
{
    const auto* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t put = write(kChannel, at, size);
        if (put <= 0)
            return false;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool Send(const SaneMessageWriter& message)
{
    const uint32_t size = static_cast<uint32_t>(message.Data().size());
    return WriteAll(&size, sizeof size) && WriteAll(message.Data().data(), size);
}

// The length of a read's answer with a row of bytes, and then no more.
void Halt()
{
    SaneMessageWriter answer;
    const std::vector<uint8_t> row(16, 0x80);
    answer.I32(SANE_STATUS_GOOD).Bytes(row.data(), row.size());
    const uint32_t size = static_cast<uint32_t>(answer.Data().size());
    if (!WriteAll(&size, sizeof size))
        return;
    if (const char* marker = std::getenv("QV_SANE_FAULT_STALLED"); marker != nullptr && *marker != '\0') {
        const int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            close(fd);
    }
    // The program sends nothing while it waits for the answer: anything that
    // comes is the channel's end.
    pollfd channel{kChannel, POLLIN, 0};
    poll(&channel, 1, kLongestHaltMs);
}

} // namespace

int main()
{
    SaneMessageWriter hello;
    hello.I32(SANE_STATUS_GOOD);
    if (!Send(hello))
        return 1;
    for (;;) {
        uint32_t size = 0;
        if (!ReadAll(&size, sizeof size) || size > QV::Platform::kLongestSaneMessage)
            return 0;
        std::vector<uint8_t> data(size);
        if (!ReadAll(data.data(), size))
            return 0;
        SaneMessageReader request(std::move(data));
        SaneMessageWriter answer;
        try {
            switch (static_cast<SaneRequest>(request.U32())) {
            case SaneRequest::Exit:
                return 0;
            case SaneRequest::GetDevices:
                answer.I32(SANE_STATUS_GOOD).U32(1).Text("halting").Text("Quorvandale").Text("Halting helper").Text(
                    "flatbed scanner");
                break;
            case SaneRequest::Open:
                answer.I32(SANE_STATUS_GOOD).U32(1);
                break;
            case SaneRequest::Descriptor:  // no options
                answer.U32(0);
                break;
            case SaneRequest::GetValue:
                answer.I32(SANE_STATUS_INVAL).U32(0);
                break;
            case SaneRequest::SetValue:
                answer.I32(SANE_STATUS_INVAL);
                break;
            case SaneRequest::Start:
                answer.I32(SANE_STATUS_GOOD);
                break;
            case SaneRequest::Parameters:  // 16 rows of 16 grey bytes
                answer.I32(SANE_STATUS_GOOD).I32(SANE_FRAME_GRAY).I32(SANE_TRUE).I32(16).I32(16).I32(16).I32(8);
                break;
            case SaneRequest::Read:
                Halt();
                return 0;
            default:  // Close and Cancel answer nothing
                break;
            }
        } catch (const QV::Platform::sane_message_error&) {
            return 1;
        }
        if (!Send(answer))
            return 1;
    }
}
