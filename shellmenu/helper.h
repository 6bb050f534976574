// corvexmenu-open: what the menus of Dolphin and Nemo run for an entry, and
// what registers or removes every menu of the deliverable. Prints its errors on
// standard error; beeps as the Nautilus extension does when an entry did
// nothing: its path is not there, the viewer refused it or cannot be reached.
#pragma once

#include <string>
#include <vector>

namespace Corvexmenu {

enum HelperExit {
    kHelperDone = 0,
    kHelperFailed = 1,     // the path is not there, the viewer refused it or was not reached, or registration failed
    kHelperBadUsage = 2,
};

// Runs the helper with the arguments that follow its name; registration puts
// the extension into `extensionFolder`. Returns the process's exit status.
int RunHelper(const std::vector<std::string>& args, const std::string& extensionFolder);

} // namespace Corvexmenu
