// What corvexmenu-open is asked to do, read from its argument vector as the
// menus of KDE's Dolphin and of Nemo write it:
//   corvexmenu-open --view | --fullscreen | --browse | --slideshow PATH...
//   corvexmenu-open --register | --unregister
// Everything after the action is a path, even when it starts with '-'; only
// the first path is acted on, as the file manager's menu acts on the first
// selected item.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "shellmenu/viewer_service.h"

namespace Corvexmenu {

struct HelperCommand {
    enum class Kind { Call, Register, Unregister };
    Kind kind = Kind::Call;
    ViewerMethod method = ViewerMethod::OpenFolder;  // for Call
    std::string path;                                 // for Call: absolute
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The forms above, for an error message.
extern const char* const kHelperUsage;

// Reads the arguments that follow the program's name; a relative path is
// taken from the current folder, since the viewer runs elsewhere. Throws
// UsageError for anything else.
HelperCommand ParseHelperArguments(const std::vector<std::string>& args);

} // namespace Corvexmenu
