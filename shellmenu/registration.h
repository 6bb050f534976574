// Installs and removes the context menus: the Nautilus extension in Nautilus's
// extension folder (the system's, so only root may change it), and the menus
// of KDE's Dolphin (service menus) and of Nemo (actions), which run
// corvexmenu-open, in the user's data folder. Run by corvexmenu-open
// --register and --unregister.
#pragma once

#include <stdexcept>
#include <string>

namespace Corvexmenu {

struct RegistrationPlaces {
    std::string extensionFolder;  // where Nautilus loads extensions from
    std::string dataHome;         // the user's data folder ($XDG_DATA_HOME)
    std::string module;           // the built extension, to be copied
    std::string helper;           // corvexmenu-open, which the other menus run: absolute
};

class RegistrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file name of the extension in Nautilus's folder.
inline constexpr const char* kModuleFileName = "libcorvexmenu.so";

// Writes the user's Dolphin and Nemo menus, then copies the extension into
// Nautilus's folder; files already there are replaced whole, never rewritten
// in place (a running Nautilus has the extension mapped). Throws
// RegistrationError naming the file and the fault; when only the extension
// fails (a user without root), the user's menus stay registered.
void Register(const RegistrationPlaces& places);

// Removes what Register writes; files already gone are no fault, folders are
// left. Throws RegistrationError naming the file and the fault.
void Unregister(const RegistrationPlaces& places);

} // namespace Corvexmenu
