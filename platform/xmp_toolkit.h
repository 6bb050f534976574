// Starts and stops the XMP Toolkit (exempi) for the whole process; the
// Application calls these from its start-up and shut-down steps.
#pragma once

namespace QV::Platform {

// Throws std::runtime_error with the toolkit's error code when it cannot start.
void InitialiseXmpToolkit();
void TerminateXmpToolkit();

} // namespace QV::Platform
