/*
 * Keeps one constant row per command and derives from the rows the entries of the update-UI map,
 * the map from command to image, and the row of a single id. The entries come in two forms: the
 * rows alone, or the rows followed by the menu items that no row covers. Whether a command can be
 * checked is held in a separate list that does not depend on the rows. The tables never change, so
 * the span and row pointers handed out stay valid, while the vectors and the image map are built
 * anew at each call and belong to the caller.
 */
#include "mainframe/commands/command_table.h"

#include <algorithm>

namespace {

using DropDown = CommandTableRow::DropDown;

// The second value is the image index, where -1 means no image and 0 is a real one: 40330 has
// image 0, 57665 has none. Commands may share an image, as 40053 and 40228 both use 8. Keep the
// ids unique and within 16 bits. Of two rows with one id, FindCommandRow would answer the first,
// MakeCommandImageTable would keep the image of the last, and MakeUpdateUIMap would enter both.
// The row order is also the order of the update-UI entries.
constexpr CommandTableRow kCommandTable[] = {
    {57664, 96, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {57665, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40006, 6, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::Arrow, 0},
    {40008, 31, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::Arrow, 0},
    {40010, 30, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40012, 37, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40013, 42, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40015, 98, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40016, 97, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40019, 9, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {57634, 7, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {57635, 10, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40033, 11, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40201, 106, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40035, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {57637, 38, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40041, 43, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40247, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40043, 71, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {57642, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40046, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40047, 60, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40051, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40050, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40053, 8, UPDUI_MENUBAR | UPDUI_TOOLBAR, true, DropDown::Whole, 0},
    {40054, 23, UPDUI_MENUBAR | UPDUI_TOOLBAR, true, DropDown::Whole, 0},
    {40055, 28, UPDUI_MENUBAR | UPDUI_TOOLBAR, true, DropDown::Whole, 0},
    {40228, 8, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40227, 28, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {57601, 105, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40384, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40336, 109, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {57605, 35, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40327, 100, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 40327},
    {57607, 99, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 211},
    {40179, 101, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 211},
    {40059, 39, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40060, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40065, -1, UPDUI_MENUBAR, true, DropDown::Whole, 0},
    {40074, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40075, 24, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {57667, 25, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40080, 104, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40082, 102, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40083, 17, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40324, 14, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40248, 93, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40085, 94, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40086, 95, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40105, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40107, 29, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40058, 75, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 40058},
    {40117, 61, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40118, 15, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40128, 20, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40366, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40124, 1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40135, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40136, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40312, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40137, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40138, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40139, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40208, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40142, 27, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40144, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40145, 53, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40154, 54, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40146, 52, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40147, 26, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40149, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40150, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40152, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40157, 34, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40167, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40172, 22, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40180, 40, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40176, 32, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 216},
    {40178, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40177, 72, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {59393, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40186, 62, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 626},
    {40303, 2, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40304, 3, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40305, 4, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40306, 5, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40378, 5, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40307, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40184, 51, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40164, 2, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::Whole, 0},
    {40302, 56, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::Whole, 0},
    {40255, 57, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40256, 58, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40300, 59, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40185, 21, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 490},
    {40313, 110, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40168, 12, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40402, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40330, 0, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40431, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40432, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40433, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40434, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40435, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40436, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 0},
    {40331, 50, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40317, 77, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40320, 81, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40321, 76, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40318, 79, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40061, 65, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 40061},
    {40063, 64, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40062, 66, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40214, 40, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 40214},
    {40215, 67, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 40215},
    {2004, 33, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, false, DropDown::None, 2004},
    {40325, 63, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 40325},
    {40340, 46, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40339, 49, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40341, 45, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40350, -1, UPDUI_MENUPOPUP, true, DropDown::None, 0},
    {40352, -1, UPDUI_MENUPOPUP, true, DropDown::None, 0},
    {40354, -1, UPDUI_MENUPOPUP, true, DropDown::None, 0},
    {40357, 86, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40359, 87, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40252, 111, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40383, -1, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40334, 112, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40335, 113, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40362, 114, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40363, 115, UPDUI_MENUPOPUP, false, DropDown::None, 0},
    {40386, -1, UPDUI_MENUPOPUP, true, DropDown::None, 0},
    {40388, -1, UPDUI_MENUPOPUP, true, DropDown::None, 0},
    {40371, -1, UPDUI_MENUPOPUP, true, DropDown::None, 0},
    {40375, -1, UPDUI_MENUPOPUP, true, DropDown::None, 0},
    {40377, -1, UPDUI_MENUPOPUP, true, DropDown::None, 0},
    {40437, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40438, 91, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40439, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40440, 88, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40441, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40442, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40443, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40444, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40445, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40446, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40447, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40448, 90, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40456, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40451, 85, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40452, 83, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40453, 84, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40454, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},
    {40455, -1, UPDUI_MENUPOPUP | UPDUI_TOOLBAR, true, DropDown::None, 0},};

// The commands whose IsChecked can answer true: the frame's pane, bar,
// pause and full-screen toggles, the views' layouts and arrange keys, pin,
// tasks, search and tag modes, view options, slide-show options and delays,
// the slide show's play and pause, and the image scales.
constexpr WORD kCheckableCommands[] = {
    40330, 40185, 59393, 40177, 40172, 40255, 40256, 40300, 40303, 40304, 40305, 40306, 40378, 40178,
    40313, 40168, 40402, 40350, 40352, 40354, 40431, 40432, 40433, 40434, 40435, 40436, 40208, 40139,
    40149, 40150, 40152, 40144, 40135, 40136, 40312, 40137, 40138, 40145, 40146, 40124, 40125, 40126,
    40127, 40128, 40366, 40129,
};

} // namespace

// Answers from the list above alone and asks no command object. The list is independent of the
// command table: 40125 has no row there and is checkable, while 57601 has a row and is not. A
// command whose IsChecked begins to answer true must therefore be added to the list too, or this
// goes on answering false for it.
bool IsCheckableCommand(UINT id)
{
    // Only the asked id is masked, since the listed ones are WORDs already. An id with something
    // in its high word still matches: 105866 (0x19D8A) is compared as 40330 (0x9D8A).
    for (WORD checkable : kCheckableCommands)
        if (checkable == (id & 0xFFFF))
            return true;
    return false;
}

// A view of the constant array, not a copy: it costs nothing to ask for, stays valid for the life
// of the program and shows the rows in their written order.
std::span<const CommandTableRow> GetCommandTable()
{
    return kCommandTable;
}

// Searches the rows from the first on, comparing the low 16 bits of `id`. The row remains the
// table's, so the caller neither deletes it nor needs to copy it.
const CommandTableRow* FindCommandRow(UINT id)
{
    for (const CommandTableRow& row : kCommandTable)
        if (row.id == (id & 0xFFFF))
            return &row;
    // Null is an ordinary answer: the update-UI map can hold menu commands that have no row, so a
    // caller that walks that map has to test for it.
    return nullptr;
}

// Makes exactly one entry per row, in row order. CommandRouter keeps its looked-up commands in the
// order of the map's entries, so a command and its entry are matched by position and not by id.
std::vector<UpdateUIEntry> MakeUpdateUIMap()
{
    std::vector<UpdateUIEntry> entries;
    // The final size is known here, so the loop below fills the vector without moving it.
    entries.reserve(std::size(kCommandTable));
    // An entry takes only the id and the UPDUI flags. The image and the drop-down kind stay behind
    // in the row and are reached through FindCommandRow.
    for (const CommandTableRow& row : kCommandTable)
        entries.push_back({row.id, row.types});
    return entries;
}

namespace {

// Appends the commands of `items` that `entries` does not hold yet, depth first in menu order. The
// recursion passes the same vector down, so an item in a nested popup is checked against
// everything entered before it, at whatever level.
void AddMenuEntries(std::vector<UpdateUIEntry>& entries, const std::vector<QV::Platform::MenuResourceItem>& items)
{
    for (const QV::Platform::MenuResourceItem& item : items) {
        // Popups are handled before the id test below: one whose own id is 0 would otherwise be
        // skipped together with all its items. The popup itself gets no entry.
        if (item.IsPopup()) {
            AddMenuEntries(entries, item.items);
            continue;
        }
        // Neither a separator nor an item with id 0 names a command whose state could be updated.
        if (item.separator || item.id == 0)
            continue;
        // The search covers the table's rows and the items appended so far, so a command that
        // appears in two menus is entered once. A second entry would make the router look up the
        // same command twice.
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&item](const UpdateUIEntry& entry) { return entry.id == item.id; });
        // A listed command keeps the flags of its row: 40006 stays on popup and toolbar. An item
        // without a row, such as 40125, gets the popup flag alone, as a menu is the only place it
        // is known from here.
        if (!listed)
            entries.push_back({static_cast<WORD>(item.id), UPDUI_MENUPOPUP});
    }
}

} // namespace

// Use this form when menu items without a row must have their states updated too. An empty menu
// gives the same entries as the form without a menu.
std::vector<UpdateUIEntry> MakeUpdateUIMap(const QV::Platform::MenuResource& menu)
{
    // The rows go in first, so that their fuller flags win over the popup flag a menu item would
    // get. Were the menu entered first, the rows would have to be merged into it.
    std::vector<UpdateUIEntry> entries = MakeUpdateUIMap();
    // Appending may outgrow the space reserved for the rows and move the vector, so no pointer to
    // an entry should be held across this call.
    AddMenuEntries(entries, menu);
    return entries;
}

// Gives the image index by command id, ordered by id and no longer by row.
std::map<UINT, int> MakeCommandImageTable()
{
    std::map<UINT, int> images;
    // The test admits 0, which is a valid index. A row with -1 gets no key at all, so callers
    // should look up with find: operator[] on a missing id would insert 0, the image of 40330.
    for (const CommandTableRow& row : kCommandTable)
        if (row.image >= 0)
            images[row.id] = row.image;
    return images;
}
