// The program's command line: the text after the program's name (a path to
// open) and the start switch. A switch is a whole argument "-X" or "--X",
// compared without regard to case, and counts only as the last argument; a
// '/' starts a path, never a switch. A relative path is taken from the
// working folder.
#pragma once

#include <string>
#include <vector>

enum class StartSwitch {
    None,
    RegServer,    // register and end
    UnregServer,  // unregister and end
    Automation,   // "Automation" or "Embedding": started for a client, no window at first
    AutoRun,
};

struct CommandLine {
    // The arguments joined by single spaces, as handed to the main frame.
    std::wstring text;
    StartSwitch startSwitch = StartSwitch::None;
};

StartSwitch FindStartSwitch(const std::vector<std::wstring>& args);
// `workingFolder` (absolute) resolves the relative paths among the arguments:
// "." is the folder itself, "sub/photo.jpg" a file below it. Switches,
// absolute paths and addresses with a scheme ("smb://...") stay as given, and
// so does everything when `workingFolder` is empty.
CommandLine ParseCommandLine(const std::vector<std::wstring>& args, const std::wstring& workingFolder = {});
// The process's working folder; empty when it cannot be read.
std::wstring CurrentWorkingFolder();
