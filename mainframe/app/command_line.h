// The program's command line: the text after the program's name (a path to
// open) and the start switch. A switch is a whole argument "-X" or "--X",
// compared without regard to case, and counts only as the last argument; a
// '/' starts a path, never a switch.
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
CommandLine ParseCommandLine(const std::vector<std::wstring>& args);
