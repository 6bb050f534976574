// What the processor offers: the instructions the pixel loops use (asked once
// and cached) and the cores this process may run on.
#pragma once

namespace QV::Platform {

// True when the processor has the MMX instructions.
bool ProcessorHasMmx();
// True when the processor has AVX2, which the resampler's row loops use.
bool ProcessorHasAvx2();
// The processors this process may run on now (its affinity: a process pinned
// to two cores gets 2), at least 1.
int UsableProcessorCount();

} // namespace QV::Platform
