// One entry of the "Quorvandale" submenu: its caption, verb and help text, and
// the call it makes to the viewer with the path it acts on. Built by the file
// and folder menus; the Nautilus item that shows it owns it.
#pragma once

#include <string>

#include "shellmenu/viewer_service.h"

namespace Corvexmenu {

class CMenuEntry {
public:
    CMenuEntry(std::string text, std::string verb, std::string helpText, std::string path, ViewerMethod dispid);
    CMenuEntry(const CMenuEntry&) = delete;
    CMenuEntry& operator=(const CMenuEntry&) = delete;

    const std::string& Text() const { return m_text; }
    const std::string& Verb() const { return m_verb; }
    const std::string& HelpText() const { return m_helpText; }
    const std::string& Path() const { return m_path; }
    ViewerMethod Dispid() const { return m_dispid; }

    // Calls the viewer's method with the path, without waiting for it; a beep
    // when the viewer cannot be reached.
    void Invoke() const;

private:
    std::string m_text;      // caption, UTF-8
    std::string m_verb;      // language-independent name of the entry
    std::string m_helpText;  // the tip, UTF-8
    std::string m_path;      // the item to act on, bytes as the file system has them
    ViewerMethod m_dispid;
};

} // namespace Corvexmenu
