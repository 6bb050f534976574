// What the save dialog needs of the desktop's file chooser that the toolkit's
// file dialog does not pass on: the text of the name box, the chosen file type
// while the dialog runs, and the notification that the user chose another
// type. Used on the user-interface thread with a dialog that exists.
#pragma once

#include <functional>
#include <string>

class wxFileDialog;

namespace QV {

// The name box as the user sees it (a name, or whatever was typed).
std::wstring GetChooserName(wxFileDialog& dialog);
void SetChooserName(wxFileDialog& dialog, const std::wstring& name);
// The folder the chooser shows; false when it cannot show it.
bool SetChooserFolder(wxFileDialog& dialog, const std::wstring& folder);
// The chosen file's full path, file names that are not UTF-8 included; empty
// when none is chosen.
std::wstring GetChooserPath(wxFileDialog& dialog);
// The chosen type as a 1-based filter position; 0 when none is chosen.
int GetChooserFilterPosition(wxFileDialog& dialog);
// Chooses the type at the position, as the user would (the notification follows).
void SetChooserFilterPosition(wxFileDialog& dialog, int position);

// Calls `changed` after each change of the chosen type, once the toolkit's own
// handling of it has run. Disconnected when the object is destroyed, which
// must happen before the dialog is.
class ChooserFilterWatch {
public:
    ChooserFilterWatch(wxFileDialog& dialog, std::function<void()> changed);
    ~ChooserFilterWatch();
    ChooserFilterWatch(const ChooserFilterWatch&) = delete;
    ChooserFilterWatch& operator=(const ChooserFilterWatch&) = delete;

private:
    static void OnNotify(void* chooser, void* spec, void* self);

    void* m_chooser;
    unsigned long m_handler;
    std::function<void()> m_changed;
};

} // namespace QV
