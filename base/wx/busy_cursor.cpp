#include "base/wx/busy_cursor.h"

#include <wx/utils.h>

#include "base/wait_cursor.h"

namespace QV {

void InstallBusyCursor()
{
    InstallWaitCursorHook({[] { wxBeginBusyCursor(); }, [] { wxEndBusyCursor(); }});
}

} // namespace QV
