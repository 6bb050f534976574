#include "mainframe/commands/command_map.h"

#include <cassert>

namespace {

WORD CommandKey(UINT id)
{
    return static_cast<WORD>(id & 0xFFFF);
}

// Versions are drawn from one count for every map (UI thread only).
uint64_t NextCommandMapVersion()
{
    static uint64_t last = 0;
    return ++last;
}

} // namespace

CommandMap::CommandMap() : m_version(NextCommandMapVersion()) {}

void CommandMap::Register(UINT id, std::unique_ptr<QV::ICommand> command)
{
    auto& slot = m_commands[CommandKey(id)];
    assert(slot == nullptr && "a command id is registered once per map");
    // Replacing deletes the earlier command rather than leaking it.
    slot = std::move(command);
    m_version = NextCommandMapVersion();
}

QV::ICommand* CommandMap::Find(UINT id) const
{
    auto it = m_commands.find(CommandKey(id));
    return it == m_commands.end() ? nullptr : it->second.get();
}

void CommandMap::Clear()
{
    // Every command is deleted before the map empties, so a command's
    // destructor never sees a half-cleared map.
    for (auto& [id, command] : m_commands)
        command.reset();
    m_commands.clear();
    m_version = NextCommandMapVersion();
}

QV::ICommand* FindCommand(const CommandMap* viewMap, const CommandMap& frameMap, UINT id)
{
    if (viewMap != nullptr)
        if (QV::ICommand* command = viewMap->Find(id))
            return command;
    return frameMap.Find(id);
}
