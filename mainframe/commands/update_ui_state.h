// The enabled and checked states of the commands that menus and toolbars
// show, kept as the frame's update-UI map: one entry per command with the
// kinds of element that show it, one state word per entry with the disabled
// and checked bits and a "changed" mark per kind, and the mask of kinds with
// a change not yet applied. Toolbars take their changes at once, popups when
// they open, the menu bar when it shows its items. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "mainframe/commands/command.h"
#include "platform/win_types.h"

// Kinds of element that show a command.
constexpr WORD UPDUI_MENUPOPUP = 0x0001;
constexpr WORD UPDUI_MENUBAR = 0x0002;
constexpr WORD UPDUI_TOOLBAR = 0x0008;
constexpr WORD UPDUI_ELEMENTS = UPDUI_MENUPOPUP | UPDUI_MENUBAR | UPDUI_TOOLBAR;
// State bits.
constexpr WORD UPDUI_DISABLED = 0x0100;
constexpr WORD UPDUI_CHECKED = 0x0200;
constexpr WORD UPDUI_CHECKED2 = 0x0400;

struct UpdateUIEntry {
    WORD id;
    WORD types;  // UPDUI_MENUPOPUP, UPDUI_MENUBAR, UPDUI_TOOLBAR
};

// A toolbar whose buttons show the commands' states.
class IUpdateUIToolbar {
public:
    virtual void SetCommandState(UINT id, bool enabled, bool checked) = 0;

protected:
    ~IUpdateUIToolbar() = default;
};

class UpdateUIState {
public:
    // The command that serves an id, or null.
    using CommandLookup = std::function<QV::ICommand*(UINT id)>;

    // The entries, in order; every state starts enabled, unchecked and unmarked.
    void SetMap(std::vector<UpdateUIEntry> entries);
    const std::vector<UpdateUIEntry>& GetMap() const { return m_entries; }
    // Changes with every SetMap.
    uint64_t GetMapVersion() const { return m_mapVersion; }

    // Recomputes every entry from its command: a missing command shows
    // disabled and unchecked. A state that changes marks the entry's element
    // kinds and adds them to the dirty mask.
    void UpdateCommandStates(const CommandLookup& lookup);
    // The same from the commands already found: `commands[i]` serves entry i
    // of the map (null: none), one for each entry.
    void UpdateCommandStates(const std::vector<QV::ICommand*>& commands);
    // Marks every entry and every kind, so that the next apply rewrites all.
    void MarkAllCommandStates();

    // Sets the checked state of `id` by hand: 0 unchecked, 1 checked, 2 the
    // second (indeterminate) checked state; marks the entry when it changes.
    // The next update from the commands puts their answer back.
    void SetCheck(UINT id, int check);

    // The state word of `id` (0 when the map has no entry for it).
    WORD GetState(UINT id) const;
    bool HasEntry(UINT id) const;
    bool IsEnabled(UINT id) const { return (GetState(id) & UPDUI_DISABLED) == 0; }
    bool IsChecked(UINT id) const { return (GetState(id) & (UPDUI_CHECKED | UPDUI_CHECKED2)) != 0; }
    WORD GetDirtyMask() const { return m_dirtyMask; }

    // Hands each entry of kind `type` that is marked changed to `apply` (id,
    // enabled, checked), clears its mark and then the kind's dirty bit.
    void TakeChanges(WORD type, const std::function<void(UINT id, bool enabled, bool checked)>& apply);

private:
    std::size_t IndexOf(UINT id) const;  // m_entries.size() when absent
    // Entry i's state from the command that serves it (null: none).
    void UpdateCommandState(std::size_t i, QV::ICommand* command);

    std::vector<UpdateUIEntry> m_entries;
    std::vector<WORD> m_states;
    WORD m_dirtyMask = 0;
    uint64_t m_mapVersion = 0;
};
