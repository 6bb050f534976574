/*
 * Checks the list of target folders behind the copy, move and go-to menus: its order and size, the
 * menu entries built from it, the file operations it starts and its trip through the settings.
 * Paths are compared oldest first, so index 0 is the oldest entry and the last one the newest.
 * Use, CopyTo and MoveTo make the chosen entry the newest, which shifts the indexes after it.
 * Results are read from the disk, the return code and three recorders: the owner for view
 * refreshes, the host for questions and errors, and the message boxes.
 */
#include "folder/location_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/property_archive_registry.h"
#include "base/recording_coupling.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "folder/location_menus_fixture.h"
#include "folder/shell_menu.h"
#include "platform/shell_namespace.h"

namespace {

using namespace QV;
namespace fs = std::filesystem;

// Takes the user's place during a copy or move: it refuses deletions, gives a preset answer to
// overwrite questions and keeps what was reported, so no test waits for input.
class AnsweringHost : public IFileOperationHost {
public:
    bool ConfirmDelete(const std::vector<std::wstring>&, bool) override { return false; }
    OverwriteAnswer ConfirmOverwrite(const std::wstring&, const std::wstring&) override
    {
        ++overwriteAsked;
        return overwriteAnswer;
    }
    // Keeps the path alone, in the order of the reports; the message text is dropped, so tests can
    // check what an error was about but not its wording.
    void ReportError(const std::wstring& path, const std::wstring&) override { errors.push_back(path); }

    // With No as the default, a clash leaves the existing file alone unless a test sets another
    // answer first.
    OverwriteAnswer overwriteAnswer = OverwriteAnswer::No;
    int overwriteAsked = 0;
    std::vector<std::wstring> errors;
};

class LocationListTest : public ::testing::Test {
protected:
    std::vector<std::wstring> Paths() const { return QV::Test::LocationFolders::EntryPaths(list); }
    std::vector<std::wstring> PathsOf(std::initializer_list<const char*> names) const { return folders.PathsOf(names); }
    void AddAll(std::initializer_list<const char*> names)
    {
        // Adds in the order given, so the last name ends up as the newest entry.
        for (const char* name : names)
            list.Add(folders.Item(name));
    }
    void Write(const std::string& name, const std::string& text) const
    {
        QV::Test::WriteText(folders.root.path / name, text);
    }
    std::string Read(const std::string& name) const { return QV::Test::ReadText(folders.root.path / name); }

    // Members are built in this order and destroyed in reverse: owner has to stand before list,
    // which is constructed with it, and so also outlives it.
    QV::Test::LocationFolders folders;
    QV::Test::RecordingCoupling owner;
    LocationList list{owner};
    AnsweringHost host;
    QV::Test::RecordingMessageBoxHost boxes;
};

TEST_F(LocationListTest, AddKeepsNineNewestAndMovesARepeatToTheNewestPlace)
{
    // The arrays behind these initializer lists live as long as the cases only because Case is an
    // aggregate initialised in place. With a constructor taking the lists they would dangle after
    // the declaration.
    struct Case {
        std::initializer_list<const char*> added;
        std::initializer_list<const char*> expected;
    };
    // Nine entries fit. A tenth, j, pushes out the oldest, a; a repeated a in a, b, c, a moves to
    // the end and leaves three entries.
    const Case cases[] = {
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i"}, {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, {"b", "c", "d", "e", "f", "g", "h", "i", "j"}},
        {{"a", "b", "c", "a"}, {"b", "c", "a"}},
        // A full list that gets a repeat drops nothing.
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "c"}, {"a", "b", "d", "e", "f", "g", "h", "i", "c"}},
        {{"a", "a", "a"}, {"a"}},
    };
    // Has to run before the first add: an empty list has no newest entry, and asking for one
    // throws.
    EXPECT_THROW(list.GetMostRecent(), std::out_of_range);
    for (const Case& c : cases) {
        list.Clear();
        AddAll(c.added);
        EXPECT_EQ(Paths(), PathsOf(c.expected)) << c.added.size() << " added";
        // The last expected name is the newest. An initializer list has no back(), hence the step
        // back from end(), which needs at least one name in each case.
        EXPECT_EQ(QV::Test::LocationFolders::PathOf(list.GetMostRecent()), folders.Path(*(c.expected.end() - 1)));
    }
}

TEST_F(LocationListTest, UseMakesTheEntryNewestAndIgnoresIndexesOutside)
{
    AddAll({"a", "b", "c"});
    CShellItem item;
    // With three entries the valid indexes are 0 to 2, so these are one below, one past the end
    // and far outside.
    for (const int index : {-1, 3, 100})
        EXPECT_FALSE(list.Use(index, item)) << index;
    // A refused index must leave the caller's item as it was, here null, and the order unchanged.
    EXPECT_TRUE(item.IsNull());
    EXPECT_EQ(Paths(), PathsOf({"a", "b", "c"}));
    ASSERT_TRUE(list.Use(0, item));
    EXPECT_EQ(QV::Test::LocationFolders::PathOf(item), folders.Path("a"));
    EXPECT_EQ(Paths(), PathsOf({"b", "c", "a"}));
}

TEST_F(LocationListTest, MenusListNewestFirstWithTheirPrefixIdsAndCommands)
{
    AddAll({"a", "b"});
    struct Case {
        // A pointer to the builder lets one loop check all three menus, which differ in prefix,
        // first id and closing commands.
        void (LocationList::*build)(CShellMenu&) const;
        std::wstring prefix;
        UINT firstId;
        std::vector<UINT> commands;
    };
    const Case cases[] = {
        {&LocationList::BuildCopyToMenu, L"Copy to ", 5200, {40019, 40105}},
        {&LocationList::BuildMoveToMenu, L"Move to ", 5300, {40107, 40105}},
        {&LocationList::BuildGoToMenu, L"Go to ", 5400, {40075, 40105, 40074}},
    };
    for (const Case& c : cases) {
        CShellMenu menu;
        (list.*c.build)(menu);
        const auto& entries = menu.GetEntries();
        // Two locations and one separator make the 3. The assertion stops the test before the
        // indexing below could run past the end.
        ASSERT_EQ(entries.size(), 3 + c.commands.size()) << c.firstId;
        EXPECT_EQ(entries[0].kind, CShellMenu::Kind::Location);
        // Entries are shown newest first, but an id is the first id plus the list index. For the
        // copy menu, b at index 1 comes first with 5201 and a at index 0 follows with 5200, so
        // subtracting the first id gives back the index.
        EXPECT_EQ(entries[0].id, c.firstId + 1);
        EXPECT_EQ(entries[0].text, c.prefix + folders.Path("b"));
        EXPECT_EQ(entries[1].id, c.firstId);
        EXPECT_EQ(entries[1].text, c.prefix + folders.Path("a"));
        EXPECT_EQ(entries[2].kind, CShellMenu::Kind::Separator);
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            EXPECT_EQ(entries[3 + i].kind, CShellMenu::Kind::Command);
            EXPECT_EQ(entries[3 + i].id, c.commands[i]);
        }
    }
    // An empty list still has the separator before its commands.
    list.Clear();
    CShellMenu menu;
    list.BuildGoToMenu(menu);
    ASSERT_EQ(menu.GetEntries().size(), 4u);
    EXPECT_EQ(menu.GetEntries()[0].kind, CShellMenu::Kind::Separator);
    EXPECT_EQ(menu.GetEntries()[1].text, L"Go to other location...");
    EXPECT_EQ(menu.GetEntries()[2].text, L"Clear Locations");
    EXPECT_EQ(menu.GetEntries()[3].text, L"Add current folder");
}

TEST_F(LocationListTest, CopyToCopiesTheFilesAndMovesTheTargetToTheTop)
{
    AddAll({"target", "other"});
    Write("one.jpg", "one");
    Write("two.jpg", "two");
    // Index 0 is target, the older of the two. Both files go in one call, and the check on the
    // owner below expects a single refresh for the pair.
    EXPECT_EQ(list.CopyTo(0, {folders.Path("one.jpg"), folders.Path("two.jpg")}, host), 0);
    EXPECT_EQ(Read("target/one.jpg"), "one");
    EXPECT_EQ(Read("target/two.jpg"), "two");
    EXPECT_TRUE(fs::exists(folders.root.path / "one.jpg"));
    EXPECT_EQ(Paths(), PathsOf({"other", "target"}));
    CShellMenu menu;
    list.BuildMoveToMenu(menu);
    EXPECT_EQ(menu.GetEntries()[0].text, L"Move to " + folders.Path("target"));
    EXPECT_EQ(owner.Calls(), std::vector<std::string>{"RefreshView 0"});
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LocationListTest, MoveToMovesTheFilesAndTellsTheViewTheyWentAway)
{
    AddAll({"target"});
    Write("one.jpg", "one");
    EXPECT_EQ(list.MoveTo(0, {folders.Path("one.jpg")}, host), 0);
    EXPECT_EQ(Read("target/one.jpg"), "one");
    EXPECT_FALSE(fs::exists(folders.root.path / "one.jpg"));
    // The refresh carries 1 after a move, where a copy gives 0; this is how the view learns that
    // the source files are gone.
    EXPECT_EQ(owner.Calls(), std::vector<std::string>{"RefreshView 1"});
}

TEST_F(LocationListTest, ATargetWithoutAPathOrAStaleIndexDoesNothing)
{
    // The desktop item has no path and takes index 0, which puts target at index 1. MoveTo(0)
    // therefore meets an entry it cannot use, and index 5 lies outside the two entries; both
    // return 0 because nothing was tried.
    list.Add(CShellDesktopItem());
    AddAll({"target"});
    Write("one.jpg", "one");
    EXPECT_EQ(list.MoveTo(0, {folders.Path("one.jpg")}, host), 0);
    EXPECT_EQ(list.CopyTo(5, {folders.Path("one.jpg")}, host), 0);
    EXPECT_TRUE(fs::exists(folders.root.path / "one.jpg"));
    EXPECT_FALSE(fs::exists(folders.root.path / "target" / "one.jpg"));
    EXPECT_TRUE(owner.Calls().empty());
    EXPECT_TRUE(boxes.shown.empty());
    // The chosen entry still became the newest.
    EXPECT_TRUE(list.GetMostRecent().IsEmpty());
}

TEST_F(LocationListTest, AClashAnsweredNoKeepsTheTarget)
{
    AddAll({"target"});
    Write("one.jpg", "new");
    Write("target/one.jpg", "old");
    list.CopyTo(0, {folders.Path("one.jpg")}, host);
    // The question must be asked exactly once; the host's default answer then keeps the old text.
    EXPECT_EQ(host.overwriteAsked, 1);
    EXPECT_EQ(Read("target/one.jpg"), "old");
}

TEST_F(LocationListTest, AFailedOperationShowsTheErrorAndRefreshesNothing)
{
    AddAll({"target"});
    // The target is fine here and the source does not exist, so the failure comes from the
    // operation itself.
    EXPECT_NE(list.CopyTo(0, {folders.Path("missing.jpg")}, host), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Failed to copy or move selected file.");
    EXPECT_EQ(boxes.shown[0].style, 0x4010u);
    EXPECT_TRUE(owner.Calls().empty());
}

// A listed folder deleted (or replaced by a file) since: the photo must not
// become a file named like the folder. The host hears why, and nothing moves.
TEST_F(LocationListTest, ALocationWhoseFolderIsGoneMovesNothingAndSaysSo)
{
    for (const bool replacedByAFile : {false, true}) {
        SCOPED_TRACE(replacedByAFile ? "replaced by a file" : "deleted");
        list.Clear();
        // Both rounds share the fixture, so recorded errors and boxes are dropped here. The owner
        // is not reset, as neither round may cause a refresh.
        host = AnsweringHost();
        boxes.shown.clear();
        AddAll({"target"});
        fs::remove_all(folders.root.path / "target");
        if (replacedByAFile)
            Write("target", "a file now");
        Write("one.jpg", "one");
        EXPECT_EQ(list.MoveTo(0, {folders.Path("one.jpg")}, host), 3);  // ERROR_PATH_NOT_FOUND
        // Uses the same source as the move above, which works only if the failed move left one.jpg
        // in place.
        EXPECT_EQ(list.CopyTo(0, {folders.Path("one.jpg")}, host), 3);
        EXPECT_EQ(Read("one.jpg"), "one");
        // In the deleted round nothing may exist under the folder's name afterwards; in the other
        // round the replacing file must still be there.
        EXPECT_EQ(fs::exists(folders.root.path / "target"), replacedByAFile);
        if (replacedByAFile) {
            EXPECT_EQ(Read("target"), "a file now");
        }
        // The reported path is the missing folder, not the photo, once for the move and once for
        // the copy.
        EXPECT_EQ(host.errors, (std::vector<std::wstring>{folders.Path("target"), folders.Path("target")}));
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].text, L"Failed to copy or move selected file.");
        EXPECT_TRUE(owner.Calls().empty());
    }
}

TEST_F(LocationListTest, AddSpecialFoldersOffersOnlyFoldersThatHoldFilesEndingWithDocuments)
{
    list.AddSpecialFolders();
    const std::vector<std::wstring> paths = Paths();
    // How many special folders exist depends on the machine, so only the bounds are checked.
    ASSERT_GE(paths.size(), 1u);
    ASSERT_LE(paths.size(), 3u);
    // Neither the places root (an empty item) nor the file system's root: a
    // copy there does nothing or cannot be written.
    for (int i = 0; i < list.GetCount(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_FALSE(list.GetEntry(i).IsEmpty());
        EXPECT_NE(paths[i], L"/");
        EXPECT_TRUE(fs::is_directory(fs::path(paths[i])));
    }
    LPITEMIDLIST documents = nullptr;
    ASSERT_EQ(Platform::SHGetSpecialFolderLocation(Platform::CSIDL_PERSONAL, &documents), S_OK);
    CShellItem documentsItem;
    // The item takes over the ID list, so the test does not free it.
    documentsItem.Attach(documents);
    EXPECT_EQ(list.GetMostRecent().Compare(documentsItem), 0);
}

// Points XDG_CONFIG_HOME at a temporary folder so that saved settings stay out of the user's own.
// config must be declared before configHome, whose initialiser reads its path.
class LocationListSettingsTest : public LocationListTest {
protected:
    const std::wstring kSettingsKey = L"Software\\Quorvandale\\Quorvandale231";
    QV::Test::TempFolder config;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", config.path.string()};
};

TEST_F(LocationListSettingsTest, SavedListReadsBackWithoutAFolderGoneMeanwhile)
{
    AddAll({"a", "b", "c"});
    {
        // Each archive gets its own scope, so it is destroyed before the next one opens the same
        // key.
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        ASSERT_TRUE(list.Save(&archive));
    }
    {
        CPropertyArchiveRegistry archive(kSettingsKey, false);
        // Reads the raw values to pin the stored form: a count, and items numbered from 0 at the
        // oldest. Saving and loading alone would still agree if both changed together.
        ASSERT_TRUE(archive.StartReadSection(L"CopyToList"));
        DWORD count = 0;
        std::wstring first;
        EXPECT_TRUE(archive.ReadDword(L"Count", count));
        EXPECT_TRUE(archive.ReadString(L"Item 0", first));
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(first, folders.Path("a"));
    }
    LocationList loaded(owner);
    // An entry already present shows that Load replaces the contents: 3 entries are expected
    // afterwards, not 4.
    loaded.Add(folders.Item("stale"));
    {
        CPropertyArchiveRegistry archive(kSettingsKey, false);
        loaded.Load(&archive);
    }
    ASSERT_EQ(loaded.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded.GetEntry(i).Compare(list.GetEntry(i)), 0) << i;

    // A folder gone since is left out; the entries after it stay.
    fs::remove(folders.root.path / "b");
    {
        CPropertyArchiveRegistry archive(kSettingsKey, false);
        loaded.Load(&archive);
    }
    EXPECT_EQ(QV::Test::LocationFolders::EntryPaths(loaded), PathsOf({"a", "c"}));

    // No saved section: an empty list.
    CPropertyArchiveRegistry other(L"Software\\Quorvandale\\Other", true);
    // The list still holds a and c at this point, so a count of 0 proves that a missing section
    // clears it.
    loaded.Load(&other);
    EXPECT_EQ(loaded.GetCount(), 0);
}

// Every folder name survives a restart: one whose bytes are not UTF-8, one of
// 255 bytes, one deep down; an entry that no longer reads drops only itself.
TEST_F(LocationListSettingsTest, EveryFolderNameSurvivesARestartAndABadEntryDropsOnlyItself)
{
    std::string deep = "deep";
    // Each level adds 27 or 28 characters, so the 40 levels come to 1114 with the leading "deep",
    // far beyond the classic Windows path limit of 260.
    for (int level = 0; level < 40; ++level)
        deep += "/level " + std::to_string(level) + " of a long way down";
    // The byte e9 would need continuation bytes after it in UTF-8, and ff never occurs there, so
    // this name survives only if saving keeps raw bytes.
    const std::vector<std::string> names = {"bilder\xe9 \xff", std::string(255, 'n'), deep, "plain"};
    for (const std::string& name : names)
        list.Add(folders.Item(name));
    {
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        ASSERT_TRUE(list.Save(&archive));
    }
    LocationList loaded(owner);
    {
        CPropertyArchiveRegistry archive(kSettingsKey, false);
        loaded.Load(&archive);
    }
    ASSERT_EQ(loaded.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(QV::Test::LocationFolders::PathOf(loaded.GetEntry(i)),
                  folders.Path(names[static_cast<std::size_t>(i)]))
            << i;
        EXPECT_EQ(loaded.GetEntry(i).Compare(list.GetEntry(i)), 0) << i;
    }

    {
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        ASSERT_TRUE(archive.StartWriteSection(L"CopyToList"));
        // Overwrites one value and leaves the others in the section, so only the 255-byte name at
        // index 1 is lost and names 0, 2 and 3 must still load in order.
        ASSERT_TRUE(archive.WriteString(L"Item 1", L"not a path"));
        archive.EndWriteSection();
    }
    {
        CPropertyArchiveRegistry archive(kSettingsKey, false);
        loaded.Load(&archive);
    }
    EXPECT_EQ(QV::Test::LocationFolders::EntryPaths(loaded),
              (std::vector<std::wstring>{folders.Path(names[0]), folders.Path(names[2]), folders.Path(names[3])}));
}

} // namespace
