#include "platform/closed_pipes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace QV::Platform {
namespace {

// The exit status of a child process, or -(signal) when a signal ended it.
int StatusOf(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
        ;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(ClosedPipes, AWriteToAPipeWithoutReaderFailsAndTheProcessGoesOn)
{
    // In a child that starts with the default action, which would end it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        FailWritesToClosedPipes();
        int ends[2];
        if (::pipe(ends) != 0)
            ::_exit(2);
        ::close(ends[0]);
        const char byte = 'x';
        const bool failed = ::write(ends[1], &byte, 1) < 0 && errno == EPIPE;
        ::_exit(failed ? 0 : 1);
    }
    EXPECT_EQ(StatusOf(child), 0) << "-" << SIGPIPE << " is death by SIGPIPE";
}

TEST(ClosedPipes, AProgramStartedAfterwardsStillDiesOfSigpipe)
{
    FailWritesToClosedPipes();
    const char* argv[] = {"/bin/sh", "-c", "kill -PIPE $$", nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    EXPECT_EQ(StatusOf(child), -SIGPIPE);
}

} // namespace
} // namespace QV::Platform
