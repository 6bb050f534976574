// A helper program run as a child process with limits, talked to through one
// socket that is its standard input and output. Reads and writes wait at most
// until a deadline; the owner kills the child when it goes. Used by the formats
// library to decode untrusted files outside the program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace QV::Platform {

// Where a helper program named `name` is: beside the running program, or,
// when the program is a test or a benchmark in the build tree and nothing of
// that name stands beside it, at `buildFolderPath` (the build folder's helper,
// null when there is none). The path beside the program when neither exists.
std::string HelperProgramPath(const char* name, const char* buildFolderPath);

// A helper's own end of its channel, blocking: every byte read or written, or
// false when the other end closed it (or it failed).
bool ReadExactly(int fd, void* data, std::size_t size);
bool WriteExactly(int fd, const void* data, std::size_t size);

struct ChildLimits {
    uint64_t addressSpaceBytes = 0;  // RLIMIT_AS; 0: none
    uint64_t cpuSeconds = 0;         // the soft RLIMIT_CPU, which the child may raise; 0: none
};

enum class ChildIo {
    Done,      // every byte went through
    Closed,    // the child closed its end or ended
    TimedOut,  // the deadline passed first
};

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // The descriptor a child finds `shared` as (Start's last argument).
    static constexpr int kSharedFd = 3;

    // Starts the program (no arguments, the environment inherited, standard
    // error shared with this process) with the limits; `shared`, unless -1,
    // becomes the child's descriptor kSharedFd. Null when the program cannot
    // be started; `error` then says why.
    static std::unique_ptr<ChildProcess> Start(const std::string& path, const ChildLimits& limits, std::string& error,
                                               int shared = -1);
    // Kills the child if it still runs and collects it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    ChildIo Write(const void* data, std::size_t size, Clock::time_point deadline);
    // Hands the child a duplicate of the descriptor, with one byte of data
    // that the child takes with ReceiveDescriptor.
    ChildIo SendDescriptor(int fd, Clock::time_point deadline);
    ChildIo Read(void* data, std::size_t size, Clock::time_point deadline);
    // Up to `size` bytes, at least one; 0 when the child closed or the deadline passed.
    std::size_t ReadSome(void* data, std::size_t size, Clock::time_point deadline, ChildIo& io);

    // Kills the child (SIGKILL) and collects it; says how it ended: "ended
    // with code 1", "killed by signal 6 (Aborted)". Called again, the same text.
    std::string KillAndDescribe();
    // Collects a child that closed its end, waiting for it to end until the
    // deadline (then killing it); the same text.
    std::string WaitAndDescribe(Clock::time_point deadline);
    // Whether the child has ended (collecting it when it has), without waiting.
    bool HasEnded();
    pid_t Pid() const { return m_pid; }

private:
    ChildProcess(pid_t pid, int socket) : m_pid(pid), m_socket(socket) {}
    std::string Describe(int status) const;
    // All the bytes, the descriptor (unless -1) with the first of them.
    ChildIo Send(const void* data, std::size_t size, int fd, Clock::time_point deadline);

    pid_t m_pid;
    int m_socket;
    bool m_collected = false;
    std::string m_ending;
};

// The child's end: the descriptor the parent sent with SendDescriptor through
// the socket, owned by the caller; -1 when the next byte carries none or the
// socket closed. Waits for the parent.
int ReceiveDescriptor(int socket);

} // namespace QV::Platform
