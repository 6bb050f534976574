// The worker threads of the process that have not ended yet, so that the end
// of the process can wait for them: a thread still running while the static
// objects are destroyed would use them after their end (the allocator of item
// lists, the settings). A worker counts itself from the moment it is started
// until the last thing it does.
#pragma once

#include <cstdint>

namespace QV::Platform {

// Called by the starting thread before the worker is made, and by the worker
// (or by the starter, when the worker could not be made) as its very last act.
void CountThreadStart();
void CountThreadEnd();

// Waits until every counted thread has ended, at most `milliseconds`; true
// when none is left.
bool WaitForRunningThreads(uint32_t milliseconds);

} // namespace QV::Platform
