#include "base/wx/busy_cursor.h"

#include <wx/thread.h>
#include <wx/utils.h>

#include "base/wait_cursor.h"

namespace QV {

void InstallBusyCursor()
{
    // A folder sort also runs on the web gallery's page threads, which must not
    // touch the toolkit; there the cursor stays as it is.
    InstallWaitCursorHook({[] {
                               if (wxIsMainThread())
                                   wxBeginBusyCursor();
                           },
                           [] {
                               if (wxIsMainThread())
                                   wxEndBusyCursor();
                           }});
}

} // namespace QV
