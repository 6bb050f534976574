// The program's side of the scanner helper: SANE's backends run in a process
// of their own (quorvandale-sane), so that a backend that stalls in a read, or
// crashes, or changes how its threads are cancelled, can only take that
// process with it. One helper serves a SANE session and the devices opened in
// it; the program kills it when the user stops a scan whose device does not
// answer, and the next session or device starts a new one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "platform/sane_helper.h"

namespace QV::Platform {

// The helper program used from now on; an empty path goes back to the helper
// beside the program (or the build folder's, when tests run).
void SetSaneHelper(const std::string& path);
std::string GetSaneHelperPath();

class SaneLink {
public:
    using Clock = ChildProcess::Clock;
    // Asked while a call waits for its answer: when the user asked for the
    // call's scan to be stopped; nothing while they have not.
    using StopProbe = std::function<std::optional<Clock::time_point>()>;

    enum class Outcome {
        Answered,
        Stopped,  // the stop came and the helper did not answer in time: it was killed
        Lost,     // the helper had ended, ended meanwhile, or answered what no helper sends
    };

    // Starts a helper and waits for its SANE to start; null when the helper
    // could not be started or SANE did not start in it.
    static std::shared_ptr<SaneLink> Start();
    // Asks the helper to end SANE and itself, and waits a little for it.
    ~SaneLink();
    SaneLink(const SaneLink&) = delete;
    SaneLink& operator=(const SaneLink&) = delete;

    // Sends the request and waits for its answer. With a probe, a stop it
    // reports gives the helper a moment to answer (a device that is merely
    // slow then ends its scan in order), after which the helper is killed.
    // The moment counts from the stop, not from the call: every call made
    // after it shares the one grace, so that a device that answers each read
    // slowly, but within the grace, cannot keep a stopped scan going.
    Outcome Call(const SaneMessageWriter& request, std::optional<SaneMessageReader>& answer,
                 const StopProbe& stop = {});

    // Whether the helper still serves; once it has gone, every call answers Lost.
    bool IsAlive() const;

    // How long after a stop its calls wait for their answers before the helper is killed.
    static constexpr std::chrono::milliseconds kStopGrace{500};
    // How long a call without a stop waits for its answer: a device's first
    // search of its buses and the network, or a lamp warming up, take seconds;
    // a helper silent for this long is stuck and killed.
    static constexpr std::chrono::minutes kAnswerLimit{5};

private:
    explicit SaneLink(std::unique_ptr<ChildProcess> process) : m_process(std::move(process)) {}
    // The next message; Lost when the helper failed to send it.
    Outcome Receive(std::optional<SaneMessageReader>& answer, const StopProbe& stop);
    // Exactly `size` bytes of it, within the answer's limit or, once the probe
    // reported a stop (at `stopped`), within the stop's grace; a helper that
    // fails to send them is killed.
    Outcome ReceiveBytes(uint8_t* data, std::size_t size, const StopProbe& stop,
                         std::optional<Clock::time_point>& stopped);
    void Kill();

    mutable std::mutex m_mutex;
    std::unique_ptr<ChildProcess> m_process;
    bool m_alive = true;
};

} // namespace QV::Platform
