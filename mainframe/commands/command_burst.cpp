#include "mainframe/commands/command_burst.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/window.h>

#include "ui/wx/menu_command_id.h"

CommandBurst::CommandBurst(std::initializer_list<int> commands) : m_commands(commands) {}

void CommandBurst::Run(int command, const std::function<bool(int command)>& make)
{
    m_queue.push_back(command);
    if (m_queue.size() > 1)
        return;
    while (!m_queue.empty()) {
        bool made = false;
        try {
            made = make(m_queue.front());
        } catch (...) {
            m_queue.clear();
            throw;
        }
        if (made)
            m_queue.pop_front();
        else
            m_queue.clear();
    }
}

int CommandBurst::ShortcutCommand(wxWindow* mainWindow, const wxKeyEvent& key)
{
    const wxAcceleratorTable* table = mainWindow != nullptr ? mainWindow->GetAcceleratorTable() : nullptr;
    if (table == nullptr || !table->IsOk())
        return 0;
    const int id = table->GetCommand(key);
    return id != wxNOT_FOUND ? static_cast<int>(QV::CommandOfMenuId(id) & 0xFFFF) : 0;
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
    const int command = ShortcutCommand(m_mainWindow, key);
    const std::vector<int>& commands = m_burst.m_commands;
    if (command != 0 && std::find(commands.begin(), commands.end(), command) != commands.end()) {
        m_burst.m_queue.push_back(command);
        return;
    }
    // Any other key pressed at the main window is lost, as it was while the
    // window was disabled: Enter must not press the progress window's
    // Cancel. One pressed at the progress window itself is its own.
    if (!m_grab->IsCurrentKeyRedirected())
        key.Skip();
}
