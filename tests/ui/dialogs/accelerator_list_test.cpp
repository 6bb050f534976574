/*
 * Checks the logic behind the shortcut dialogs without opening a window: editing the list of
 * entries, building its rows, converting to and from hot key values, and ordering commands and
 * rows. A combination packs key and flags into one number and serves as the handle for finding,
 * removing and replacing entries. It need not be unique.
 */
#include "ui/dialogs/accelerator_list.h"

#include <gtest/gtest.h>

#include "ui/virtual_keys.h"

namespace {

using namespace QV;

constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;

TEST(AcceleratorList, RemoveTakesEveryEntryOfTheCombinationAndKeepsTheOthersInOrder)
{
    AcceleratorList list(AcceleratorTable({{kCtrl, 'S', 1}, {FVIRTKEY, 'A', 2}, {kCtrl, 'S', 3}, {FVIRTKEY, 'B', 4}}));
    // Find returns the last match, command 3, while Remove below takes both entries.
    EXPECT_EQ(list.Find(KeyCombination(kCtrl, 'S')), (ACCEL{kCtrl, 'S', 3})) << "the last of those sharing";
    list.Remove(KeyCombination(kCtrl, 'S'));
    EXPECT_EQ(list.GetEntries(), (std::vector<ACCEL>{{FVIRTKEY, 'A', 2}, {FVIRTKEY, 'B', 4}}));
    // A combination nobody has changes nothing.
    list.Remove(KeyCombination(kCtrl, 'Q'));
    list.Remove(0);
    EXPECT_EQ(list.GetEntries().size(), 2u);
    // Not found is an ACCEL of zeros, not an error.
    EXPECT_EQ(list.Find(KeyCombination(kCtrl, 'Q')), ACCEL{});
}

TEST(AcceleratorList, AnEditReplacesTheOldCombinationByAnEntryAtTheEnd)
{
    AcceleratorList list(AcceleratorTable({{FVIRTKEY, 'A', 2}, {kCtrl, 'S', 1}, {FVIRTKEY, 'B', 4}}));
    // The new entry goes to the end and not into the place of the old one, so the order of the
    // table changes with an edit.
    list.Replace(KeyCombination(FVIRTKEY, 'A'), {kCtrl, 'A', 7});
    EXPECT_EQ(list.ToTable().GetEntries(),
              (std::vector<ACCEL>{{kCtrl, 'S', 1}, {FVIRTKEY, 'B', 4}, {kCtrl, 'A', 7}}));
    // The dialogs do not look for clashes: a combination may end up twice.
    list.Add({kCtrl, 'S', 9});
    EXPECT_EQ(list.GetEntries().size(), 4u);
}

TEST(AcceleratorList, ARowShowsTheCommandsNameAndPictureOrNothingForAnUnknownCommand)
{
    const CommandTable commands{{40041, {L"Save", 12, 40041}}};
    const AcceleratorRow known = MakeAcceleratorRow({FVIRTKEY | FSHIFT | FCONTROL, 'S', 40041}, commands);
    EXPECT_EQ(known.command, L"Save");
    EXPECT_EQ(known.image, 12);
    EXPECT_EQ(known.keys, L"Ctrl+Shift+S");
    // 0x0D is FVIRTKEY 1, FSHIFT 4 and FCONTROL 8 together.
    EXPECT_EQ(known.combination, DWORD{'S'} << 16 | 0x0D);
    const AcceleratorRow unknown = MakeAcceleratorRow({FVIRTKEY, VK_F1, 1}, commands);
    EXPECT_EQ(unknown.command, L"");
    EXPECT_EQ(unknown.image, -1);
    EXPECT_EQ(unknown.keys, L"F1");
}

// The two forms use different bits: Ctrl+Shift is 0x0C among the accelerator flags but 0x03 in a
// hot key, so Ctrl+Shift+S becomes 0x0353. A hot key cannot say that a key is a character, which
// is why Ctrl+q comes back with FVIRTKEY added.
TEST(AcceleratorList, HotKeysCarryTheModifiersInTheHighByte)
{
    const struct {
        BYTE flags;
        WORD key;
        WORD hotKey;
        BYTE flagsBack;  // a character key comes back as a virtual key
    } cases[] = {
        {FVIRTKEY, 'A', 'A', FVIRTKEY},
        {FVIRTKEY | FALT, VK_LEFT, 0x0400 | VK_LEFT, FVIRTKEY | FALT},
        {FVIRTKEY | FCONTROL | FSHIFT, 'S', 0x0300 | 'S', FVIRTKEY | FCONTROL | FSHIFT},
        {FVIRTKEY | FALT | FCONTROL | FSHIFT, VK_F1, 0x0700 | VK_F1, FVIRTKEY | FALT | FCONTROL | FSHIFT},
        {FCONTROL, 'q', 0x0200 | 'q', FVIRTKEY | FCONTROL},
        {0, 0, 0, FVIRTKEY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << " key " << c.key);
        EXPECT_EQ(HotKeyFromAccel(c.flags, c.key), c.hotKey);
        BYTE flags = 0;
        WORD key = 0;
        AccelFromHotKey(c.hotKey, flags, key);
        EXPECT_EQ(flags, c.flagsBack);
        EXPECT_EQ(key, c.key);
    }
    // The extended-key flag is not a modifier.
    BYTE flags = 0;
    WORD key = 0;
    AccelFromHotKey(HOTKEYF_EXT << 8 | VK_DELETE, flags, key);
    EXPECT_EQ(flags, FVIRTKEY);
    EXPECT_EQ(key, VK_DELETE);
}

TEST(AcceleratorList, TheEditDialogsCommandsSortByNameWithoutCase)
{
    const CommandTable commands{{3, {L"zoom", 1, 3}}, {1, {L"Copy", 2, 1}}, {2, {L"cut", -1, 2}}, {4, {L"Align", 0, 4}}};
    std::vector<CommandTableEntry> list = CommandListOf(commands);
    SortCommandList(list);
    std::vector<int> ids;
    for (const CommandTableEntry& entry : list)
        ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<int>{4, 1, 2, 3}));

    const struct {
        WORD command;
        int selection;
    } cases[] = {{0, 0}, {2, 2}, {4, 0}, {99, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CommandListSelection(list, c.command), c.selection) << "command " << c.command;
    EXPECT_EQ(CommandListSelection({}, 0), -1);
}

// Case is ignored and equal texts keep their order of arrival: "COPY" goes behind both "Copy" and
// "copy", to position 3.
TEST(AcceleratorList, ANewRowGoesAfterTheRowsThatDoNotSortAfterIt)
{
    const std::vector<std::wstring> rows{L"", L"Copy", L"copy", L"Paste"};
    const struct {
        const wchar_t* text;
        std::size_t position;
    } cases[] = {{L"", 1}, {L"Anything", 1}, {L"COPY", 3}, {L"Cut", 3}, {L"zoom", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(SortedRowPosition(rows, c.text), c.position) << std::wstring(c.text).size();
}

} // namespace
