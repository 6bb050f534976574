// The system's wait cursor while a short blocking operation runs on the
// user-interface thread (a folder sort). Libraries below the toolkit show it
// through this hook; the toolkit layer installs the functions that set it and
// put the previous cursor back (base/wx/busy_cursor.h). Without them nothing shows.
#pragma once

namespace QV {

struct WaitCursorHook {
    void (*show)() = nullptr;     // makes the wait cursor current, keeping the one it replaces
    void (*restore)() = nullptr;  // makes the kept cursor current again
};

// Installed once at start-up, before any window exists.
void InstallWaitCursorHook(const WaitCursorHook& hook);

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    void (*m_restore)() = nullptr;
};

} // namespace QV
