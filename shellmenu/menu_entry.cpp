/*
 * Keeps what one menu item shows and acts on, and when it is chosen starts the viewer call, whose
 * callback stays silent on delivery and otherwise logs the reason and beeps.
 */
#include "shellmenu/menu_entry.h"

#include <glib.h>

#include <utility>

#include "shellmenu/beep.h"

namespace Corvexmenu {

CMenuEntry::CMenuEntry(std::string text, std::string verb, std::string helpText, std::string path,
                       ViewerMethod dispid)
    : m_text(std::move(text)), m_verb(std::move(verb)), m_helpText(std::move(helpText)), m_path(std::move(path)),
      m_dispid(dispid)
{
}

void CMenuEntry::Invoke() const
{
    // The callback copies the method rather than capturing this, so it does not need the entry to
    // outlive the call.
    CallViewer(m_dispid, m_path, [method = m_dispid](CallOutcome outcome, const std::string& error) {
        if (outcome == CallOutcome::Delivered)
            return;
        // Nautilus shows no message for it; the log keeps the reason.
        if (outcome == CallOutcome::Refused)
            g_message("The viewer refused %s: %s", MethodName(method), error.c_str());
        else
            g_message("Cannot reach the viewer for %s: %s", MethodName(method), error.c_str());
        Beep();
    });
}

} // namespace Corvexmenu
