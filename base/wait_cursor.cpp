#include "base/wait_cursor.h"

namespace QV {
namespace {

WaitCursorHook g_waitCursorHook;

} // namespace

void InstallWaitCursorHook(const WaitCursorHook& hook) { g_waitCursorHook = hook; }

CWaitCursor::CWaitCursor()
{
    if (g_waitCursorHook.show != nullptr && g_waitCursorHook.restore != nullptr) {
        g_waitCursorHook.show();
        m_restore = g_waitCursorHook.restore;
    }
}

CWaitCursor::~CWaitCursor()
{
    if (m_restore != nullptr)
        m_restore();
}

} // namespace QV
