#include "mainframe/commands/command_burst.h"

#include <algorithm>
#include <utility>

#include <wx/accel.h>
#include <wx/window.h>

#include "base/coupling.h"
#include "mainframe/commands/filter_commands.h"
#include "mainframe/commands/menu_texts.h"
#include "mainframe/commands/selection_job_commands.h"
#include "ui/accelerator_table.h"
#include "ui/wx/menu_command_id.h"

namespace {

// The key as the menus name it ("Delete", "Shift+R"); empty for a modifier
// or lock key alone (the Shift of Shift+R), which asks for nothing, and for
// a key that has no name.
std::wstring NameOfKey(const wxKeyEvent& key)
{
    switch (key.GetKeyCode()) {
    case WXK_NONE:
    case WXK_SHIFT:
    case WXK_CONTROL:
    case WXK_ALT:
    case WXK_WINDOWS_LEFT:
    case WXK_WINDOWS_RIGHT:
    case WXK_CAPITAL:
    case WXK_NUMLOCK:
    case WXK_SCROLL:
        return std::wstring();
    default:
        break;
    }
    BYTE flags = 0;
    if (key.AltDown())
        flags |= QV::FALT;
    if (key.ControlDown())
        flags |= QV::FCONTROL;
    if (key.ShiftDown())
        flags |= QV::FSHIFT;
    if (const WORD virtualKey = FromWxKeyCode(key.GetKeyCode()); virtualKey != 0)
        return QV::FormatAcceleratorKey(flags | QV::FVIRTKEY, virtualKey);
    const wxChar character = key.GetUnicodeKey();
    if (character > L' ' && character <= 0xFFFF)
        return QV::FormatAcceleratorKey(flags, static_cast<WORD>(character));
    return std::wstring();
}

// Keys a dialog answers itself: its buttons' and its focus's.
bool IsDialogKey(const wxKeyEvent& key)
{
    switch (key.GetKeyCode()) {
    case WXK_ESCAPE:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
    case WXK_TAB:
        return true;
    default:
        return false;
    }
}

} // namespace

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
    m_queue.push_back({command, running && KindOf(command) != m_runningKind ? make : Make(), nullptr, 0, {}});
    if (running)
        return;
    m_runningKind = KindOf(command);
    while (!m_queue.empty()) {
        bool made = false;
        try {
            made = MakeFirst(make);
        } catch (...) {
            DropQueue();
            m_forwarded = 0;
            TellNotTaken();
            throw;
        }
        if (made)
            m_queue.pop_front();
        else
            DropQueue();
    }
    TellNotTaken();
}

void CommandBurst::DropQueue()
{
    // The first is the command not made: it told its own end (a cancel, a
    // failure box).
    for (std::size_t i = 1; i < m_queue.size(); ++i)
        if (!m_queue[i].key.empty())
            NotTaken(m_queue[i].key, m_queue[i].window);
    m_queue.clear();
}

void CommandBurst::NotTaken(std::wstring key, wxWindow* window)
{
    m_notTaken.push_back(std::move(key));
    if (auto* status = dynamic_cast<IStatusHost*>(window))
        m_tellTo = status;
}

std::wstring CommandBurst::NotTakenText(const std::vector<std::wstring>& keys)
{
    std::wstring names;
    for (const std::wstring& key : keys)
        names += (names.empty() ? L"" : L", ") + key;
    return L"Keys not taken while turning: " + names + L".";
}

void CommandBurst::TellNotTaken()
{
    m_refusing = false;
    const std::vector<std::wstring> keys = std::exchange(m_notTaken, {});
    IStatusHost* status = std::exchange(m_tellTo, nullptr);
    if (!keys.empty() && status != nullptr)
        status->SetStatusText(NotTakenText(keys));
}

bool CommandBurst::MakeFirst(const Make& running)
{
    // A copy: the queue grows while the command is made.
    const Asked first = m_queue.front();
    if (first.command == 0) {
        NotTaken(first.key, first.window);
        return true;
    }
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
    const bool ofTheBurst = command != 0 && m_burst.KindOf(command) >= 0;
    // The keys of the progress window's own (Escape and Enter press its
    // Cancel, Space its focused button, Tab moves between them) are its own
    // when pressed at it. Any other key pressed there was typed ahead for
    // the main window, as is one the grab took from the main window, which
    // never reaches the progress window (Enter must not press its Cancel):
    // it is queued, or told.
    if (!ofTheBurst && !m_grab->IsCurrentKeyRedirected() && IsDialogKey(key)) {
        key.Skip();
        return;
    }
    const std::wstring name = NameOfKey(key);
    if (name.empty())
        return;
    if (command == 0 || m_burst.m_refusing) {
        // Told in its turn, after those pressed before it.
        m_burst.m_refusing = true;
        m_burst.m_queue.push_back({0, Make(), m_mainWindow, 0, name});
        return;
    }
    m_burst.m_queue.push_back({command, Make(), m_mainWindow, menuId, name});
}
