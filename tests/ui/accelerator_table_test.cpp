/*
 * Checks how shortcuts are put into words, which entries the default table holds, and how a table
 * is saved to the settings store and read back. Entries are stored by command name and not by
 * number, so saving and reading each take a lookup: number to name in Write, name to number in
 * Read. The fixture keeps the names in one map and puts the store in a temporary folder. Each Read
 * opens the archive anew, so it sees what was stored and not what the written table still holds.
 */
#include "ui/accelerator_table.h"

#include <gtest/gtest.h>

#include <map>

#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "platform/text.h"
#include "tests/ui/stored_keys.h"
#include "ui/virtual_keys.h"

namespace {

using namespace QV;

TEST(AcceleratorTable, KeyTextNamesModifiersInAFixedOrderThenTheKey)
{
    // The order of the names is fixed as Alt, Ctrl, Shift, however the flags are combined. Keys of
    // the number pad keep a "Num" prefix, so VK_DIVIDE and VK_OEM_2 give "Num /" and "/" and stay
    // distinct. A key without a name gives an empty text.
    const struct {
        BYTE flags;
        WORD key;
        const wchar_t* text;
    } cases[] = {
        {FVIRTKEY | FCONTROL | FSHIFT, 'S', L"Ctrl+Shift+S"},
        {FVIRTKEY | FSHIFT | FALT | FCONTROL, 'A', L"Alt+Ctrl+Shift+A"},
        {FVIRTKEY | FSHIFT | FALT, VK_F1 + 9, L"Alt+Shift+F10"},
        {FVIRTKEY, VK_DELETE, L"Delete"},
        {FVIRTKEY, VK_DECIMAL, L"Num Del"},
        {FVIRTKEY | FCONTROL, VK_INSERT, L"Ctrl+Insert"},
        {FVIRTKEY, VK_NUMPAD0, L"Num 0"},
        {FVIRTKEY, VK_PRIOR, L"Page Up"},
        {FVIRTKEY, VK_NEXT, L"Page Down"},
        {FVIRTKEY | FALT, VK_RETURN, L"Alt+Enter"},
        {FVIRTKEY, VK_SPACE, L"Space"},
        {FVIRTKEY, VK_DIVIDE, L"Num /"},
        {FVIRTKEY, VK_OEM_2, L"/"},
        {FVIRTKEY, '7', L"7"},
        // A character key is the character itself, in its case.
        {FCONTROL, 'q', L"Ctrl+q"},
        {FVIRTKEY, 0xFF, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatAcceleratorKey(c.flags, c.key), c.text) << "flags " << int(c.flags) << " key " << c.key;
}

// Two commands share Ctrl+Shift+S, and their order is part of the table: sorting it or dropping
// duplicates would break this.
TEST(AcceleratorTable, TheDefaultTableKeepsBothEntriesOfCtrlShiftSInOrder)
{
    const AcceleratorTable table = AcceleratorTable::Default();
    const std::vector<ACCEL>& entries = table.GetEntries();
    ASSERT_EQ(entries.size(), 53u);
    std::vector<WORD> commands;
    // The flags are compared whole, so an entry with Alt as well would not count.
    for (const ACCEL& accel : entries)
        if (accel.fVirt == (FVIRTKEY | FCONTROL | FSHIFT) && accel.key == 'S')
            commands.push_back(accel.cmd);
    EXPECT_EQ(commands, (std::vector<WORD>{57604, 40466}));
    EXPECT_EQ(entries.front(), (ACCEL{FVIRTKEY, 'A', 40456}));
    EXPECT_EQ(entries.back(), (ACCEL{FVIRTKEY | FCONTROL, 'Z', 40047}));
}

using QV::Test::StoredKey;
using StoredEntries = std::vector<std::optional<StoredKey>>;

// The "Keys" section in the settings store, by command name.
class AcceleratorTableKeysTest : public ::testing::Test {
protected:
    // Gives no table both when the store cannot be opened and when ReadKeys finds nothing usable.
    std::optional<AcceleratorTable> Read()
    {
        CPropertyArchiveRegistry archive(kSettingsKey, false);
        if (!archive.IsOpen())
            return std::nullopt;
        // An unknown name gives nullopt, which makes ReadKeys drop that entry and go on with the
        // next.
        return AcceleratorTable::ReadKeys(archive, [&](const std::wstring& name) -> std::optional<WORD> {
            const auto found = ids.find(name);
            return found != ids.end() ? std::optional<WORD>(found->second) : std::nullopt;
        });
    }

    // The section as it stands, entry by entry.
    std::optional<StoredEntries> Stored()
    {
        CPropertyArchiveRegistry archive(kSettingsKey, false);
        return QV::Test::ReadStoredKeys(archive);
    }

    // The lookup has three outcomes. A command in no menu has no name and is left out; one in the
    // map is stored under its name; any other, such as command 1, is stored as "Gone", a name that
    // Read cannot resolve.
    void Write(const AcceleratorTable& table)
    {
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        ASSERT_TRUE(table.WriteKeys(archive, [&](WORD command) -> std::optional<std::wstring> {
            if (command == kInNoMenu)
                return std::nullopt;
            for (const auto& [name, id] : ids)
                if (id == command)
                    return name;
            return std::wstring(L"Gone");
        }));
    }

    const std::wstring kSettingsKey = L"Software\\Quorvandale\\Quorvandale231";
    // A command no menu carries: it has no name.
    static constexpr WORD kInNoMenu = 2;
    // Must stay above configHome, which takes its path from it. Members are destroyed in reverse
    // order, so the variable's scope ends before the folder's.
    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    std::map<std::wstring, WORD> ids{{L"Save", 40041}, {L"Copy", 57634}, {L"Next", 40008}};
};

TEST_F(AcceleratorTableKeysTest, ATableComesBackByNameAndAnUnknownNameIsDropped)
{
    const AcceleratorTable table({{FVIRTKEY, 'S', 40041},
                                  {FVIRTKEY | FCONTROL, VK_INSERT, 57634},
                                  {FVIRTKEY | FALT, VK_RIGHT, 40008},
                                  {FVIRTKEY, VK_F1, 1}});
    Write(table);
    // A stored value holds the key in the high word and the flags in the low one: 'S' is 0x53 and
    // FVIRTKEY is 1, which gives 0x00530001.
    EXPECT_EQ(Stored(), (StoredEntries{StoredKey{L"Save", DWORD{'S'} << 16 | FVIRTKEY},
                                       StoredKey{L"Copy", DWORD{VK_INSERT} << 16 | FVIRTKEY | FCONTROL},
                                       StoredKey{L"Next", DWORD{VK_RIGHT} << 16 | FVIRTKEY | FALT},
                                       StoredKey{L"Gone", DWORD{VK_F1} << 16 | FVIRTKEY}}));
    // The fourth command's name is one no menu carries any more.
    ids.erase(L"Gone");
    const std::optional<AcceleratorTable> read = Read();
    ASSERT_TRUE(read);
    // All but the last entry, F1, whose stored name has no command.
    EXPECT_EQ(read->GetEntries(), (std::vector<ACCEL>(table.GetEntries().begin(), table.GetEntries().end() - 1)));
}

// A command in no menu is left out without a gap in the numbering: a gap
// would keep what an earlier save of the same run wrote under its number.
TEST_F(AcceleratorTableKeysTest, ACommandInNoMenuIsLeftOutAndARemovedShortcutStaysGone)
{
    const ACCEL save{FVIRTKEY, 'S', 40041};
    const ACCEL inNoMenu{FVIRTKEY, 'X', kInNoMenu};
    const ACCEL next{FVIRTKEY | FALT, VK_RIGHT, 40008};
    Write(AcceleratorTable({save, inNoMenu, next}));
    // The entry in the middle leaves no hole: "Next" follows "Save" directly.
    EXPECT_EQ(Stored(), (StoredEntries{StoredKey{L"Save", DWORD{'S'} << 16 | FVIRTKEY},
                                       StoredKey{L"Next", DWORD{VK_RIGHT} << 16 | FVIRTKEY | FALT}}));
    std::optional<AcceleratorTable> read = Read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetEntries(), (std::vector<ACCEL>{save, next}));

    // This save names one entry where the first named two, so the shortcut removed in between must
    // not come back from the earlier save.
    Write(AcceleratorTable({inNoMenu, next}));
    read = Read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetEntries(), (std::vector<ACCEL>{next}));
}

TEST_F(AcceleratorTableKeysTest, ADamagedCountReadsTheEntriesThatAreThere)
{
    Write(AcceleratorTable({{FVIRTKEY, 'S', 40041}, {FVIRTKEY | FCONTROL, VK_INSERT, 57634}}));
    {
        // The inner block closes this archive before Read opens its own.
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        ASSERT_TRUE(archive.StartWriteSection(L"Keys"));
        // The largest count a DWORD can hold, far above the two entries stored. Reading has to end
        // where the entries end and must not rely on the count.
        ASSERT_TRUE(archive.WriteDword(L"Count", 0xFFFFFFFF));
    }
    const std::optional<AcceleratorTable> read = Read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetEntries().size(), 2u);
}

// Three ways to end up without an entry, and each gives no table rather than an empty one, so a
// caller can tell that there is nothing to use.
TEST_F(AcceleratorTableKeysTest, NoSectionOrNoEntryGivesNoTable)
{
    EXPECT_FALSE(Read()) << "nothing stored";
    Write(AcceleratorTable());
    EXPECT_FALSE(Read()) << "Count 0";
    Write(AcceleratorTable({{FVIRTKEY, VK_F1, 1}}));
    EXPECT_FALSE(Read()) << "every name unknown";
}

} // namespace
