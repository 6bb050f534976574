#include "mainframe/commands/command_burst.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/window.h>

#include "mainframe/commands/filter_commands.h"
#include "mainframe/commands/selection_job_commands.h"
#include "ui/wx/menu_command_id.h"

CommandBurst::CommandBurst(std::initializer_list<int> commands) : m_kinds{std::vector<int>(commands)} {}

CommandBurst::CommandBurst(std::initializer_list<std::vector<int>> kinds) : m_kinds(kinds) {}

int CommandBurst::KindOf(int command) const
{
    for (std::size_t kind = 0; kind < m_kinds.size(); ++kind)
        if (std::find(m_kinds[kind].begin(), m_kinds[kind].end(), command) != m_kinds[kind].end())
            return static_cast<int>(kind);
    return -1;
}

void CommandBurst::Run(int command, const Make& make)
{
    if (m_forwarded != 0 && command == m_forwarded) {
        m_forwarded = 0;
        m_forwardedMade = make(command);
        return;
    }
    const bool running = !m_queue.empty();
    m_queue.push_back({command, running && KindOf(command) != m_runningKind ? make : Make()});
    if (running)
        return;
    m_runningKind = KindOf(command);
    while (!m_queue.empty()) {
        bool made = false;
        try {
            made = MakeFirst(make);
        } catch (...) {
            m_queue.clear();
            m_forwarded = 0;
            throw;
        }
        if (made)
            m_queue.pop_front();
        else
            m_queue.clear();
    }
}

bool CommandBurst::MakeFirst(const Make& running)
{
    // A copy: the queue grows while the command is made.
    const Asked first = m_queue.front();
    if (first.make)
        return first.make(first.command);
    if (first.window == nullptr || KindOf(first.command) == m_runningKind)
        return running(first.command);
    // The key's command as the main window gives it (a disabled one is not
    // made, and the burst goes on).
    m_forwarded = first.command;
    m_forwardedMade = true;
    wxCommandEvent event(wxEVT_MENU, first.menuId);
    event.SetEventObject(first.window);
    first.window->ProcessWindowEvent(event);
    m_forwarded = 0;
    return m_forwardedMade;
}

CommandBurst& QuarterTurns()
{
    static CommandBurst turns{
        std::vector<int>{FilterCommand::RotateLeft, FilterCommand::RotateRight},
        std::vector<int>{SelectionJobCommand::RotateLeft, SelectionJobCommand::RotateRight}};
    return turns;
}

CommandBurst::Keys::Keys(CommandBurst& burst, wxWindow& progress, wxWindow* mainWindow)
    : m_burst(burst), m_progress(progress), m_mainWindow(mainWindow)
{
    m_progress.Bind(wxEVT_CHAR_HOOK, &Keys::OnKey, this);
    m_grab.emplace(m_progress.GetHandle());
}

CommandBurst::Keys::~Keys()
{
    m_grab.reset();
    m_progress.Unbind(wxEVT_CHAR_HOOK, &Keys::OnKey, this);
}

void CommandBurst::Keys::OnKey(wxKeyEvent& key)
{
    const wxAcceleratorTable* table = m_mainWindow != nullptr ? m_mainWindow->GetAcceleratorTable() : nullptr;
    const int menuId = table != nullptr && table->IsOk() ? table->GetCommand(key) : wxNOT_FOUND;
    const int command = menuId != wxNOT_FOUND ? static_cast<int>(QV::CommandOfMenuId(menuId) & 0xFFFF) : 0;
    if (command != 0 && m_burst.KindOf(command) >= 0) {
        m_burst.m_queue.push_back({command, Make(), m_mainWindow, menuId});
        return;
    }
    // Any other key pressed at the main window is lost, as it was while the
    // window was disabled: Enter must not press the progress window's
    // Cancel. One pressed at the progress window itself is its own.
    if (!m_grab->IsCurrentKeyRedirected())
        key.Skip();
}
