// Commands (the quarter turns of an image, say) asked for in a burst while one
// of them runs on the user-interface thread under a progress window. The main
// window is disabled while that window shows, and a key pressed at it would be
// lost: the progress window takes the keys instead (a GTK grab, as a modal
// window has), a key whose shortcut is one of the burst's commands is queued,
// and the commands are made one after the other, in the order asked. The
// commands come in kinds, each made by the `make` of its own Run: a queued
// key of another kind than the one running is made as the key would have
// been, through the main window's command, whose Run then makes it at once.
// UI thread only.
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
    // The command ids whose keys are queued, all of one kind.
    CommandBurst(std::initializer_list<int> commands);
    // The command ids whose keys are queued, by kind.
    CommandBurst(std::initializer_list<std::vector<int>> kinds);
    CommandBurst(const CommandBurst&) = delete;
    CommandBurst& operator=(const CommandBurst&) = delete;

    // Makes `command` and then each one asked for meanwhile, oldest first,
    // through `make`. When `make` answers false (cancelled, or it failed) the
    // commands still queued are dropped. Called while a command of the burst
    // is being made, the command is only queued and the call returns at once
    // (made by the running `make` when of its kind, by this one otherwise);
    // called for a queued key's command of another kind, the command is made
    // at once. What `make` throws passes, the queue emptied.
    using Make = std::function<bool(int command)>;
    void Run(int command, const Make& make);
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
    struct Asked {
        int command;
        // Empty for one made by the running `make`.
        Make make;
        // For a key: the main window and the key's menu id there, through
        // which a key of another kind than the running one is made.
        wxWindow* window = nullptr;
        int menuId = 0;
    };

    // The index of the command's kind; -1 for a command not of the burst.
    int KindOf(int command) const;
    bool MakeFirst(const Make& running);

    std::vector<std::vector<int>> m_kinds;
    // The commands asked for, oldest first; the first is the one being made.
    std::deque<Asked> m_queue;
    // The kind of the Run making the queue.
    int m_runningKind = -1;
    // The queued key's command being made through the main window, and
    // whether its Run made it.
    int m_forwarded = 0;
    bool m_forwardedMade = true;
};

// The quarter turns of the shown image and of the selected files: a turn's key
// of either kind pressed while a turn runs is made after it, in order.
CommandBurst& QuarterTurns();
