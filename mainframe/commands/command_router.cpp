#include "mainframe/commands/command_router.h"

CommandRouter::CommandRouter(std::function<CommandMap*()> activeViewMap) : m_activeViewMap(std::move(activeViewMap)) {}

QV::ICommand* CommandRouter::FindCommand(UINT id) const
{
    return ::FindCommand(m_activeViewMap(), m_frameCommands, id);
}

bool CommandRouter::DispatchCommand(DWORD commandParam)
{
    QV::ICommand* command = FindCommand(commandParam & 0xFFFF);
    if (command == nullptr)
        return false;
    command->Invoke();
    return true;
}

void CommandRouter::ExecuteCommand(UINT id)
{
    DispatchCommand(id);
}

void CommandRouter::UpdateCommandStates()
{
    m_updateUI.UpdateCommandStates([this](UINT id) { return FindCommand(id); });
}
