#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace QV::Platform {
namespace {

// Nice steps below the process's own value for each level under normal.
constexpr int kNicePerLevel = 5;

} // namespace

bool SetCurrentThreadPriority(int priority)
{
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, 0);
    if (processNice == -1 && errno != 0)
        return false;
    const int levelsBelowNormal = std::max(0, -priority);
    const int nice = std::min(19, processNice + levelsBelowNormal * kNicePerLevel);
    // On Linux a thread id names one thread for PRIO_PROCESS.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

} // namespace QV::Platform
