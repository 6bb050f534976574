/*
 * Compares each command's present answer with the state word kept for its entry and marks the
 * entry only when they differ. m_entries and m_states run in parallel, so an index found in one is
 * valid in the other. Marks go both into the entry's state and into m_dirtyMask, and TakeChanges
 * later consumes them one element kind at a time.
 */
#include "mainframe/commands/update_ui_state.h"

#include <algorithm>
#include <cassert>

void UpdateUIState::SetMap(std::vector<UpdateUIEntry> entries)
{
    m_entries = std::move(entries);
    // Zero means enabled and unchecked, so the first update marks only entries that differ from
    // that; MarkAllCommandStates forces the rest out too.
    m_states.assign(m_entries.size(), 0);
    m_dirtyMask = 0;
    ++m_mapVersion;
}

void UpdateUIState::UpdateCommandStates(const CommandLookup& lookup)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        UpdateCommandState(i, lookup(m_entries[i].id));
}

void UpdateUIState::UpdateCommandStates(const std::vector<QV::ICommand*>& commands)
{
    assert(commands.size() == m_entries.size() && "one command (or null) for each entry");
    // With asserts compiled out, a length mismatch updates just the leading entries both vectors
    // have.
    const std::size_t count = std::min(commands.size(), m_entries.size());
    for (std::size_t i = 0; i < count; ++i)
        UpdateCommandState(i, commands[i]);
}

void UpdateUIState::UpdateCommandState(std::size_t i, QV::ICommand* command)
{
    const UpdateUIEntry& entry = m_entries[i];
    WORD& state = m_states[i];
    const bool enabled = command != nullptr && command->IsEnabled();
    const bool checked = command != nullptr && command->IsChecked();
    bool changed = false;
    if (enabled && (state & UPDUI_DISABLED) != 0) {
        state &= ~UPDUI_DISABLED;
        changed = true;
    } else if (!enabled && (state & UPDUI_DISABLED) == 0) {
        state |= UPDUI_DISABLED;
        changed = true;
    }
    if (checked && (state & UPDUI_CHECKED) == 0) {
        // A second checked state set by hand gives way here, keeping the two checked bits
        // exclusive.
        state = static_cast<WORD>((state | UPDUI_CHECKED) & ~UPDUI_CHECKED2);
        changed = true;
    } else if (!checked && (state & (UPDUI_CHECKED | UPDUI_CHECKED2)) != 0) {
        state &= ~(UPDUI_CHECKED | UPDUI_CHECKED2);
        changed = true;
    }
    if (changed) {
        // With types 0x0009, state 0 and no command, the state becomes 0x0100 and then 0x0109, and
        // 0x0009 joins the mask.
        const WORD marks = entry.types & UPDUI_ELEMENTS;
        state |= marks;
        m_dirtyMask |= marks;
    }
}

void UpdateUIState::MarkAllCommandStates()
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const WORD marks = m_entries[i].types & UPDUI_ELEMENTS;
        m_states[i] |= marks;
        m_dirtyMask |= marks;
    }
}

std::size_t UpdateUIState::IndexOf(UINT id) const
{
    // Entries hold 16-bit ids, so higher bits are dropped before the comparison.
    const WORD key = static_cast<WORD>(id & 0xFFFF);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [key](const UpdateUIEntry& e) { return e.id == key; });
    return static_cast<std::size_t>(it - m_entries.begin());
}

void UpdateUIState::SetCheck(UINT id, int check)
{
    const std::size_t i = IndexOf(id);
    if (i == m_entries.size())
        return;
    WORD& state = m_states[i];
    const WORD checkBits = check == 1 ? UPDUI_CHECKED : check == 2 ? UPDUI_CHECKED2 : 0;
    if ((state & (UPDUI_CHECKED | UPDUI_CHECKED2)) == checkBits)
        return;
    const WORD marks = m_entries[i].types & UPDUI_ELEMENTS;
    // For types 0x000A, going from checked (0x0200) to check 2 gives 0x040A. Old marks of other
    // kinds stay.
    state = static_cast<WORD>((state & ~(UPDUI_CHECKED | UPDUI_CHECKED2)) | checkBits | marks);
    m_dirtyMask |= marks;
}

WORD UpdateUIState::GetState(UINT id) const
{
    const std::size_t i = IndexOf(id);
    return i == m_entries.size() ? 0 : m_states[i];
}

bool UpdateUIState::HasEntry(UINT id) const
{
    return IndexOf(id) != m_entries.size();
}

void UpdateUIState::TakeChanges(WORD type, const std::function<void(UINT id, bool enabled, bool checked)>& apply)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        WORD& state = m_states[i];
        if ((m_entries[i].types & type) == 0 || (state & type) == 0)
            continue;
        apply(m_entries[i].id, (state & UPDUI_DISABLED) == 0, (state & (UPDUI_CHECKED | UPDUI_CHECKED2)) != 0);
        // Clears this kind's mark alone: a pass for toolbars leaves a menu bar mark waiting.
        state &= ~type;
    }
    m_dirtyMask &= ~type;
}
