/*
 * Answers the instruction checks from a value kept after the first call, and the processor count
 * afresh on each call.
 */
#include "platform/processor.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace QV::Platform {

bool ProcessorHasMmx()
{
#if defined(__i386__) || defined(__x86_64__)
    static const bool hasMmx = __builtin_cpu_supports("mmx");
    return hasMmx;
#else
    return false;
#endif
}

bool ProcessorHasAvx2()
{
#if defined(__i386__) || defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2;
#else
    return false;
#endif
}

int UsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    // Reached when the affinity cannot be read; hardware_concurrency may answer 0, hence the floor
    // of 1.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace QV::Platform
