/*
 * Checks item ID lists in two layers. The first group works on lists made by hand with NameList
 * and read back with Names, and covers sizes, combining, appending, last-ID edits and copying from
 * oneself. The ShellNamespace tests then tie lists to real files in a temporary tree: a path is
 * parsed into a list, a folder is opened on it, and children, attributes, links, order and saved
 * settings are compared with what is on disk. The last tests look at the children of the desktop
 * itself. Throughout, a null list (no memory) and an empty list (terminator only) are told apart.
 */
#include "base/shell_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
using namespace QV::Platform;
namespace fs = std::filesystem;

// A list of name IDs, built the way the namespace builds relative lists.
CShellItem NameList(std::initializer_list<const char*> names)
{
    CShellItem item;
    for (const char* name : names) {
        CShellItem id;
        // The single ID belongs to the temporary id, which is gone after this pass, so Append has
        // to copy it into item.
        id.Attach(MakeItemId(ItemIdKind::Name, name));
        item.Append(id.Get());
    }
    return item;
}

// Reads a list back as names, stopping at the terminator. An ID that cannot be read shows up as
// "?", so the positions of the others stay right in a failure message. Null and empty lists both
// give an empty vector; where the difference matters the tests also ask IsNull.
std::vector<std::string> Names(LPCITEMIDLIST list)
{
    std::vector<std::string> names;
    ItemIdKind kind;
    std::string payload;
    for (LPCITEMIDLIST id = list; !ILIsEmpty(id); id = ILNext(id))
        names.push_back(ReadItemId(id, kind, payload) ? payload : "?");
    return names;
}

// An ID takes 3 bytes besides its name, and one 2-byte terminator closes the list: 4 + 5 + 6 + 2 =
// 17 for "a", "bb", "ccc". A null list has size 0, while an empty one still has its terminator and
// so has size 2.
TEST(CShellItem, SizesAreTheSumOfTheIdCountsPlusTwo)
{
    const CShellItem abc = NameList({"a", "bb", "ccc"});
    EXPECT_EQ(CShellItem::GetSize(nullptr), 0u);
    EXPECT_EQ(CShellItem::GetSize(CShellDesktopItem().Get()), 2u);
    EXPECT_EQ(abc.GetIdCount(), 3u);
    EXPECT_EQ(CShellItem::GetSize(abc.Get()), (3 + 1) + (3 + 2) + (3 + 3) + 2u);
}

TEST(CShellItem, CombineCopiesTheOtherSideWhenOneIsEmptyOrNull)
{
    const CShellItem null;
    const CShellDesktopItem empty;
    const CShellItem parent = NameList({"p", "q"});
    const CShellItem child = NameList({"c"});
    // The cases hold references, so the four items above have to outlive the table.
    struct Case {
        const char* name;
        const CShellItem& parent;
        const CShellItem& child;
        std::vector<std::string> expected;
        bool expectNull;
    };
    const Case cases[] = {
        {"both", parent, child, {"p", "q", "c"}, false},
        {"null parent", null, child, {"c"}, false},
        {"empty parent", empty, child, {"c"}, false},
        {"null child", parent, null, {"p", "q"}, false},
        {"empty child", parent, empty, {"p", "q"}, false},
        {"both null", null, null, {}, true},
    };
    for (const Case& c : cases) {
        // The item starts with other contents to show that Combine replaces the old list and does
        // not extend it.
        CShellItem item = NameList({"old"});
        item.Combine(c.parent.Get(), c.child.Get());
        EXPECT_EQ(Names(item.Get()), c.expected) << c.name;
        EXPECT_EQ(item.IsNull(), c.expectNull) << c.name;
        if (!c.expectNull) {
            // Two lists share one terminator, so the sizes add up less 2. A null side has size 0
            // and is raised to 2 to count as empty. For "both" that is 10 - 2 + 6 = 14, three IDs
            // of 4 bytes and a terminator; for "null parent" it is 2 - 2 + 6 = 6. With both sides
            // null the formula would give 2 although the result is null, hence the condition
            // around it.
            EXPECT_EQ(CShellItem::GetSize(item.Get()),
                      std::max<std::size_t>(2, CShellItem::GetSize(c.parent.Get())) - 2 +
                          std::max<std::size_t>(2, CShellItem::GetSize(c.child.Get())))
                << c.name;
        }
    }
}

TEST(CShellItem, AppendGrowsNullEmptyAndFullItems)
{
    const CShellItem child = NameList({"c", "d"});
    CShellItem null;
    null.Append(child.Get());
    EXPECT_EQ(Names(null.Get()), (std::vector<std::string>{"c", "d"}));
    CShellDesktopItem empty;
    empty.Append(child.Get());
    EXPECT_EQ(Names(empty.Get()), (std::vector<std::string>{"c", "d"}));
    CShellItem full = NameList({"a"});
    full.Append(child.Get());
    // Append must not release or overwrite the old buffer before it has read the child, because
    // here both are the same memory.
    full.Append(full.Get());  // its own list as the child
    EXPECT_EQ(Names(full.Get()), (std::vector<std::string>{"a", "c", "d", "a", "c", "d"}));
}

// One item is taken down step by step: three IDs, then "c" alone, then empty, then null.
// RemoveLastId on the only ID leaves an empty list and returns true; on an empty or null list it
// returns false. KeepLastId on an empty list has no ID to keep and makes the item null.
TEST(CShellItem, LastIdOperations)
{
    CShellItem item = NameList({"a", "b", "c"});
    item.KeepLastId();
    EXPECT_EQ(Names(item.Get()), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(item.RemoveLastId());
    EXPECT_FALSE(item.IsNull());
    EXPECT_TRUE(item.IsEmpty());
    EXPECT_EQ(CShellItem::GetSize(item.Get()), 2u);
    EXPECT_FALSE(item.RemoveLastId());
    item.KeepLastId();
    EXPECT_TRUE(item.IsNull());
    EXPECT_FALSE(item.RemoveLastId());

    CShellItem two = NameList({"x", "y"});
    EXPECT_TRUE(two.RemoveLastId());
    EXPECT_EQ(Names(two.Get()), (std::vector<std::string>{"x"}));
}

TEST(CShellItem, CopyFromItsOwnListIsSafe)
{
    CShellItem item = NameList({"a", "b", "c"});
    EXPECT_EQ(item.Copy(item.Get()), S_OK);
    EXPECT_EQ(Names(item.Get()), (std::vector<std::string>{"a", "b", "c"}));
    // The source starts at the second ID of the buffer that is being replaced, so a check for
    // equal pointers alone would not be enough: the new list has to be made before the old one is
    // freed.
    item.Copy(ILNext(item.Get()));  // from inside the list
    EXPECT_EQ(Names(item.Get()), (std::vector<std::string>{"b", "c"}));
    item = item;
    EXPECT_EQ(Names(item.Get()), (std::vector<std::string>{"b", "c"}));
    item.Copy(nullptr);
    EXPECT_TRUE(item.IsNull());
}

// A temporary tree: files, a sub-folder, a hidden file, symbolic links (to the
// folder, in a loop, dangling), a .desktop link and two names differing in case.
class ShellNamespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(root / "sub");
        Write(root / "a.jpg", "jpeg");
        // Needs a file system that keeps case apart; otherwise this would overwrite a.jpg and the
        // counts below would be off by one.
        Write(root / "A.JPG", "JPEG");
        Write(root / ".hidden.jpg", "h");
        Write(root / "sub" / "inner.png", "png");
        // Link targets are relative to the folder holding the link, so the tree works wherever the
        // temporary folder lies.
        fs::create_directory_symlink("sub", root / "to-sub");
        fs::create_symlink("loop2", root / "loop1");
        fs::create_symlink("loop1", root / "loop2");
        fs::create_symlink("missing", root / "dangling");
        // Only Type=Link with a URL makes a .desktop file a link to the shell; app.desktop below
        // has Type=Application and is an ordinary file in the link and attribute tests.
        Write(root / "shortcut.desktop", "[Desktop Entry]\nType=Link\nName=Sub\nURL=file://" + (root / "sub").string() + "\n");
        Write(root / "app.desktop", "[Desktop Entry]\nType=Application\nName=App\nExec=true\n");
    }
    static void Write(const fs::path& path, const std::string& text) { QV::Test::WriteText(path, text); }

    // The path has to exist at the time of the call, since parsing an absent one fails. A failure
    // is reported but does not end the test, because fatal assertions cannot be used in a function
    // that returns a value. FileNameToWide is used so that names that are not UTF-8 get through as
    // well.
    CShellItem Parse(const fs::path& path)
    {
        CShellItem item;
        EXPECT_TRUE(item.ParseDisplayName(QV::Platform::FileNameToWide(path.string()))) << path;
        return item;
    }

    CShellFolder OpenRoot()
    {
        CShellFolder folder;
        EXPECT_EQ(folder.Open(Parse(root), true), S_OK);
        return folder;
    }

    // Every child name of the folder with the enumeration flags.
    static std::vector<std::string> Enumerate(CShellFolder& folder, DWORD flags)
    {
        IEnumIDList* raw = nullptr;
        EXPECT_EQ(folder->EnumObjects(flags, &raw), S_OK);
        CShellItemEnum enumerator;
        enumerator.AttachEnum(raw);
        std::vector<std::string> names;
        LPITEMIDLIST id = nullptr;
        DWORD fetched = 0;
        while (enumerator->Next(1, &id, &fetched) == S_OK) {
            EXPECT_EQ(fetched, 1u);
            CShellItem child;
            // Next hands the ID over to the caller; attaching it to a local item frees it at the
            // end of each pass.
            child.Attach(id);
            names.push_back(Names(child.Get()).at(0));
        }
        // Directory order is unspecified, so the names are sorted. The order is by character code,
        // capitals first: "A.JPG" comes before "a.jpg" in the expected lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // temp has to stay above root, which is a reference into it and is initialised in the order of
    // declaration.
    QV::Test::TempFolder temp;
    const fs::path& root = temp.path;
};

// The arguments repeat the suite and test names of the test below, so a rename has to change both.
QV_TEST_STARTS_THREADS(ShellNamespace, EnumerationFiltersFoldersFilesAndHiddenItems);

TEST_F(ShellNamespace, EnumerationFiltersFoldersFilesAndHiddenItems)
{
    CShellFolder folder = OpenRoot();
    using Names = std::vector<std::string>;
    // A symbolic link is sorted by its target: "to-sub" leads to a folder and is listed as one.
    // The looping and dangling links lead nowhere and are listed with the files.
    EXPECT_EQ(Enumerate(folder, SHCONTF_FOLDERS), (Names{"sub", "to-sub"}));
    EXPECT_EQ(Enumerate(folder, SHCONTF_NONFOLDERS),
              (Names{"A.JPG", "a.jpg", "app.desktop", "dangling", "loop1", "loop2", "shortcut.desktop"}));
    const Names all = Enumerate(folder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
    // All ten entries made in SetUp: two folders, seven visible others and the hidden file.
    EXPECT_EQ(all.size(), 10u);
    EXPECT_NE(std::find(all.begin(), all.end(), ".hidden.jpg"), all.end());
}

QV_TEST_STARTS_THREADS(ShellNamespace, AttributesOfEachKindOfItem);

TEST_F(ShellNamespace, AttributesOfEachKindOfItem)
{
    CShellFolder folder = OpenRoot();
    // Only the bits asked for come back, so the expected values can be exact; a copy bit, for
    // instance, would not appear here.
    const DWORD kinds = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_LINK | SFGAO_GHOSTED | SFGAO_STREAM;
    const std::map<std::string, DWORD> expected = {
        {"a.jpg", SFGAO_FILESYSTEM | SFGAO_STREAM},
        {"sub", SFGAO_FILESYSTEM | SFGAO_FOLDER},
        {"to-sub", SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_LINK},
        {"loop1", SFGAO_FILESYSTEM | SFGAO_LINK},
        {"dangling", SFGAO_FILESYSTEM | SFGAO_LINK},
        {".hidden.jpg", SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_GHOSTED},
        {"shortcut.desktop", SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_LINK},
        {"app.desktop", SFGAO_FILESYSTEM | SFGAO_STREAM},
    };
    // Links that cannot be followed have neither a folder nor a stream bit, while a .desktop link
    // is a regular file and has both stream and link. A name that does not exist gives 0 and no
    // error.
    for (const auto& [name, attributes] : expected) {
        const CShellItem child = NameList({name.c_str()});
        EXPECT_EQ(folder.GetAttributesOf(child.Get(), kinds), attributes) << name;
    }
    EXPECT_EQ(folder.GetAttributesOf(NameList({"gone"}).Get(), kinds), 0u);
}

QV_TEST_STARTS_THREADS(ShellNamespace, AttributesOfADeepListAreThoseOfItsOwnFolder);

TEST_F(ShellNamespace, AttributesOfADeepListAreThoseOfItsOwnFolder)
{
    const CShellItem absolute = Parse(root / "sub" / "inner.png");
    ASSERT_GE(absolute.GetIdCount(), 3u);
    CShellFolder sub;
    ASSERT_EQ(sub.Open(Parse(root / "sub"), false), S_OK);
    const DWORD asked = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_CANCOPY;
    CShellItem last(absolute);
    last.KeepLastId();
    // The desktop gets the whole absolute list and the folder only the last ID, and both must
    // agree. The next check pins the value itself, since two equal wrong answers would pass this
    // one.
    EXPECT_EQ(CShellDesktop().GetAttributesOf(absolute.Get(), asked), sub.GetAttributesOf(last.Get(), asked));
    EXPECT_EQ(CShellDesktop().GetAttributesOf(absolute.Get(), asked), SFGAO_FILESYSTEM | SFGAO_STREAM | SFGAO_CANCOPY);
}

TEST_F(ShellNamespace, NamesThatAreNotUtf8KeepTheirBytes)
{
    // The byte E9 followed by a dot is not valid UTF-8, so a plain UTF-8 conversion could not
    // bring it back. The name has to survive parsing, GetPath, the display name and opening the
    // file.
    const fs::path file = root / "caf\xE9.jpg";  // a Latin-1 name from an older system
    Write(file, "bytes");
    const CShellItem item = Parse(file);
    std::wstring path;
    ASSERT_TRUE(item.GetPath(path));
    EXPECT_EQ(QV::Platform::WideToFileName(path), file.string());
    CShellDesktop desktop;
    EXPECT_EQ(desktop.GetDisplayNameOf(item.Get(), SHGDN_FORPARSING), path);
    QV::CFile stream;
    ASSERT_TRUE(stream.OpenRead(path));
    ULONGLONG size = 0;
    stream.GetSize(size);
    EXPECT_EQ(size, 5u);
}

TEST_F(ShellNamespace, ParseNamesAndPathsRoundTrip)
{
    const fs::path file = root / "sub" / "inner.png";
    const CShellItem item = Parse(file);
    std::wstring path;
    EXPECT_TRUE(item.GetPath(path));
    EXPECT_EQ(path, Utf8ToWide(file.string()));
    // A trailing slash adds no ID to the list.
    EXPECT_EQ(Parse(root / "sub" / "").GetIdCount(), Parse(root / "sub").GetIdCount());

    CShellDesktop desktop;
    EXPECT_EQ(desktop.GetDisplayNameOf(item.Get(), SHGDN_FORPARSING), Utf8ToWide(file.string()));
    EXPECT_EQ(desktop.GetDisplayNameOf(item.Get(), SHGDN_INFOLDER | SHGDN_FORPARSING), L"inner.png");

    // A failed parse must leave the earlier list alone, so the item starts with something that can
    // be recognised.
    CShellItem kept = NameList({"kept"});
    for (const char* bad : {"", "relative/path", "/no/such/file/anywhere"}) {
        EXPECT_FALSE(kept.ParseDisplayName(Utf8ToWide(bad))) << bad;
        EXPECT_EQ(Names(kept.Get()), (std::vector<std::string>{"kept"})) << bad;
    }
    // The empty list stands for no file path. path still holds the name from above, so this also
    // shows that GetPath clears it on failure.
    EXPECT_FALSE(CShellDesktopItem().GetPath(path));
    EXPECT_TRUE(path.empty());
}

TEST_F(ShellNamespace, BindingStepwiseOrAtOnceReachesTheSameFolder)
{
    CShellFolder folder = OpenRoot();
    CShellFolder stepwise, atOnce;
    const CShellItem relative = NameList({"sub"});
    // One folder is reached by a relative list from an open folder, the other by an absolute list
    // from the desktop. Their own lists must compare equal, which shows that the relative bind
    // completed the list with that of its parent.
    ASSERT_EQ(stepwise.BindToObject(folder, relative.Get(), true), S_OK);
    ASSERT_EQ(atOnce.BindToObject(CShellDesktop(), Parse(root / "sub").Get(), false), S_OK);
    EXPECT_EQ(CShellItem(stepwise).Compare(CShellItem(atOnce)), 0);
    EXPECT_EQ(Enumerate(stepwise, SHCONTF_NONFOLDERS), std::vector<std::string>{"inner.png"});

    CShellFolder file;
    EXPECT_TRUE(FAILED(file.BindToObject(folder, NameList({"a.jpg"}).Get(), false)));
    EXPECT_TRUE(FAILED(file.BindToObject(folder, NameList({".."}).Get(), false)));  // never out of the folder

    CShellFolder desktop;
    // Opening the empty list gives the desktop, whose own list is empty but not null.
    ASSERT_EQ(desktop.Open(CShellDesktopItem(), true), S_OK);
    EXPECT_TRUE(CShellItem(desktop).IsEmpty());
    EXPECT_FALSE(CShellItem(desktop).IsNull());
}

TEST_F(ShellNamespace, ResolveLinkFollowsSymbolicAndDesktopLinks)
{
    CShellFolder folder = OpenRoot();
    const CShellItem sub = Parse(root / "sub");
    struct Case {
        const char* name;
        bool resolves;
    };
    for (const Case& c : {Case{"to-sub", true}, Case{"shortcut.desktop", true}, Case{"loop1", false},
                          Case{"dangling", false}, Case{"a.jpg", false}, Case{"app.desktop", false}}) {
        CShellItem target;
        // Takes a child ID relative to the open folder. Things that are not links fail just like
        // broken links, so success alone tells the caller that target is usable.
        const HRESULT hr = folder.ResolveLink(NameList({c.name}).Get(), target);
        EXPECT_EQ(SUCCEEDED(hr), c.resolves) << c.name;
        if (c.resolves) {
            EXPECT_EQ(target.Compare(sub), 0) << c.name;
        }
    }
    CShellItem target;
    // The desktop accepts a full absolute list for the same job.
    EXPECT_EQ(CShellDesktop().ResolveLink(Parse(root / "to-sub").Get(), target), S_OK);
    EXPECT_EQ(target.Compare(sub), 0);
}

// The sign is the reverse of strcmp: a.Compare(b) is positive when a sorts first, so an ascending
// sort has to test for > 0. Swapping the sides flips the sign, and null and empty lists count as
// equal.
TEST_F(ShellNamespace, CompareOrdersByNameAndKeepsCaseApart)
{
    const CShellItem lower = Parse(root / "a.jpg");
    const CShellItem upper = Parse(root / "A.JPG");
    const CShellItem sub = Parse(root / "sub");
    const CShellDesktopItem desktop;
    EXPECT_EQ(lower.Compare(lower), 0);
    EXPECT_NE(lower.Compare(upper), 0);
    EXPECT_EQ(lower.Compare(upper), -upper.Compare(lower));
    EXPECT_LT(sub.Compare(lower), 0);  // negative: the other item, "a.jpg", sorts first
    EXPECT_GT(lower.Compare(sub), 0);
    EXPECT_EQ(sub.Compare(desktop), -1);  // the empty list sorts first
    EXPECT_EQ(desktop.Compare(sub), 1);
    EXPECT_EQ(desktop.Compare(CShellItem()), 0);
}

TEST_F(ShellNamespace, ItemsAreSavedAndLoadedInTheSettings)
{
    const QV::Test::TempFolder config;
    // Sends the settings to a temporary folder. Declared after config, so the variable is restored
    // before that folder is removed.
    const QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", config.path.string()};
    const std::wstring key = L"Software\\Quorvandale\\Quorvandale231";
    const CShellItem saved = Parse(root / "sub");
    {
        CPropertyArchiveRegistry archive(key, true);
        ASSERT_TRUE(archive.StartWriteSection(L"Folders"));
        EXPECT_TRUE(saved.Save(&archive, L"StartFolder"));
        EXPECT_TRUE(archive.WriteString(L"Empty", L""));
        // Saved while the file still exists, because Parse needs it; it is deleted before loading,
        // to show that an item whose file is gone no longer loads.
        EXPECT_TRUE(CShellItem(Parse(root / "a.jpg")).Save(&archive, L"Removed"));
        archive.EndWriteSection();
    }
    fs::remove(root / "a.jpg");

    CPropertyArchiveRegistry archive(key, false);
    ASSERT_TRUE(archive.StartReadSection(L"Folders"));
    CShellItem loaded;
    EXPECT_TRUE(loaded.Load(&archive, L"StartFolder"));
    EXPECT_EQ(loaded.Compare(saved), 0);
    // A value never written, an empty one and one whose file is gone all fail in the same way and
    // leave the item as it was.
    for (const wchar_t* name : {L"Missing", L"Empty", L"Removed"}) {
        CShellItem kept = NameList({"kept"});
        EXPECT_FALSE(kept.Load(&archive, name)) << name;
        EXPECT_EQ(Names(kept.Get()), (std::vector<std::string>{"kept"})) << name;
    }
}

QV_TEST_STARTS_THREADS(CShellDesktop, ChildrenAreThePlacesAUserExpects);

TEST(CShellDesktop, ChildrenAreThePlacesAUserExpects)
{
    CShellDesktop desktop;
    IEnumIDList* raw = nullptr;
    ASSERT_EQ(desktop->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &raw), S_OK);
    CShellItemEnum enumerator;
    enumerator.AttachEnum(raw);
    std::vector<std::wstring> paths, names;
    LPITEMIDLIST id = nullptr;
    // The count may be null because one ID is asked for at a time.
    while (enumerator->Next(1, &id, nullptr) == S_OK) {
        CShellItem place;
        place.Attach(id);
        std::wstring path;
        EXPECT_TRUE(place.GetPath(path));
        paths.push_back(path);
        names.push_back(desktop.GetDisplayNameOf(place.Get(), SHGDN_NORMAL));
        EXPECT_TRUE(desktop.GetAttributesOf(place.Get(), SFGAO_FOLDER) & SFGAO_FOLDER);
    }
    ASSERT_GE(paths.size(), 2u);
    // Only the first place is fixed. The root folder is searched for, so other places may stand in
    // between.
    EXPECT_EQ(paths.front(), Utf8ToWide(std::getenv("HOME")));
    EXPECT_EQ(names.front(), L"Home");
    EXPECT_NE(std::find(paths.begin(), paths.end(), L"/"), paths.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"File System"), names.end());
    EXPECT_EQ(desktop.GetDisplayNameOf(CShellDesktopItem().Get(), SHGDN_NORMAL), L"Places");
}

TEST(CShellDesktop, ThePlaceAndTheParsedPathNameTheSameObject)
{
    CShellDesktop desktop;
    IEnumIDList* raw = nullptr;
    ASSERT_EQ(desktop->EnumObjects(SHCONTF_FOLDERS, &raw), S_OK);
    CShellItemEnum enumerator;
    enumerator.AttachEnum(raw);
    LPITEMIDLIST id = nullptr;
    ASSERT_EQ(enumerator->Next(1, &id, nullptr), S_OK);
    CShellItem home;
    home.Attach(id);
    CShellItem parsed;
    ASSERT_TRUE(parsed.ParseDisplayName(Utf8ToWide(std::getenv("HOME"))));
    // The place and the parsed path are lists of different length for one folder. Compare
    // therefore cannot go by ID count or bytes, and neither should code that asks whether two
    // items are the same.
    EXPECT_NE(parsed.GetIdCount(), home.GetIdCount());
    EXPECT_EQ(home.Compare(parsed), 0);
}

} // namespace
