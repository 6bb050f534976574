// Commands of one kind (the quarter turns of an image, say) asked for in a
// burst while one of them runs on the user-interface thread under a progress
// window. The main window is disabled while that window shows, and a key
// pressed at it would be lost: the progress window takes the keys instead (a
// GTK grab, as a modal window has), a key whose shortcut is one of the burst's
// commands is queued, and the commands are made one after the other, in the
// order asked. UI thread only.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/wx/keyboard_grab.h"

class wxKeyEvent;
class wxWindow;

class CommandBurst {
public:
    // The command ids whose keys are queued.
    CommandBurst(std::initializer_list<int> commands);
    CommandBurst(const CommandBurst&) = delete;
    CommandBurst& operator=(const CommandBurst&) = delete;

    // Makes `command` and then each one asked for meanwhile, oldest first,
    // through `make`. When `make` answers false (cancelled, or it failed) the
    // commands still queued are dropped. Called while a command of the burst
    // is being made, the command is only queued and the call returns at once.
    // What `make` throws passes, the queue emptied.
    void Run(int command, const std::function<bool(int command)>& make);
    bool IsRunning() const { return !m_queue.empty(); }

    // While it lives, the progress window takes the keys aimed at the main
    // window, and those of the burst's commands (as the main window's
    // shortcuts give them) are queued; the main window's other keys are
    // dropped.
    class Keys {
    public:
        Keys(CommandBurst& burst, wxWindow& progress, wxWindow* mainWindow);
        ~Keys();
        Keys(const Keys&) = delete;
        Keys& operator=(const Keys&) = delete;

    private:
        void OnKey(wxKeyEvent& key);

        CommandBurst& m_burst;
        wxWindow& m_progress;
        wxWindow* m_mainWindow;
        std::optional<QV::Platform::KeyboardGrab> m_grab;
    };

private:
    // The main window's command of a key, as its shortcuts give it; 0 for none.
    static int ShortcutCommand(wxWindow* mainWindow, const wxKeyEvent& key);

    std::vector<int> m_commands;
    // The commands asked for, oldest first; the first is the one being made.
    std::deque<int> m_queue;
};
