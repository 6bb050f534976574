#include "platform/sane_link.h"

#include <algorithm>

namespace QV::Platform {
namespace {

using Clock = SaneLink::Clock;

// How often a wait for an answer looks whether a stop came.
constexpr auto kStopLook = std::chrono::milliseconds(50);
// How long a helper asked to end is given to close its devices.
constexpr auto kEndingWait = std::chrono::seconds(3);

std::mutex g_helperMutex;
std::string g_helperPath;

// Beside the program; when the program is a test in the build tree, the
// build folder's helper.
std::string DefaultSaneHelperPath()
{
#ifdef QV_BUILD_FOLDER_SANE_HELPER
    return HelperProgramPath(kSaneHelperName, QV_BUILD_FOLDER_SANE_HELPER);
#else
    return HelperProgramPath(kSaneHelperName, nullptr);
#endif
}

} // namespace

void SetSaneHelper(const std::string& path)
{
    const std::lock_guard lock(g_helperMutex);
    g_helperPath = path;
}

std::string GetSaneHelperPath()
{
    const std::lock_guard lock(g_helperMutex);
    return g_helperPath.empty() ? DefaultSaneHelperPath() : g_helperPath;
}

std::shared_ptr<SaneLink> SaneLink::Start()
{
    std::string error;
    std::unique_ptr<ChildProcess> process = ChildProcess::Start(GetSaneHelperPath(), {}, error);
    if (!process)
        return nullptr;
    std::shared_ptr<SaneLink> link(new SaneLink(std::move(process)));
    // The helper's first message: whether SANE started in it.
    std::optional<SaneMessageReader> hello;
    const std::lock_guard lock(link->m_mutex);
    try {
        if (link->Receive(hello, {}) != Outcome::Answered || hello->I32() != 0)
            return nullptr;
    } catch (const sane_message_error&) {
        return nullptr;
    }
    return link;
}

SaneLink::~SaneLink()
{
    if (!m_alive)
        return;
    SaneMessageWriter exit;
    exit.U32(static_cast<uint32_t>(SaneRequest::Exit));
    const uint32_t size = static_cast<uint32_t>(exit.Data().size());
    const auto deadline = Clock::now() + kEndingWait;
    if (m_process->Write(&size, sizeof size, deadline) == ChildIo::Done &&
        m_process->Write(exit.Data().data(), size, deadline) == ChildIo::Done)
        m_process->WaitAndDescribe(deadline);
    // The process's owner kills a helper that is still there.
}

bool SaneLink::IsAlive() const
{
    const std::lock_guard lock(m_mutex);
    return m_alive;
}

void SaneLink::Kill()
{
    m_process->KillAndDescribe();
    m_alive = false;
}

SaneLink::Outcome SaneLink::Call(const SaneMessageWriter& request, std::optional<SaneMessageReader>& answer,
                                 const StopProbe& stop)
{
    answer.reset();
    const std::lock_guard lock(m_mutex);
    if (!m_alive)
        return Outcome::Lost;
    const uint32_t size = static_cast<uint32_t>(request.Data().size());
    const auto deadline = Clock::now() + kAnswerLimit;
    if (m_process->Write(&size, sizeof size, deadline) != ChildIo::Done ||
        m_process->Write(request.Data().data(), size, deadline) != ChildIo::Done) {
        Kill();
        return Outcome::Lost;
    }
    return Receive(answer, stop);
}

SaneLink::Outcome SaneLink::Receive(std::optional<SaneMessageReader>& answer, const StopProbe& stop)
{
    // A call made after the stop has only what is left of the grace.
    std::optional<Clock::time_point> stopped;
    if (stop)
        stopped = stop();
    uint32_t size = 0;
    Outcome outcome = ReceiveBytes(reinterpret_cast<uint8_t*>(&size), sizeof size, stop, stopped);
    if (outcome != Outcome::Answered)
        return outcome;
    if (size > kLongestSaneMessage) {
        Kill();
        return Outcome::Lost;
    }
    std::vector<uint8_t> data(size);
    // The rest of an answer that has begun comes at once; a helper that stops
    // in the middle of one is stuck, and a stop gives it no longer than it
    // gives a helper that has not begun.
    outcome = ReceiveBytes(data.data(), size, stop, stopped);
    if (outcome != Outcome::Answered)
        return outcome;
    answer.emplace(std::move(data));
    return Outcome::Answered;
}

SaneLink::Outcome SaneLink::ReceiveBytes(uint8_t* data, std::size_t size, const StopProbe& stop,
                                         std::optional<Clock::time_point>& stopped)
{
    const auto deadline = Clock::now() + kAnswerLimit;
    std::size_t got = 0;
    while (got < size) {
        // The grace after a stop, else the answer's limit, looked at in slices.
        const auto end = stopped ? *stopped + kStopGrace : deadline;
        const auto slice = stop ? std::min(end, Clock::now() + kStopLook) : end;
        ChildIo io = ChildIo::Done;
        got += m_process->ReadSome(data + got, size - got, slice, io);
        if (io == ChildIo::Done)
            continue;
        if (io == ChildIo::Closed || Clock::now() >= end) {
            Kill();
            return io == ChildIo::TimedOut && stopped ? Outcome::Stopped : Outcome::Lost;
        }
        if (stop && !stopped)
            stopped = stop();
    }
    return Outcome::Answered;
}

} // namespace QV::Platform
