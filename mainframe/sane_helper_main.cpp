// The scanner helper: runs SANE and its backends for the program, in a process
// of its own, so that a backend that stalls or crashes can only end this
// process. Started by the program (platform/sane_link.h), never by a user.
#include <dlfcn.h>
#include <pthread.h>

#include "platform/sane_helper.h"

// SANE's backends read a scan on a thread of their own, which SANE's thread
// helper switches to asynchronous cancellation; a backend cancels that thread
// when the scan is cancelled, and the test backend at the end of every scan,
// in the very read that hands over the last bytes. Cancelled asynchronously,
// a thread may stop inside malloc or free while it holds its allocator's
// lock; its exit then waits for that lock for ever, and so does the join in
// sane_read or sane_cancel, and with it the scan. This definition comes
// before the C library's for every library the helper loads, so a request
// for asynchronous cancellation keeps it deferred: the reader then ends at
// its next write to the backend's pipe or its next wait, never in the middle
// of the allocator. It is defined here, in the helper, which loads nothing
// but SANE and its backends: the program itself and the libraries it loads
// keep the C library's own call.
extern "C" int pthread_setcanceltype(int type, int* oldType)
{
    using SetCancelType = int (*)(int, int*);
    static const auto setCancelType = reinterpret_cast<SetCancelType>(::dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return setCancelType(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldType);
}

#if defined(__SANITIZE_ADDRESS__)
// SANE unloads its backends at sane_exit, before the leak check at the
// helper's end. A backend's reader thread, cancelled at sane_cancel, leaves
// its buffers behind (the backend's own memory, which never reaches the
// program); kept loaded, the backend is named in the report, where
// tests/sanitizer/lsan.supp passes over it by that name, instead of a frame
// of an unloaded module that nothing can name. Only the sanitised build keeps
// its modules so; the process ends right after.
extern "C" int dlclose(void*)
{
    return 0;
}
#endif

int main()
{
    return QV::Platform::RunSaneHelper();
}
