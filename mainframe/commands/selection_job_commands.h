// The commands of the normal view that edit every selected image file: add
// copyright texts, tag (from the dialog or the tag box), remove the tag box's
// tag, rotate left and right; and the one that mails them. Each runs its job
// (ui/dialogs/selection_editors.h, ui/dialogs/email.h) over the selection
// under a progress dialog, on the UI thread. Enabled with
// a selection; the tag box's two also need a tag in the box.
#pragma once

#include "mainframe/commands/command_map.h"
#include "platform/win_types.h"

class NormalView;

namespace SelectionJobCommand {
constexpr UINT AddCopyright = 40375;
constexpr UINT TagDialog = 40318;
constexpr UINT TagFromBox = 40348;
constexpr UINT RemoveTag = 40371;
constexpr UINT RotateLeft = 40357;
constexpr UINT RotateRight = 40359;
constexpr UINT Email = 40083;
} // namespace SelectionJobCommand

// Registers the commands into `map` with `view` as their owner (which outlives them).
void RegisterSelectionJobCommands(CommandMap& map, NormalView& view);
