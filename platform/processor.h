// What the processor offers to the pixel loops: asked once and cached.
#pragma once

namespace QV::Platform {

// True when the processor has the MMX instructions.
bool ProcessorHasMmx();
// True when the processor has AVX2, which the resampler's row loops use.
bool ProcessorHasAvx2();

} // namespace QV::Platform
