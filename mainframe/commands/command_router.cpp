#include "mainframe/commands/command_router.h"

#include <exception>

#include "base/message_box.h"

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
    // A command that fails (an image too big for memory, a file that cannot
    // be written) has not changed its own state: the user reads why and goes
    // on, with the edited image still there.
    try {
        command->Invoke();
    } catch (const std::exception& error) {
        QV::CMessageBox().ShowFailure(error);
    }
    return true;
}

void CommandRouter::ExecuteCommand(UINT id)
{
    DispatchCommand(id);
}

void CommandRouter::UpdateCommandStates()
{
    // Twenty times a second: two map look-ups per entry each time would cost
    // more than asking the commands.
    const CommandMap* viewMap = m_activeViewMap();
    const LookedUpIn now{viewMap, viewMap != nullptr ? viewMap->GetVersion() : 0, m_frameCommands.GetVersion(),
                         m_updateUI.GetMapVersion()};
    if (m_lookedUpIn != now) {
        m_entryCommands.clear();
        for (const UpdateUIEntry& entry : m_updateUI.GetMap())
            m_entryCommands.push_back(::FindCommand(viewMap, m_frameCommands, entry.id));
        m_lookedUpIn = now;
    }
    m_updateUI.UpdateCommandStates(m_entryCommands);
}
