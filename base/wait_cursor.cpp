/*
 * Keeps one process-wide pair of functions; a CWaitCursor calls the first when made and the second
 * when destroyed.
 */
#include "base/wait_cursor.h"

#include "platform/seam.h"

namespace QV {
namespace {

Seam<WaitCursorHook> g_waitCursorHook{"WaitCursorHook"};

} // namespace

void InstallWaitCursorHook(const WaitCursorHook& hook)
{
    if (hook.show != nullptr && hook.restore != nullptr)
        g_waitCursorHook.Install(hook);
    else
        g_waitCursorHook.Reset();
}

CWaitCursor::CWaitCursor()
{
    const WaitCursorHook hook = g_waitCursorHook.Get();
    if (hook.show != nullptr && hook.restore != nullptr) {
        hook.show();
        // Kept per object, so the destructor undoes the show that ran even if the hook changes
        // meanwhile.
        m_restore = hook.restore;
    }
}

CWaitCursor::~CWaitCursor()
{
    if (m_restore != nullptr)
        m_restore();
}

} // namespace QV
