// The frame's side of the commands, without windows: the frame's command map,
// the dispatch of a command id (the active view's map first, then the
// frame's), the update-UI state recomputed from the same two maps, and the
// name table of menu texts. The frame's window part (menu bar, toolbars,
// popups) applies what this decides. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "mainframe/commands/command_map.h"
#include "mainframe/commands/command_name_table.h"
#include "mainframe/commands/update_ui_state.h"

class CommandRouter {
public:
    // `activeViewMap` answers the active view's command map (null while no
    // view is active).
    explicit CommandRouter(std::function<CommandMap*()> activeViewMap);

    CommandMap& GetFrameCommands() { return m_frameCommands; }
    // The command that serves `id` now, or null.
    QV::ICommand* FindCommand(UINT id) const;
    // Invokes the command of a command event's id (the low word of its first
    // parameter, whatever the notification code in its high word); true when
    // a command was found. One that is not enabled now is not invoked: a key
    // may ask for it whatever its menu item shows. A standard exception that
    // escapes the command is shown in the error box and goes no further.
    bool DispatchCommand(DWORD commandParam);
    // The same look-up and invoke for a plain id; a missing id does nothing.
    void ExecuteCommand(UINT id);

    UpdateUIState& GetUpdateUI() { return m_updateUI; }
    // Recomputes every state of the update-UI map. The commands that serve
    // its entries are looked up again only when a map or the active view has
    // changed since the last time.
    void UpdateCommandStates();
    // Something the commands' states are read from may have changed (a
    // document, the selection, a setting, the network): the next
    // UpdateStaleCommandStates asks the commands again. A dispatched command
    // marks them itself.
    void MarkCommandStatesStale() { m_stale = true; }
    // UpdateCommandStates when the states were marked stale or a map or the
    // active view has changed since the last update; true when it ran.
    bool UpdateStaleCommandStates();
    void MarkAllCommandStates() { m_updateUI.MarkAllCommandStates(); }

    CommandNameTable& GetNameTable() { return m_names; }

private:
    std::function<CommandMap*()> m_activeViewMap;
    CommandMap m_frameCommands;
    UpdateUIState m_updateUI;
    CommandNameTable m_names;

    // What the commands of the update-UI entries were looked up in.
    struct LookedUpIn {
        const CommandMap* viewMap;
        uint64_t viewVersion;
        uint64_t frameVersion;
        uint64_t entriesVersion;
        bool operator==(const LookedUpIn&) const = default;
    };
    std::optional<LookedUpIn> m_lookedUpIn;
    LookedUpIn LookUpKey() const;
    bool m_stale = true;
    // The command of each update-UI entry, in the map's order (null: none).
    std::vector<QV::ICommand*> m_entryCommands;
};
