#include "shellmenu/registration.h"

#include <errno.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <span>
#include <string_view>
#include <vector>

#include "shellmenu/menu_table.h"

namespace Corvexmenu {
namespace {

// Dolphin reads service menus of the user from here, and only executable ones.
constexpr const char* kServiceMenuFolder = "kio/servicemenus";
constexpr int kServiceMenuMode = 0755;
constexpr const char* kNemoActionFolder = "nemo/actions";
constexpr int kTextFileMode = 0644;
constexpr int kModuleMode = 0644;
constexpr int kFolderMode = 0755;

// One menu of Dolphin, with its file and the MIME types it shows for (Dolphin
// chooses by type, not by extension), and Nemo's filter for the same items.
struct ServiceMenu {
    const char* fileName;
    const char* mimeTypes;
    std::string nemoExtensions;
    std::span<const MenuRow> rows;
};

std::string Join(const std::string& folder, const std::string& name)
{
    g_autofree char* path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
    return path;
}

// Nemo's extension filter for image files: the extensions without their dot,
// each ended by ';'.
std::string NemoImageExtensions()
{
    std::string list;
    for (const char* extension : kImageExtensions)
        list += std::string(extension + 1) + ";";
    return list;
}

std::vector<ServiceMenu> ServiceMenus()
{
    return {
        {"corvexmenu-file.desktop", "image/jpeg;image/gif;image/png;image/bmp;image/tiff;", NemoImageExtensions(),
         kFileMenuRows},
        {"corvexmenu-folder.desktop", "inode/directory;", "dir;", kFolderMenuRows},
    };
}

std::string NemoActionFile(const MenuRow& row)
{
    g_autofree char* id = g_ascii_strdown(VerbId(row.verb).c_str(), -1);
    return std::string("corvexmenu-") + id + ".nemo_action";
}

// The helper as the program of an Exec line, quoted where it must be as the
// desktop entry format says (which Nemo's Exec also follows): inside double
// quotes a backslash goes before '"', '`', '$' and '\'; a '%' is doubled, or it
// would start a field code.
std::string ExecProgram(const std::string& path)
{
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    if (path.find_first_of(kReserved) == std::string::npos)
        return quoted;
    return "\"" + quoted + "\"";
}

std::string ExecLine(const std::string& helper, const MenuRow& row)
{
    // Every selected path as an argument of its own; the helper acts on the first.
    return ExecProgram(helper) + " " + row.helperSwitch + " %F";
}

std::string KeyFileText(GKeyFile* file)
{
    gsize length = 0;
    g_autofree char* text = g_key_file_to_data(file, &length, nullptr);
    return std::string(text, length);
}

std::string ServiceMenuText(const ServiceMenu& menu, const std::string& helper)
{
    g_autoptr(GKeyFile) file = g_key_file_new();
    const char* entry = "Desktop Entry";
    g_key_file_set_string(file, entry, "Type", "Service");
    g_key_file_set_string(file, entry, "X-KDE-ServiceTypes", "KonqPopupMenu/Plugin");
    g_key_file_set_string(file, entry, "MimeType", menu.mimeTypes);
    std::string actions;
    for (const MenuRow& row : menu.rows)
        actions += VerbId(row.verb) + ";";
    g_key_file_set_string(file, entry, "Actions", actions.c_str());
    g_key_file_set_string(file, entry, "X-KDE-Submenu", kSubmenuCaption);
    for (const MenuRow& row : menu.rows) {
        const std::string group = "Desktop Action " + VerbId(row.verb);
        g_key_file_set_string(file, group.c_str(), "Name", row.caption);
        g_key_file_set_string(file, group.c_str(), "Exec", ExecLine(helper, row).c_str());
    }
    return KeyFileText(file);
}

// Nemo shows each action as an item of its own, with the tip in the status
// bar; "%f" there is the first selected item's name.
std::string NemoActionText(const ServiceMenu& menu, const MenuRow& row, const std::string& helper)
{
    g_autoptr(GKeyFile) file = g_key_file_new();
    const char* action = "Nemo Action";
    std::string comment = row.helpFormat;
    comment.replace(comment.find("%s"), 2, "%f");
    g_key_file_set_string(file, action, "Name", row.caption);
    g_key_file_set_string(file, action, "Comment", comment.c_str());
    g_key_file_set_string(file, action, "Exec", ExecLine(helper, row).c_str());
    g_key_file_set_string(file, action, "Selection", "notnone");
    g_key_file_set_string(file, action, "Extensions", menu.nemoExtensions.c_str());
    return KeyFileText(file);
}

// Where the fault lies: a folder of the system says that only root may write it.
enum class Place { User, System };

[[noreturn]] void Fail(const std::string& path, const GError* error, Place place = Place::User)
{
    g_autofree char* shown = g_filename_display_name(path.c_str());
    std::string message = std::string(shown) + ": " + error->message;
    if (place == Place::System &&
        (g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_ACCES) || g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_PERM)))
        message += " (Nautilus loads extensions only from this folder of the system: run as root)";
    throw RegistrationError(message);
}

[[noreturn]] void FailErrno(const std::string& path, int code, Place place = Place::User)
{
    g_autoptr(GError) error = g_error_new_literal(G_FILE_ERROR, g_file_error_from_errno(code), g_strerror(code));
    Fail(path, error, place);
}

void MakeFolder(const std::string& folder, Place place = Place::User)
{
    if (g_mkdir_with_parents(folder.c_str(), kFolderMode) != 0)
        FailErrno(folder, errno, place);
}

// Replaces the file whole: written beside it under another name, then renamed
// over it, so that no reader ever sees it half written.
void WriteFile(const std::string& path, const std::string& contents, int mode, Place place = Place::User)
{
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents_full(path.c_str(), contents.data(), static_cast<gssize>(contents.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, mode, &error))
        Fail(path, error, place);
}

void RemoveFile(const std::string& path, Place place = Place::User)
{
    if (g_remove(path.c_str()) != 0 && errno != ENOENT)
        FailErrno(path, errno, place);
}

void CheckHelperPath(const std::string& helper)
{
    // Menu files are UTF-8 text: a helper elsewhere cannot be named in them.
    if (!g_path_is_absolute(helper.c_str()) ||
        !g_utf8_validate(helper.data(), static_cast<gssize>(helper.size()), nullptr)) {
        g_autofree char* shown = g_filename_display_name(helper.c_str());
        throw RegistrationError(std::string(shown) +
                                ": the menus can only run a helper whose path is absolute and valid UTF-8");
    }
}

std::string InstalledModule(const RegistrationPlaces& places)
{
    return Join(places.extensionFolder, kModuleFileName);
}

void InstallModule(const RegistrationPlaces& places)
{
    g_autofree char* module = nullptr;
    gsize length = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_file_get_contents(places.module.c_str(), &module, &length, &error))
        Fail(places.module, error);
    MakeFolder(places.extensionFolder, Place::System);
    WriteFile(InstalledModule(places), std::string(module, length), kModuleMode, Place::System);
}

} // namespace

void Register(const RegistrationPlaces& places)
{
    CheckHelperPath(places.helper);
    const std::string serviceMenus = Join(places.dataHome, kServiceMenuFolder);
    const std::string nemoActions = Join(places.dataHome, kNemoActionFolder);
    MakeFolder(serviceMenus);
    MakeFolder(nemoActions);
    for (const ServiceMenu& menu : ServiceMenus()) {
        WriteFile(Join(serviceMenus, menu.fileName), ServiceMenuText(menu, places.helper), kServiceMenuMode);
        for (const MenuRow& row : menu.rows)
            WriteFile(Join(nemoActions, NemoActionFile(row)), NemoActionText(menu, row, places.helper), kTextFileMode);
    }
    try {
        InstallModule(places);
    } catch (const RegistrationError& error) {
        throw RegistrationError(std::string(error.what()) + "; the menus of Dolphin and Nemo are registered");
    }
}

void Unregister(const RegistrationPlaces& places)
{
    const std::string serviceMenus = Join(places.dataHome, kServiceMenuFolder);
    const std::string nemoActions = Join(places.dataHome, kNemoActionFolder);
    for (const ServiceMenu& menu : ServiceMenus()) {
        RemoveFile(Join(serviceMenus, menu.fileName));
        for (const MenuRow& row : menu.rows)
            RemoveFile(Join(nemoActions, NemoActionFile(row)));
    }
    try {
        RemoveFile(InstalledModule(places), Place::System);
    } catch (const RegistrationError& error) {
        throw RegistrationError(std::string(error.what()) + "; the menus of Dolphin and Nemo are removed");
    }
}

} // namespace Corvexmenu
