// What the processor offers to the pixel loops: asked once and cached.
#pragma once

namespace QV::Platform {

// True when the processor has the MMX instructions.
bool ProcessorHasMmx();

} // namespace QV::Platform
