#include "platform/processor.h"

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

} // namespace QV::Platform
