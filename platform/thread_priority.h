// Thread priorities as the program names them, applied to the calling thread as
// a nice value. Raising a thread above normal needs privileges the program does
// not ask for, so those levels run at normal priority.
#pragma once

namespace QV::Platform {

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;

// False when the system refused; the thread then keeps its priority.
bool SetCurrentThreadPriority(int priority);

} // namespace QV::Platform
