// The batch tools' commands of the normal view: "Convert Images", "Resize
// Images" and "Loss-Less Jpeg" each build their tool over the open folder,
// run its wizard over the main window (the tool reads and writes its own
// settings) and let it go.
// UI thread only.
#pragma once

#include "mainframe/commands/command_map.h"
#include "platform/win_types.h"

class NormalView;

namespace ToolCommand {
constexpr UINT Convert = 40317;
constexpr UINT Resize = 40462;
constexpr UINT Jpeg = 40321;
} // namespace ToolCommand

// Registers the tool commands into `map` with `view` as their owner (which
// outlives them).
void RegisterToolCommands(CommandMap& map, NormalView& view);
