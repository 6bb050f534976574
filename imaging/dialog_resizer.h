// Keeps a dialog's controls anchored to its edges when the user resizes it:
// each recorded control keeps its distance from the left or right edge, or
// stretches with the width, and may stretch with the height or move with the
// bottom edge. The arithmetic needs no window; the dialog T reaches its
// controls. Used by the settings dialogs with live preview.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_types.h"

namespace QV {

// Anchor flags of CDialogResizer::AddControl.
enum : uint32_t {
    AnchorLeft = 1,       // keeps its distance from the left edge and its width
    AnchorRight = 2,      // keeps its distance from the right edge and its width
    AnchorStretchX = 3,   // left edge stays, right edge follows the right edge
    AnchorStretchY = 8,   // top stays, bottom follows the bottom edge
    AnchorStretchXY = 11, // both of the above
    AnchorBottom = 16,    // top and bottom follow the bottom edge (with any of the above)
};

struct DialogResizerEntry {
    int id;
    uint32_t flags;
    RECT rect;  // in the dialog's client coordinates when recorded
};

// Where the entry's control goes for the client rectangle, given the client
// rectangle the entry was recorded against. A low nibble other than the four
// anchors leaves the control where it was, but for the effect of 16.
RECT PlaceResizerEntry(const DialogResizerEntry& entry, const RECT& base, const RECT& client);

// T provides
//   RECT GetResizerClientRect();                       the dialog's client rectangle
//   bool GetResizerControlRect(int id, RECT& rect);    a control's rectangle in client coordinates; false without it
//   void MoveResizerControls(const std::vector<std::pair<int, RECT>>& moves);   all in one batch
template <typename T>
class CDialogResizer {
public:
    // Records the control's current rectangle with its flags and takes the
    // client rectangle as the base. Nothing for a control the dialog lacks.
    void AddControl(int id, uint32_t flags)
    {
        T& dialog = static_cast<T&>(*this);
        RECT rect{};
        if (!dialog.GetResizerControlRect(id, rect))
            return;
        m_entries.push_back(DialogResizerEntry{id, flags, rect});
        m_base = dialog.GetResizerClientRect();
    }

    // Repositions every recorded control against the current client rectangle.
    void Resize()
    {
        if (m_entries.empty())
            return;
        T& dialog = static_cast<T&>(*this);
        const RECT client = dialog.GetResizerClientRect();
        std::vector<std::pair<int, RECT>> moves;
        moves.reserve(m_entries.size());
        for (const DialogResizerEntry& entry : m_entries)
            moves.emplace_back(entry.id, PlaceResizerEntry(entry, m_base, client));
        dialog.MoveResizerControls(moves);
    }

    const RECT& GetBaseRect() const { return m_base; }
    const std::vector<DialogResizerEntry>& GetEntries() const { return m_entries; }

private:
    RECT m_base{};
    std::vector<DialogResizerEntry> m_entries;
};

} // namespace QV
