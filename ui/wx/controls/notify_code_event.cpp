/*
 * Sends a control's notification synchronously and returns the handlers' result, 0 when none is
 * set.
 */
#include "ui/wx/controls/notify_code_event.h"

#include <wx/window.h>

namespace QV {

int SendNotifyCode(wxWindow& control, NotifyCodeEvent& event)
{
    event.SetEventObject(&control);
    control.ProcessWindowEvent(event);
    return event.GetResult();
}

} // namespace QV
