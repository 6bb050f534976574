// "Open With...": the user picks an application for a file in GTK's
// application chooser, and the chosen application is started with the file.
#pragma once

#include <functional>
#include <optional>
#include <string>

class wxWindow;

namespace QV {

// Asks which application opens the file at `path`: the desktop entry id of
// the choice (or the path of its entry file), nothing when the user cancelled.
using ApplicationChooser = std::function<std::optional<std::string>(wxWindow* owner, const std::wstring& path)>;

// GTK's application chooser dialog for the file's type, modal over the
// owner's top-level window (none: over no window).
ApplicationChooser AppChooserDialog();

// Asks `choose` and starts the chosen application with the file. False when
// nothing was chosen or the application could not be started.
bool OpenWith(wxWindow* owner, const std::wstring& path, const ApplicationChooser& choose);

} // namespace QV
