/*
 * Checks how a property archive keeps values in a registry key and its sections in sub-keys
 * beneath that key. The tests write through an archive or a raw key, then look at the result
 * through an archive, the process-wide store or a second store loaded from the settings file. An
 * archive has a current section: a successful start moves into a sub-key, an end moves back to the
 * parent, and values go to whichever key is current. The constructor's second argument decides
 * whether a missing root key is created; with false the archive then stays closed.
 */
#include "base/property_archive_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/scoped_env.h"
#include "base/file_fixtures.h"

namespace {

using QV::Platform::RegistryKey;
using QV::Platform::RegistryStore;

const std::wstring kSettingsKey = L"Software\\Quorvandale\\Quorvandale231";

// Points the process-wide settings store at a fresh folder for each test.
class CPropertyArchiveRegistryTest : public ::testing::Test {
protected:

    // The settings as a second program instance would find them on disk.
    RegistryKey ReopenFromDisk(const std::wstring& path)
    {
        // A member holds the store because the returned key has to outlive this function. Each
        // call replaces the store of the call before, so use one key before asking for the next.
        disk = std::make_unique<RegistryStore>(RegistryStore::DefaultFilePath());
        return RegistryKey::CurrentUser(*disk).OpenSubKey(path);
    }

    // The order of these members matters: configHome reads folder.path while it is constructed,
    // and destruction in reverse order restores the variable before the folder object goes.
    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    std::unique_ptr<RegistryStore> disk;
};

TEST_F(CPropertyArchiveRegistryTest, EveryKindOfValueComesBackFromDisk)
{
    // The zero and the 255 would be lost or altered if the block were handled as text.
    const uint8_t block[] = {1, 0, 255, 7};
    {
        // The inner scope destroys the writing archive first, so that nothing below depends on its
        // open keys.
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        ASSERT_TRUE(archive.IsOpen());
        ASSERT_TRUE(archive.StartWriteSection(L"Defaults"));
        EXPECT_TRUE(archive.WriteBinary(L"Block", block, sizeof block));
        EXPECT_TRUE(archive.WriteString(L"CaptureSaveType", L"JPG"));
        EXPECT_TRUE(archive.WriteBool(L"MMX", true));
        EXPECT_TRUE(archive.WriteLong(L"Delay", -5));
        EXPECT_TRUE(archive.WriteInt(L"Resolution", 300));
        // Above the largest LONG, 2147483647, so a detour through a signed type with a range check
        // would show.
        EXPECT_TRUE(archive.WriteDword(L"XPelsPerMeter", 4000000000u));
        EXPECT_TRUE(archive.EndWriteSection());
    }
    ASSERT_TRUE(ReopenFromDisk(kSettingsKey + L"\\Defaults").IsOpen());

    CPropertyArchiveRegistry archive(kSettingsKey, false);
    ASSERT_TRUE(archive.IsOpen());
    ASSERT_TRUE(archive.StartReadSection(L"Defaults"));
    uint8_t readBlock[8] = {};
    // Goes in as the capacity of the buffer, 8, and comes back as the stored length, 4.
    DWORD size = sizeof readBlock;
    EXPECT_TRUE(archive.ReadBinary(L"Block", readBlock, size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::vector<uint8_t>(readBlock, readBlock + 4), std::vector<uint8_t>(block, block + 4));
    std::wstring text;
    EXPECT_TRUE(archive.ReadString(L"CaptureSaveType", text));
    EXPECT_EQ(text, L"JPG");
    // A boolean is a DWORD of 1.
    bool flag = false;
    DWORD dword = 0;
    EXPECT_TRUE(archive.ReadBool(L"MMX", flag));
    EXPECT_TRUE(archive.ReadDword(L"MMX", dword));
    EXPECT_TRUE(flag);
    EXPECT_EQ(dword, 1u);
    LONG delay = 0;
    int resolution = 0;
    EXPECT_TRUE(archive.ReadLong(L"Delay", delay));
    EXPECT_TRUE(archive.ReadInt(L"Resolution", resolution));
    EXPECT_TRUE(archive.ReadDword(L"XPelsPerMeter", dword));
    EXPECT_EQ(delay, -5);
    EXPECT_EQ(resolution, 300);
    EXPECT_EQ(dword, 4000000000u);
    EXPECT_TRUE(archive.EndReadSection());
}

TEST_F(CPropertyArchiveRegistryTest, FailedReadsLeaveTheCallersDefault)
{
    CPropertyArchiveRegistry archive(kSettingsKey, true);
    // The length of 8 leaves out the literal's terminator, so the value is twice the size of a
    // DWORD.
    archive.WriteBinary(L"Eight", "12345678", 8);
    archive.WriteDword(L"Four", 0x01020304);

    // Each variable starts with a value that a failed read would hardly produce by accident; flag
    // starts as true because a careless failure would most likely clear it.
    DWORD dword = 77;
    bool flag = true;
    std::wstring text = L"default";
    uint8_t buffer[4] = {9, 9, 9, 9};
    // One byte less than the stored DWORD needs. The refused read must leave both the size and the
    // buffer as they were.
    DWORD size = 3;
    EXPECT_FALSE(archive.ReadDword(L"Missing", dword));
    EXPECT_FALSE(archive.ReadDword(L"Eight", dword));  // longer than 4 bytes
    EXPECT_FALSE(archive.ReadBool(L"Eight", flag));
    EXPECT_FALSE(archive.ReadString(L"Missing", text));
    EXPECT_FALSE(archive.ReadBinary(L"Four", buffer, size));  // does not fit
    EXPECT_EQ(dword, 77u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, L"default");
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(buffer[0], 9);

    // The type is not examined: a DWORD reads as its four bytes.
    size = sizeof buffer;
    EXPECT_TRUE(archive.ReadBinary(L"Four", buffer, size));
    // The low byte comes first: 0x01020304 is stored as 4, 3, 2, 1.
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[3], 1);
}

TEST_F(CPropertyArchiveRegistryTest, StringsUpTo4095UnitsReadBack)
{
    CPropertyArchiveRegistry archive(kSettingsKey, true);
    // With its terminator this string takes 4096 units; one more character, as in the next value,
    // makes it unreadable.
    const std::wstring longest(4095, L'x');
    archive.WriteString(L"Longest", longest);
    archive.WriteString(L"TooLong", std::wstring(4096, L'y'));
    // Characters beyond the BMP count as two units.
    archive.WriteString(L"TooLongPairs", std::wstring(2048, L'\U0001F600'));
    // The explicit length of 12 (6 + 1 + 5) carries the NUL into the string; without it the
    // constructor would stop at "before" and there would be nothing to cut.
    archive.WriteString(L"CutAtNul", std::wstring(L"before\0after", 12));

    std::wstring text;
    EXPECT_TRUE(archive.ReadString(L"Longest", text));
    EXPECT_EQ(text, longest);
    text = L"unchanged";
    EXPECT_FALSE(archive.ReadString(L"TooLong", text));
    EXPECT_FALSE(archive.ReadString(L"TooLongPairs", text));
    EXPECT_EQ(text, L"unchanged");
    EXPECT_TRUE(archive.ReadString(L"CutAtNul", text));
    EXPECT_EQ(text, L"before");
}

TEST_F(CPropertyArchiveRegistryTest, AStringWithNoBytesIsMissingButATerminatorIsEmpty)
{
    {
        RegistryKey key = RegistryKey::CurrentUser().CreateSubKey(kSettingsKey);
        // Written through a raw key, to store a string value without even a terminator.
        key.SetValue(L"NoBytes", REG_SZ, {});
        // Two zero bytes are one UTF-16 unit, the terminator of an empty string.
        const uint8_t terminator[] = {0, 0};
        key.SetValue(L"Terminator", REG_SZ, terminator);
    }
    CPropertyArchiveRegistry archive(kSettingsKey, false);
    std::wstring text = L"default";
    EXPECT_FALSE(archive.ReadString(L"NoBytes", text));
    EXPECT_EQ(text, L"default");
    EXPECT_TRUE(archive.ReadString(L"Terminator", text));
    EXPECT_EQ(text, L"");
}

TEST_F(CPropertyArchiveRegistryTest, AReadSectionIsNeverCreatedAndAWriteSectionIs)
{
    CPropertyArchiveRegistry archive(kSettingsKey, true);
    EXPECT_FALSE(archive.StartReadSection(L"Rename"));
    EXPECT_FALSE(RegistryKey::CurrentUser().OpenSubKey(kSettingsKey + L"\\Rename").IsOpen());
    // The failed start above left the root as the current section, so the new key appears directly
    // beneath it.
    EXPECT_TRUE(archive.StartWriteSection(L"Rename"));
    EXPECT_TRUE(RegistryKey::CurrentUser().OpenSubKey(kSettingsKey + L"\\Rename").IsOpen());
}

TEST_F(CPropertyArchiveRegistryTest, SectionsNestAndValuesGoToTheCurrentOne)
{
    {
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        // The same name is used at three depths, with the depth as its value, so a write into the
        // wrong section would overwrite a number checked below.
        archive.WriteDword(L"Level", 0);
        ASSERT_TRUE(archive.StartWriteSection(L"Loader"));
        ASSERT_TRUE(archive.StartWriteSection(L"JPG"));
        archive.WriteDword(L"Level", 2);
        ASSERT_TRUE(archive.EndWriteSection());
        // Written after the inner section has ended, which shows that ending returns to Loader and
        // not to the root.
        archive.WriteDword(L"Level", 1);
        ASSERT_TRUE(archive.EndWriteSection());
    }
    EXPECT_EQ(ReopenFromDisk(kSettingsKey).GetDword(L"Level"), 0u);
    EXPECT_EQ(ReopenFromDisk(kSettingsKey + L"\\Loader").GetDword(L"Level"), 1u);
    EXPECT_EQ(ReopenFromDisk(kSettingsKey + L"\\Loader\\JPG").GetDword(L"Level"), 2u);

    // Without a section the root key's values are read.
    CPropertyArchiveRegistry archive(kSettingsKey, false);
    DWORD level = 9;
    EXPECT_TRUE(archive.ReadDword(L"Level", level));
    EXPECT_EQ(level, 0u);
}

TEST_F(CPropertyArchiveRegistryTest, AnArchiveThatIsNotOpenRefusesEverythingAndCreatesNothing)
{
    // The store is new and false creates nothing, so there is no root key to open.
    CPropertyArchiveRegistry archive(kSettingsKey, false);
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_FALSE(archive.StartWriteSection(L"Defaults"));
    EXPECT_FALSE(archive.StartReadSection(L"Defaults"));
    EXPECT_FALSE(archive.WriteDword(L"Page", 1));
    EXPECT_FALSE(archive.EndWriteSection());
    DWORD page = 3;
    EXPECT_FALSE(archive.ReadDword(L"Page", page));
    EXPECT_EQ(page, 3u);
    EXPECT_TRUE(RegistryKey::CurrentUser().EnumSubKeys().empty());
}

TEST_F(CPropertyArchiveRegistryTest, EndingMoreSectionsThanWereStartedTouchesNoKey)
{
    CPropertyArchiveRegistry archive(kSettingsKey, true);
    // The root counts as the outermost level: ending it succeeds once, and after that the archive
    // has no current key and refuses further calls.
    EXPECT_TRUE(archive.EndWriteSection());  // closes the root key
    EXPECT_FALSE(archive.EndReadSection());
    EXPECT_FALSE(archive.WriteDword(L"Page", 1));
    EXPECT_FALSE(archive.StartWriteSection(L"Defaults"));
    // The root key itself exists, since the constructor created it, but the refused write left no
    // value there.
    EXPECT_TRUE(RegistryKey::CurrentUser().OpenSubKey(kSettingsKey).EnumValues().empty());
}

TEST_F(CPropertyArchiveRegistryTest, HasNoTextForm)
{
    CPropertyArchiveRegistry archive(kSettingsKey, true);
    EXPECT_FALSE(archive.FromString(L"Page=1"));
    EXPECT_EQ(archive.ToString(), L"");
}

} // namespace
