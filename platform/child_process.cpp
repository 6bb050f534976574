/*
 * Runs a helper program on one end of a socket pair and gives the parent deadline-bound transfers,
 * descriptor passing and a text for how the child ended. Start forks, and a close-on-exec pipe
 * tells it whether exec worked. The parent's socket is non-blocking, so Send and ReadSome try the
 * transfer first and go to WaitFor when the kernel would block. The methods that collect the child
 * set m_collected and m_ending together, and check m_collected first, because a collected pid may
 * be given to another process. ReadExactly, WriteExactly and ReceiveDescriptor serve the helper's
 * blocking end.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace QV::Platform {
namespace {

// Milliseconds left until the deadline, for poll; 0 once it has passed.
int MillisecondsLeft(ChildProcess::Clock::time_point deadline)
{
    // The cast drops fractions, so less than a millisecond left counts as 0 and poll then checks
    // once without sleeping.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now());
    if (left.count() <= 0)
        return 0;
    // Poll takes an int: a longer wait is cut to INT32_MAX milliseconds, about 24.8 days.
    return left.count() > INT32_MAX ? INT32_MAX : static_cast<int>(left.count());
}

// Waits until the socket is ready for the events; false when the deadline passed.
bool WaitFor(int socket, short events, ChildProcess::Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{socket, events, 0};
        // The time left is worked out anew each round, so signals that interrupt poll cannot
        // stretch the wait. Even after the deadline a socket that is already ready still counts as
        // ready.
        const int ready = poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return true;  // the next transfer reports the error
    }
}

} // namespace

// Loops because a stream may deliver fewer bytes than asked. A size of 0 succeeds without a call;
// on false, the bytes read so far stay in the buffer.
bool ReadExactly(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 is the end of the stream: the other side closed before all the bytes came.
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The counterpart of ReadExactly: a short write goes on from the first byte not yet taken.
bool WriteExactly(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t sent = ::write(fd, bytes, size);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

std::string HelperProgramPath(const char* name, const char* buildFolderPath)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, self is empty and this is the bare name; the error check below
    // then skips the test, which would look in the current folder.
    const fs::path beside = self.parent_path() / name;
    if (!error && fs::exists(beside, error))
        return beside.string();
    if (buildFolderPath != nullptr && fs::exists(buildFolderPath, error))
        return buildFolderPath;
    return beside.string();
}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& path, const ChildLimits& limits,
                                                  std::string& error, int shared)
{
    int sockets[2] = {-1, -1};
    // Close-on-exec keeps both ends out of programs that other threads start meanwhile. The dup2
    // copies in the child do not carry the flag, so they survive exec.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return nullptr;
    }
    // Everything the child needs is made before the fork: after it, in a
    // program with threads, only async-signal-safe calls are allowed.
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    // Soft and hard limit are equal, so an unprivileged child cannot raise its memory limit again.
    const rlimit memory{limits.addressSpaceBytes, limits.addressSpaceBytes};
    // At the soft limit the kernel sends SIGXCPU, which by default ends the child and shows up in
    // Describe as a signal.
    const rlimit cpu{limits.cpuSeconds, RLIM_INFINITY};
    // The failure pipe and the socket are moved above the descriptors the
    // child sets up, so that setting those up cannot close them.
    constexpr int kAboveChildFds = 10;
    int failure[2] = {-1, -1};
    if (pipe2(failure, O_CLOEXEC) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        close(sockets[0]);
        close(sockets[1]);
        return nullptr;
    }
    // The child's two ends alone need moving. With 10 and 11 free, the pipe goes to 10 and the
    // socket to 11. When the duplication fails, the old number stays in use.
    for (int* fd : {&failure[1], &sockets[1]}) {
        const int moved = fcntl(*fd, F_DUPFD_CLOEXEC, kAboveChildFds);
        if (moved >= 0) {
            close(*fd);
            *fd = moved;
        }
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(sockets[1], STDIN_FILENO);
        dup2(sockets[1], STDOUT_FILENO);
        // dup2 onto itself would keep the close-on-exec flag.
        if (shared == kSharedFd)
            fcntl(kSharedFd, F_SETFD, 0);
        else if (shared >= 0)
            dup2(shared, kSharedFd);
        if (limits.addressSpaceBytes != 0)
            setrlimit(RLIMIT_AS, &memory);
        if (limits.cpuSeconds != 0)
            setrlimit(RLIMIT_CPU, &cpu);
        // The parent's other descriptors stay with the parent; the failure
        // pipe closes itself at exec.
        const auto first = static_cast<unsigned>(shared >= 0 ? kSharedFd + 1 : kSharedFd);
        const auto keep = static_cast<unsigned>(failure[1]);
        // Two ranges leave a gap for the failure pipe: with the pipe at 10 and a shared
        // descriptor, 4 to 9 and then 11 upwards are closed. The socket's original number goes
        // too, as its copies are already at 0 and 1.
        syscall(SYS_close_range, first, keep - 1, 0u);
        syscall(SYS_close_range, keep + 1, ~0u, 0u);
        signal(SIGPIPE, SIG_DFL);
        execv(path.c_str(), argv);
        // Reached when execv failed, since it does not return otherwise. The code is saved before
        // write can change errno.
        const int code = errno;
        (void)!write(failure[1], &code, sizeof code);
        // Not exit, which would run the parent's exit handlers and flush its copied stdio buffers
        // in the child.
        _exit(127);
    }
    // The parent must drop its copies of the child's ends: with the pipe's write end still open
    // here, the read below would never see the end of the stream, and with the socket's, a child
    // that ended would not look closed.
    close(sockets[1]);
    close(failure[1]);
    if (pid < 0) {
        error = std::string("fork failed: ") + std::strerror(errno);
        close(sockets[0]);
        close(failure[0]);
        return nullptr;
    }
    // The failure pipe closes at a successful exec, or brings exec's error.
    int code = 0;
    ssize_t got = 0;
    do {
        got = read(failure[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    close(failure[0]);
    // A whole int means that exec failed; a successful exec gives 0 bytes. The child is exiting by
    // then, so the wait is short and leaves no zombie.
    if (got == static_cast<ssize_t>(sizeof code)) {
        error = path + ": " + std::strerror(code);
        close(sockets[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return nullptr;
    }
    // The flag belongs to this end of the pair, so the child's standard input and output stay
    // blocking.
    fcntl(sockets[0], F_SETFL, fcntl(sockets[0], F_GETFL) | O_NONBLOCK);
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, sockets[0]));
}

ChildProcess::~ChildProcess()
{
    // Ends and collects the child first, so no process is left behind when the socket goes; a
    // child already collected is not signalled again.
    KillAndDescribe();
    close(m_socket);
}

ChildIo ChildProcess::Write(const void* data, std::size_t size, Clock::time_point deadline)
{
    return Send(data, size, -1, deadline);
}

ChildIo ChildProcess::SendDescriptor(int fd, Clock::time_point deadline)
{
    // Ancillary data on a stream socket needs at least one ordinary byte to travel with.
    // ReceiveDescriptor consumes the byte without looking at its value.
    const char byte = 'D';
    return Send(&byte, 1, fd, deadline);
}

// Sends until all is taken, the channel closes or the deadline passes. After TimedOut or Closed
// part of the data may have gone, and the count is not reported, so the caller cannot resume the
// message.
ChildIo ChildProcess::Send(const void* data, std::size_t size, int fd, Clock::time_point deadline)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    while (size > 0) {
        iovec part{const_cast<uint8_t*>(bytes), size};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        if (fd >= 0) {
            // The descriptor goes with the first byte that goes.
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
        }
        // MSG_NOSIGNAL: a child that died is a closed channel, not a SIGPIPE.
        const ssize_t sent = sendmsg(m_socket, &message, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
            // The descriptor has gone with these bytes. If 40 of 100 were taken, the next round
            // sends the other 60 without it, or the child would get a second duplicate.
            fd = -1;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(m_socket, POLLOUT, deadline))
                return ChildIo::TimedOut;
            continue;
        }
        return ChildIo::Closed;
    }
    return ChildIo::Done;
}

int ReceiveDescriptor(int socket)
{
    char byte = 0;
    // Room for a single byte, so that data following the descriptor stays in the socket for the
    // next read.
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do {
        // The received descriptor is close-on-exec from the start, with no gap in which another
        // thread's exec could inherit it.
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got != 1)
        return -1;
    int fd = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // Every descriptor that came is closed but the first, which is kept.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int received = -1;
            std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof received);
            if (fd < 0)
                fd = received;
            else
                close(received);
        }
    }
    // Truncated control data means more was sent than fitted; the kept descriptor is closed rather
    // than returned from an incomplete set.
    if ((message.msg_flags & MSG_CTRUNC) != 0 && fd >= 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::size_t ChildProcess::ReadSome(void* data, std::size_t size, Clock::time_point deadline, ChildIo& io)
{
    for (;;) {
        // Tries before waiting, so data already there is returned even after the deadline.
        const ssize_t got = recv(m_socket, data, size, 0);
        if (got > 0) {
            io = ChildIo::Done;
            return static_cast<std::size_t>(got);
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(m_socket, POLLIN, deadline)) {
                io = ChildIo::TimedOut;
                return 0;
            }
            continue;
        }
        io = ChildIo::Closed;
        return 0;
    }
}

// Repeats ReadSome against one deadline for the whole block. On a result other than Done the
// buffer may be partly filled.
ChildIo ChildProcess::Read(void* data, std::size_t size, Clock::time_point deadline)
{
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        ChildIo io = ChildIo::Done;
        const std::size_t got = ReadSome(bytes, size, deadline, io);
        if (got == 0)
            return io;
        bytes += got;
        size -= got;
    }
    return ChildIo::Done;
}

std::string ChildProcess::Describe(int status) const
{
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        const char* name = strsignal(number);
        return "killed by signal " + std::to_string(number) + (name != nullptr ? std::string(" (") + name + ")" : "");
    }
    return "ended with code " + std::to_string(WEXITSTATUS(status));
}

// Once collected, returns the stored text without touching the pid, so repeated calls and the
// destructor cannot signal an unrelated process.
std::string ChildProcess::KillAndDescribe()
{
    if (m_collected)
        return m_ending;
    int status = 0;
    // A child that has already ended is described as it ended.
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) {
        // A child that ends between the check and this call is still an uncollected zombie, so its
        // pid is still its own and the wait gives its real ending.
        kill(m_pid, SIGKILL);
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_collected = true;
    m_ending = Describe(status);
    return m_ending;
}

bool ChildProcess::HasEnded()
{
    if (m_collected)
        return true;
    int status = 0;
    pid_t done = 0;
    do {
        done = waitpid(m_pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    // 0 means still running. Nothing is stored then, so a later call asks again.
    if (done != m_pid)
        return false;
    m_collected = true;
    m_ending = Describe(status);
    return true;
}

std::string ChildProcess::WaitAndDescribe(Clock::time_point deadline)
{
    if (m_collected)
        return m_ending;
    int status = 0;
    // A child that closed its end is usually ending; one that goes on running
    // is killed at the deadline.
    for (;;) {
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid)
            break;
        // KillAndDescribe checks once more before killing, so a child that ends right at the
        // deadline is still described by its own ending.
        if ((done < 0 && errno != EINTR) || Clock::now() >= deadline)
            return KillAndDescribe();
        // Sleeps a millisecond between checks, since waitpid has no timeout of its own.
        usleep(1000);
    }
    m_collected = true;
    m_ending = Describe(status);
    return m_ending;
}

} // namespace QV::Platform
