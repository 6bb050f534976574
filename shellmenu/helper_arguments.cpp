/*
 * Looks the switch up in the same rows that the Dolphin and Nemo menu files are written from, so a
 * row added there is accepted here too.
 */
#include "shellmenu/helper_arguments.h"

#include <glib.h>

#include "shellmenu/menu_table.h"


namespace Corvexmenu {
namespace {

// The pointer leads into a constant table, so it stays valid; null means an unknown switch.
const MenuRow* FindSwitch(const std::string& action)
{
    for (const auto* rows : {&kFileMenuRows, &kFolderMenuRows}) {
        for (const MenuRow& row : *rows) {
            if (action == row.helperSwitch)
                return &row;
        }
    }
    return nullptr;
}

} // namespace

// Written by hand, not built from the rows: a new switch must be added here as well.
const char* const kHelperUsage =
    "usage: corvexmenu-open --view | --fullscreen | --browse | --slideshow PATH...\n"
    "       corvexmenu-open --register | --unregister";

HelperCommand ParseHelperArguments(const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError("no action given");
    const std::string& action = args.front();
    HelperCommand command;
    if (action == "--register" || action == "--unregister") {
        if (args.size() > 1)
            throw UsageError(action + " takes no path");
        command.kind = action == "--register" ? HelperCommand::Kind::Register : HelperCommand::Kind::Unregister;
        return command;
    }
    const MenuRow* row = FindSwitch(action);
    if (row == nullptr)
        throw UsageError("unknown action " + action);
    // An empty path must stop here, since canonicalizing it would yield the current folder.
    if (args.size() < 2 || args[1].empty())
        throw UsageError(action + " needs a path");
    // --view and --browse both give OpenFolder, so after this only the path tells them apart.
    command.method = row->dispid;
    // As GIO makes a path of a command-line argument: absolute, without "."
    // and ".." parts; links are left to the viewer.
    g_autofree char* path = g_canonicalize_filename(args[1].c_str(), nullptr);
    command.path = path;
    return command;
}

} // namespace Corvexmenu
