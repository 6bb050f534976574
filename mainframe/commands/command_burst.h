// Commands (the quarter turns of an image, say) asked for in a burst while one
// of them runs on the user-interface thread under a progress window. The main
// window is disabled while that window shows, and a key pressed at it would be
// lost: the progress window takes the keys instead (a GTK grab, as a modal
// window has), a key whose shortcut is one of the burst's commands is queued,
// and the commands are made one after the other, in the order asked. The
// commands come in kinds, each made by the `make` of its own Run: a queued
// key of another kind than the one running is made as the key would have
// been, through the main window's command, whose Run then makes it at once.
// The key of any other command of the main window is queued the same way and
// made in its turn through the main window's command; a key that is no
// command's (an arrow, Escape) cannot wait for the window it was meant for,
// and is not taken, nor is any key after it (it might have changed what
// they act on); those not taken, and those a cancel dropped, are named in
// the main window's status bar when the burst ends. UI thread only.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/wx/keyboard_grab.h"

class IStatusHost;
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
    // at once. What `make` throws passes, the queue emptied. The keys not
    // taken or dropped are told as the outermost call ends.
    using Make = std::function<bool(int command)>;
    void Run(int command, const Make& make);
    bool IsRunning() const { return !m_queue.empty(); }

    // The status text that names the keys not taken.
    static std::wstring NotTakenText(const std::vector<std::wstring>& keys);

    // While it lives, the progress window takes the keys aimed at the main
    // window: those of the burst's commands and of the main window's other
    // commands (as its shortcuts give them) are queued; any other key of the
    // main window is not taken, and told in the main window's status bar
    // when the main window shows one (IStatusHost). Keys typed at the
    // progress window itself count as the main window's, but for those of
    // a dialog's own (Escape, Enter, Space, Tab).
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
        // which a key of another kind than the running one is made, and the
        // key's name. Command 0: a key not taken, told in its turn.
        wxWindow* window = nullptr;
        int menuId = 0;
        std::wstring key;
    };

    // The index of the command's kind; -1 for a command not of the burst.
    int KindOf(int command) const;
    bool MakeFirst(const Make& running);
    // The keys still queued are dropped (a command was not made): told.
    void DropQueue();
    // A key pressed at `window` was not taken.
    void NotTaken(std::wstring key, wxWindow* window);
    // Names the keys not taken in the status bar, once.
    void TellNotTaken();

    std::vector<std::vector<int>> m_kinds;
    // The commands asked for, oldest first; the first is the one being made.
    std::deque<Asked> m_queue;
    // The kind of the Run making the queue.
    int m_runningKind = -1;
    // The queued key's command being made through the main window, and
    // whether its Run made it.
    int m_forwarded = 0;
    bool m_forwardedMade = true;
    // A key was not taken in this burst: none after it is.
    bool m_refusing = false;
    // The keys not taken in this burst, in the order pressed, and where
    // they are told.
    std::vector<std::wstring> m_notTaken;
    IStatusHost* m_tellTo = nullptr;
};

// The quarter turns of the shown image and of the selected files: a turn's key
// of either kind pressed while a turn runs is made after it, in order.
CommandBurst& QuarterTurns();
