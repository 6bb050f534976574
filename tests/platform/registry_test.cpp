/*
 * Exercises the registry store against real files in a temporary folder: most tests change keys
 * through one store, then open a second store on the same file to see what reached the disk.
 * Closing a key saves, so inner scopes, temporaries that end with their statement, and calls of
 * Close() or Save() decide when the file is written, and that has to happen before the second
 * store reads it. The last two tests work on the process's own store instead, which they steer
 * through XDG_CONFIG_HOME.
 */
#include "platform/registry.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/scoped_env.h"
#include "base/file_fixtures.h"
#include "support/test_labels.h"

namespace {

using namespace QV::Platform;
using QV::Test::TempFolder;

// Takes ints so that the tables can mix characters and numbers without narrowing errors. Each
// value is cut to its low eight bits, so callers stay within 0 to 255.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

class RegistryTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Initialized from folder, so it has to be declared after it. Only the path is made here; no
    // file exists until a test or a store writes one.
    std::string file = folder.Native("registry.ini");
};

struct NamedValue {
    std::wstring name;
    RegistryValue value;
};

// Names the key file must escape and values of every form, including forms the
// typed setters never make (a string with no bytes, one without its terminator).
const std::vector<NamedValue> kAwkwardValues = {
    {L"Page", {REG_DWORD, Bytes({0x2A, 0, 0, 0})}},
    {L"Max", {REG_DWORD, Bytes({0xFF, 0xFF, 0xFF, 0xFF})}},
    {L"", {REG_SZ, Bytes({'d', 0, 0, 0})}},
    {L"@", {REG_SZ, Bytes({0, 0})}},
    {L"a=b [c] %41", {REG_SZ, Bytes({'x', 0, '\n', 0, '\\', 0, 0, 0})}},
    {L"#comment", {REG_BINARY, Bytes({0, 1, 2, 0xFF})}},
    {L" spaced ", {REG_BINARY, {}}},
    {L"Caf\u00e9 \u00fcber", {REG_SZ, Bytes({0xE9, 0, ' ', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0})}},
    {L"NoData", {REG_SZ, {}}},
    {L"Unterminated", {REG_SZ, Bytes({'a', 0})}},
    {L"InnerNul", {REG_SZ, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0})}},
    {L"ShortDword", {REG_DWORD, Bytes({1, 2})}},
    {L"OtherType", {7, Bytes({1, 2, 3})}},
    {L"line\nbreak", {REG_DWORD, Bytes({1, 0, 0, 0})}},
};

TEST_F(RegistryTest, ValuesOfEveryFormSurviveASaveAndAReopenFromDisk)
{
    {
        // The key objects are declared after the store and so are destroyed before it, while it
        // can still save for them.
        RegistryStore store(file);
        RegistryKey root = RegistryKey::CurrentUser(store);
        RegistryKey key = root.CreateSubKey(L"Software\\Quorvandale\\Odd [name] %");
        ASSERT_TRUE(key.IsOpen());
        for (const auto& [name, value] : kAwkwardValues)
            ASSERT_TRUE(key.SetValue(name, value.type, value.data));
        root.CreateSubKey(L"Software\\Quorvandale\\Empty");
    }  // closing the keys saves

    // The mask keeps the permission bits only. 0600 means that the owner can read and write the
    // settings and nobody else can.
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    RegistryStore reopened(file);
    RegistryKey key = RegistryKey::CurrentUser(reopened).OpenSubKey(L"Software\\Quorvandale\\Odd [name] %");
    ASSERT_TRUE(key.IsOpen());
    // Type and bytes must both match exactly. "Unterminated", for example, has to come back as two
    // bytes, without a terminator added on the way through the file.
    for (const auto& [name, value] : kAwkwardValues) {
        auto read = key.QueryValue(name);
        ASSERT_TRUE(read.has_value()) << "value '" << std::string(name.begin(), name.end()) << "'";
        EXPECT_EQ(*read, value) << "value '" << std::string(name.begin(), name.end()) << "'";
    }
    // The count catches names that the file would merge or add. The empty name and "@" are two
    // values here, so confusing them would give 13 instead of 14.
    EXPECT_EQ(key.EnumValues().size(), kAwkwardValues.size());
    // A key without values or subkeys must leave a trace in the file too, or it would be gone
    // after the reopen.
    EXPECT_TRUE(RegistryKey::CurrentUser(reopened).OpenSubKey(L"Software\\Quorvandale\\Empty").IsOpen());
}

TEST_F(RegistryTest, TypedAccessorsReadOnlyTheirOwnType)
{
    // 4000000000 is above 2147483647, the largest signed 32-bit number, so a signed step on the
    // way would show.
    RegistryStore store(file);
    RegistryKey key = RegistryKey::CurrentUser(store).CreateSubKey(L"Typed");
    key.SetDword(L"Number", 4000000000u);
    key.SetString(L"Text", L"Header \u263A");
    key.SetBinary(L"Block", Bytes({9, 8, 7}));

    EXPECT_EQ(key.GetDword(L"Number"), 4000000000u);
    EXPECT_EQ(key.GetString(L"Text"), L"Header \u263A");
    EXPECT_EQ(key.GetBinary(L"Block"), Bytes({9, 8, 7}));
    // Eight characters and the terminator make nine units, 18 bytes. Storing wchar_t as it is on
    // Linux, four bytes each, would give 36.
    EXPECT_EQ(key.QueryValue(L"Text")->data.size(), (8u + 1) * 2);  // UTF-16 with its terminator
    // A value of another type reads as no value, just like a missing one; nothing is converted.
    EXPECT_FALSE(key.GetDword(L"Text").has_value());
    EXPECT_FALSE(key.GetString(L"Block").has_value());
    EXPECT_FALSE(key.GetBinary(L"Missing").has_value());
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirFirstCase)
{
    RegistryStore store(file);
    RegistryKey root = RegistryKey::CurrentUser(store);
    root.CreateSubKey(L"Software\\Quorvandale").SetDword(L"Page", 1);

    // The path differs from the created one in case only. It must find the same key, and GetPath()
    // must still give the spelling used at creation.
    RegistryKey again = root.OpenSubKey(L"SOFTWARE\\quorvandale");
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(again.GetPath(), L"Software\\Quorvandale");
    // Has to overwrite "Page" and not add a second value beside it, which the list of names on the
    // next line would reveal.
    again.SetDword(L"PAGE", 2);
    EXPECT_EQ(again.EnumValues(), std::vector<std::wstring>{L"Page"});
    EXPECT_EQ(again.GetDword(L"page"), 2u);
    // Opening, unlike CreateSubKey, makes no key: a missing path gives a key object that is not
    // open.
    EXPECT_FALSE(root.OpenSubKey(L"Software\\Missing").IsOpen());
}

TEST_F(RegistryTest, DeletingAKeyTakesEverythingBelowIt)
{
    RegistryStore store(file);
    RegistryKey root = RegistryKey::CurrentUser(store);
    // Kept open across the deletion below, to see what a handle does once its key is gone.
    RegistryKey section = root.CreateSubKey(L"A\\B\\C");
    section.SetDword(L"x", 1);
    root.CreateSubKey(L"A\\Other");

    // The first call finds A\B despite the other case and takes C with it. The second returns
    // false because nothing is left to delete, while A itself stays with its other subkey.
    EXPECT_TRUE(root.DeleteSubKey(L"a\\b"));
    EXPECT_FALSE(root.DeleteSubKey(L"A\\B"));
    EXPECT_FALSE(root.OpenSubKey(L"A\\B\\C").IsOpen());
    // A handle on a deleted key no longer reaches anything.
    EXPECT_FALSE(section.SetDword(L"x", 2));
    EXPECT_FALSE(section.QueryValue(L"x").has_value());
    EXPECT_EQ(root.OpenSubKey(L"A").EnumSubKeys(), std::vector<std::wstring>{L"Other"});

    RegistryKey other = root.OpenSubKey(L"A\\Other");
    other.SetDword(L"y", 1);
    EXPECT_TRUE(other.DeleteValue(L"Y"));
    EXPECT_FALSE(other.DeleteValue(L"y"));
    // The next store reads from disk, so the changes have to be saved first; root and section are
    // still open at this point.
    other.Close();
    RegistryStore reopened(file);
    // Losing its last value does not remove the key itself. OpenSubKey would also give an empty
    // list for a missing key, so this line proves only that "y" is gone.
    EXPECT_TRUE(RegistryKey::CurrentUser(reopened).OpenSubKey(L"A\\Other").EnumValues().empty());
    EXPECT_FALSE(RegistryKey::CurrentUser(reopened).OpenSubKey(L"A\\B").IsOpen());
}

TEST_F(RegistryTest, ADamagedFileGivesAnEmptyStoreAndIsKeptAside)
{
    // The first two lines are well formed and only the last lacks its bracket. One bad line
    // condemns the whole file: the Software key before it must not turn up in the store.
    const std::string damaged = "[HKEY_CURRENT_USER\\Software]\nPage=dword:12\n[broken\n";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // store looks.
    std::ofstream(file) << damaged;

    RegistryStore store(file);
    RegistryKey root = RegistryKey::CurrentUser(store);
    EXPECT_TRUE(root.EnumSubKeys().empty());

    // The kept file's name has a suffix after "damaged-" that the test does not know, so it is
    // searched for by its beginning.
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        if (entry.path().filename().string().starts_with("registry.ini.damaged-"))
            kept.push_back(entry.path().string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(QV::Test::ReadText(kept[0]), damaged);

    // A store that started empty after damage still works: it saves a new file under the original
    // name.
    root.CreateSubKey(L"Software").SetDword(L"Page", 3);
    root.Close();
    RegistryStore reopened(file);
    EXPECT_EQ(RegistryKey::CurrentUser(reopened).OpenSubKey(L"Software").GetDword(L"Page"), 3u);
}

TEST_F(RegistryTest, ValuesTheFileCannotMeanAreDamageToo)
{
    // 4294967296 is 2 to the power of 32, one more than a DWORD holds, so it must be refused and
    // not wrap round to 0. The others are a non-number, text that is not valid binary data, and an
    // unknown type.
    for (const char* line : {"Page=dword:x", "Page=dword:4294967296", "Page=binary:@@@@", "Page=what:1"}) {
        std::ofstream(file) << "[HKEY_CURRENT_USER\\Software]\n" << line << "\n";
        RegistryStore store(file);
        EXPECT_TRUE(RegistryKey::CurrentUser(store).EnumSubKeys().empty()) << line;
        // The bad file must be gone from its place, not just ignored, or a later save would
        // overwrite the user's only copy.
        EXPECT_FALSE(std::filesystem::exists(file)) << line;
    }
}

// Files the store cannot hold without harm count as damaged: a key nested so
// deep that walking the tree would overflow the stack, a file far larger than
// settings ever are. They are set aside and the store starts empty.
TEST_F(RegistryTest, FilesTooDeepOrTooLargeAreDamage)
{
    // Builds one group header with the given number of keys under the root: a depth of 2 gives
    // [HKEY_CURRENT_USER\k\k]. The root itself is not counted.
    const auto nested = [](std::size_t depth) {
        std::string group = "[HKEY_CURRENT_USER";
        for (std::size_t i = 0; i < depth; ++i)
            group += "\\k";
        return group + "]\nPage=dword:1\n";
    };
    // The first two cases sit on either side of the depth limit: 512 levels load, 513 do not. In
    // the last one the padding alone is 16 MiB, so the header and the value's name push the file
    // over.
    const struct {
        const char* name;
        std::string text;
        bool damaged;
    } cases[] = {
        {"512 levels", nested(512), false},
        {"513 levels", nested(513), true},
        {"100,000 levels", nested(100000), true},
        {"over 16 MiB", "[HKEY_CURRENT_USER\\A]\nPadding=sz:" + std::string(16u << 20, 'x') + "\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file) << c.text;
        {
            RegistryStore store(file);
            RegistryKey root = RegistryKey::CurrentUser(store);
            // An accepted file shows its top key here, while a damaged one leaves the store empty.
            // The check comes before "Written" is created, which would fill either store.
            EXPECT_EQ(root.EnumSubKeys().empty(), c.damaged);
            root.CreateSubKey(L"Written").SetDword(L"Page", 2);
        }  // saving and freeing walk the tree
        // Counts the files set aside in this round and removes them, so that the next round counts
        // from zero again.
        std::size_t aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            if (entry.path().filename().string().starts_with("registry.ini.damaged-")) {
                ++aside;
                std::filesystem::remove(entry.path());
            }
        EXPECT_EQ(aside, c.damaged ? 1u : 0u);
        // The store has saved "Written" under this name by now; each case starts without a file.
        std::filesystem::remove(file);
    }
    // The same limit holds for keys made in memory. The string starts with one k and the loop adds
    // 512 more, which makes 513 levels, so creation fails instead of producing a file that would
    // count as damaged on the next read.
    RegistryStore store(file);
    std::wstring deep = L"k";
    for (int i = 1; i < 513; ++i)
        deep += L"\\k";
    EXPECT_FALSE(RegistryKey::CurrentUser(store).CreateSubKey(deep).IsOpen()) << "no key deeper than a file may hold";
}

// Writing what is stored already is no change: closing the key leaves the file
// alone (the loaders write their options back on every load).
TEST_F(RegistryTest, WritingTheStoredValueAgainRewritesNoFile)
{
    {
        RegistryStore store(file);
        RegistryKey key = RegistryKey::CurrentUser(store).CreateSubKey(L"Software\\Q");
        key.SetDword(L"Page", 3);
        key.SetString(L"Name", L"x");
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    {
        // A new store knows the values only from the file, so the comparison is with what was
        // loaded, not with what this object wrote earlier. The lower-case "page" must match the
        // stored "Page" and count as no change.
        RegistryStore store(file);
        RegistryKey key = RegistryKey::CurrentUser(store).CreateSubKey(L"Software\\Q");
        EXPECT_TRUE(key.SetDword(L"page", 3));
        EXPECT_TRUE(key.SetString(L"Name", L"x"));
    }
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A save puts a new file in place of the old one, which gives it another inode number. An
    // equal number therefore means that no save took place; the last check of the test shows that
    // a real change does alter it.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    {
        RegistryStore store(file);
        RegistryKey::CurrentUser(store).CreateSubKey(L"Software\\Q").SetDword(L"Page", 4);
    }
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a changed value is saved";
}

// A settings file kept elsewhere through a link (a dotfiles folder) stays
// linked: saving replaces the file the link leads to.
TEST_F(RegistryTest, ASettingsFileThatIsALinkStaysOne)
{
    std::filesystem::create_directory(folder.path / "dotfiles");
    const std::string real = folder.Native("dotfiles/registry.ini");
    // A relative target is resolved from the folder that holds the link, so this leads to the file
    // in dotfiles, which does not exist yet.
    std::filesystem::create_symlink("dotfiles/registry.ini", file);
    for (DWORD page : {1u, 2u}) {  // first the link dangles, then it leads to a file
        RegistryStore store(file);
        // The temporary keys close at the end of this statement, so each round saves before the
        // next store is made.
        RegistryKey::CurrentUser(store).CreateSubKey(L"Software").SetDword(L"Page", page);
    }
    // Replacing the file at the link's own path would leave a plain file here and the old text in
    // the dotfiles folder. The two checks rule out both.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_NE(QV::Test::ReadText(real).find("Page=dword:2"), std::string::npos);
    RegistryStore reopened(file);
    EXPECT_EQ(RegistryKey::CurrentUser(reopened).OpenSubKey(L"Software").GetDword(L"Page"), 2u);
}

TEST_F(RegistryTest, TwoInstancesKeepEachOthersUnrelatedChanges)
{
    {
        RegistryStore setup(file);
        RegistryKey key = RegistryKey::CurrentUser(setup).CreateSubKey(L"Software\\Q");
        key.SetDword(L"Kept", 1);
        key.SetDword(L"DroppedByB", 1);
    }
    // Both stores have their keys open before either saves, so b starts from a state without a's
    // changes and has to merge them when it saves.
    RegistryStore a(file);
    RegistryStore b(file);
    RegistryKey aKey = RegistryKey::CurrentUser(a).OpenSubKey(L"Software\\Q");
    RegistryKey bKey = RegistryKey::CurrentUser(b).OpenSubKey(L"Software\\Q");

    aKey.CreateSubKey(L"FromA").SetString(L"Text", L"a");
    aKey.SetDword(L"Shared", 10);
    ASSERT_TRUE(a.Save());

    // b adds, deletes and overwrites. Writing b's tree over the file would lose FromA, and just
    // adding b's values to the file's would bring DroppedByB back, so the save has to carry over
    // b's own changes, deletions included.
    bKey.CreateSubKey(L"FromB").SetString(L"Text", L"b");
    bKey.DeleteValue(L"DroppedByB");
    bKey.SetDword(L"Shared", 20);  // the later save wins for the same value
    ASSERT_TRUE(b.Save());

    // A sees B's save the next time it opens a key.
    EXPECT_TRUE(RegistryKey::CurrentUser(a).OpenSubKey(L"Software\\Q\\FromB").IsOpen());

    RegistryStore reopened(file);
    RegistryKey key = RegistryKey::CurrentUser(reopened).OpenSubKey(L"Software\\Q");
    EXPECT_EQ(key.GetDword(L"Kept"), 1u);
    EXPECT_FALSE(key.QueryValue(L"DroppedByB").has_value());
    EXPECT_EQ(key.GetDword(L"Shared"), 20u);
    EXPECT_EQ(key.OpenSubKey(L"FromA").GetString(L"Text"), L"a");
    EXPECT_EQ(key.OpenSubKey(L"FromB").GetString(L"Text"), L"b");
}

TEST_F(RegistryTest, TwoThreadsWritingTheirOwnSections)
{
    RegistryStore store(file);
    // Opens and closes the key in every round, so saves from one thread fall between the other's
    // changes to the same store.
    auto writer = [&store](const std::wstring& section) {
        for (int i = 0; i < 50; ++i) {
            RegistryKey key = RegistryKey::CurrentUser(store).CreateSubKey(L"Software\\Q\\" + section);
            key.SetDword(L"Value" + std::to_wstring(i), static_cast<DWORD>(i));
        }
    };
    std::thread first(writer, L"Loader");
    std::thread second(writer, L"Filter");
    // Both threads use the local store by reference, so they must end before it does, and before
    // the file is read for the result.
    first.join();
    second.join();

    RegistryStore reopened(file);
    for (const wchar_t* section : {L"Loader", L"Filter"}) {
        RegistryKey key = RegistryKey::CurrentUser(reopened).OpenSubKey(std::wstring(L"Software\\Q\\") + section);
        // Each thread wrote Value0 to Value49. Fewer than 50 would mean that a save or reload for
        // one section dropped a change made in the other.
        ASSERT_EQ(key.EnumValues().size(), 50u);
        EXPECT_EQ(key.GetDword(L"Value49"), 49u);
    }
}
QV_TEST_STARTS_THREADS(RegistryTest, TwoThreadsWritingTheirOwnSections);

TEST_F(RegistryTest, TheProcessStoreFollowsXdgConfigHome)
{
    {
        QV::Test::ScopedEnv configHome("XDG_CONFIG_HOME", folder.path.string());
        EXPECT_EQ(RegistryStore::DefaultFilePath(), folder.Native("Quorvandale/registry.ini"));
        // Without a store argument the key belongs to the process's store. Its temporaries close
        // within the statement, so the file is there for the next line to read, and the save has
        // to create the Quorvandale folder first.
        RegistryKey::CurrentUser().CreateSubKey(L"Software\\Quorvandale").SetDword(L"Page", 5);
        EXPECT_NE(QV::Test::ReadText(folder.Native("Quorvandale/registry.ini")).find("Page=dword:5"), std::string::npos);
    }
    // The XDG base directory rules allow absolute paths only. A relative one is ignored, and the
    // path falls back to .config in the home folder.
    QV::Test::ScopedEnv relative("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(RegistryStore::DefaultFilePath(), std::string(g_get_home_dir()) + "/.config/Quorvandale/registry.ini");
}

// The process's store tells what the user loses, once for each kind: the
// earlier runs' settings (a damaged file, with the name it was kept under,
// or one that cannot be read), or this run's (a write that fails). A store on
// an explicit file, another instance in these tests, tells nothing.
TEST_F(RegistryTest, TheProcessStoreTellsEachKindOfTroubleOnce)
{
    // Declared before the teller that refers to it, so that it is destroyed after the teller has
    // been uninstalled.
    std::vector<RegistryTrouble> told;
    // Uninstalls the teller on every way out, including the early return of a failed ASSERT. Left
    // installed, it would write to a vector that no longer exists.
    struct TellerScope {
        explicit TellerScope(RegistryTroubleTeller teller) { InstallRegistryTroubleTeller(std::move(teller)); }
        ~TellerScope() { InstallRegistryTroubleTeller(nullptr); }
    } teller([&told](const RegistryTrouble& trouble) { told.push_back(trouble); });
    QV::Test::ScopedEnv configHome("XDG_CONFIG_HOME", folder.path.string());
    const std::string path = folder.Native("Quorvandale/registry.ini");
    std::filesystem::create_directories(folder.path / "Quorvandale");
    std::ofstream(path) << "[broken\n";
    // The first round sets the broken file aside and tells of it, then writes a new broken one.
    // The second round meets that damage too but must add no report, so the count stays at 1.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(RegistryKey::CurrentUser().EnumSubKeys().empty());
        std::ofstream(path) << "[broken\n";
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, RegistryTrouble::Kind::SetAside);
    EXPECT_EQ(told[0].file, path);
    EXPECT_TRUE(told[0].keptAs.starts_with(path + ".damaged-")) << told[0].keptAs;
    EXPECT_TRUE(std::filesystem::exists(told[0].keptAs));
    EXPECT_FALSE(told[0].reason.empty());

    // A folder where the file should be: it can be neither read nor written.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    // Both rounds fail to read and to write, yet only one report is added, about the reading. The
    // failing writes get none of their own.
    for (int i = 0; i < 2; ++i)
        RegistryKey::CurrentUser().CreateSubKey(L"Software").SetDword(L"Page", static_cast<DWORD>(i));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].kind, RegistryTrouble::Kind::Unreadable);
    EXPECT_EQ(told[1].reason, "not a regular file");

    RegistryStore other(folder.Native("other.ini"));
    std::ofstream(folder.Native("other.ini")) << "[broken\n";
    EXPECT_TRUE(RegistryKey::CurrentUser(other).EnumSubKeys().empty());
    EXPECT_EQ(told.size(), 2u);
    // Removes the empty folder that blocks the path, so that the process's store, which outlives
    // this test, can write its pending change while XDG_CONFIG_HOME still points into the
    // temporary folder.
    std::filesystem::remove(path);
    EXPECT_TRUE(RegistryStore::Process().Save()) << "nothing left to save where the next test looks";
}

} // namespace
