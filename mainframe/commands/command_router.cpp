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
    // A key reaches here whatever its menu item shows: a command that is off
    // now (Save or a turn with no picture shown) does nothing, as its greyed
    // item would.
    if (!command->IsEnabled())
        return true;
    m_stale = true;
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

CommandRouter::LookedUpIn CommandRouter::LookUpKey() const
{
    const CommandMap* viewMap = m_activeViewMap();
    return {viewMap, viewMap != nullptr ? viewMap->GetVersion() : 0, m_frameCommands.GetVersion(),
            m_updateUI.GetMapVersion()};
}

void CommandRouter::UpdateCommandStates()
{
    // Two map look-ups per entry at every update would cost more than asking
    // the commands.
    const LookedUpIn now = LookUpKey();
    if (m_lookedUpIn != now) {
        m_entryCommands.clear();
        for (const UpdateUIEntry& entry : m_updateUI.GetMap())
            m_entryCommands.push_back(::FindCommand(now.viewMap, m_frameCommands, entry.id));
        m_lookedUpIn = now;
    }
    m_stale = false;
    m_updateUI.UpdateCommandStates(m_entryCommands);
}

bool CommandRouter::UpdateStaleCommandStates()
{
    if (!m_stale && m_lookedUpIn == LookUpKey())
        return false;
    UpdateCommandStates();
    return true;
}
