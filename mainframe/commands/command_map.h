// The commands of a view or of the frame by command id, and the look-up that
// asks the active view's map before the frame's. A map owns its commands and
// deletes them when it is cleared or destroyed. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "mainframe/commands/command.h"
#include "platform/win_types.h"

class CommandMap {
public:
    CommandMap();
    virtual ~CommandMap() = default;
    CommandMap(const CommandMap&) = delete;
    CommandMap& operator=(const CommandMap&) = delete;

    // Stores `command` under `id` (its low 16 bits). Each id is registered
    // once (asserted in debug builds); a second registration replaces the
    // earlier command and deletes it.
    void Register(UINT id, std::unique_ptr<QV::ICommand> command);
    // Makes a C from `args` and registers it; the command stays owned by the map.
    template <class C, class... Args>
    C& Register(UINT id, Args&&... args)
    {
        auto command = std::make_unique<C>(std::forward<Args>(args)...);
        C& made = *command;
        Register(id, std::move(command));
        return made;
    }

    // The command registered for `id` (its low 16 bits compared), or null.
    QV::ICommand* Find(UINT id) const;
    // Deletes every command, then empties the map.
    void Clear();
    std::size_t GetCount() const { return m_commands.size(); }
    // Changes whenever a command is registered or the map is cleared, and no
    // two maps of the process ever show the same one: while it stays, so do
    // the commands the map serves.
    uint64_t GetVersion() const { return m_version; }

private:
    std::map<WORD, std::unique_ptr<QV::ICommand>> m_commands;
    uint64_t m_version;
};

// The command that serves `id`: the active view's (when there is a view map)
// before the frame's; null when neither has one.
QV::ICommand* FindCommand(const CommandMap* viewMap, const CommandMap& frameMap, UINT id);
