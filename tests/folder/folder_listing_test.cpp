// Folders over real trees on disk: opening, hidden items, refreshing, names,
// drop targets, and a loader thread beside the user-interface thread.
#include "folder/folder.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string_view>
#include <thread>

#include "folder/folder_item_loader.h"
#include "folder/folder_sort.h"
#include "folder/folder_tree.h"
#include "platform/file_time.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
namespace fs = std::filesystem;

// Name -> is folder, for every item of the folder.
std::map<std::wstring, bool> Listing(Folder& folder)
{
    // Two items of the same name would share one entry here, and the map sorts by name, so a
    // comparison through it shows neither duplicates nor order. Checks that need those use Names,
    // which keeps the list as it stands.
    std::map<std::wstring, bool> listing;
    for (const auto& item : folder.CopyItems())
        listing[item->GetFileName()] = item->IsFolder();
    return listing;
}

std::vector<std::wstring> Names(Folder& folder)
{
    // The order of the folder's own list is kept and a repeated name appears twice, so comparing
    // two results also catches a reordering.
    std::vector<std::wstring> names;
    for (const auto& item : folder.CopyItems())
        names.push_back(item->GetFileName());
    return names;
}

void SetWriteTime(const fs::path& path, time_t seconds)
{
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the write
    // time, set to a whole second with no fraction. A failed assertion returns from this helper
    // alone, so the calling test carries on.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A folder that passes every call to the real one, except that, when armed, its
// next listing first deletes `victim` and then lists it anyway, as if the file
// vanished between being listed and being read.
class VanishingFolder final : public IShellFolder {
public:
    explicit VanishingFolder(const CShellFolder& inner) : m_inner(inner) {}

    DWORD AddRef() override { return ++m_count; }
    DWORD Release() override
    {
        // The new count goes into a local because m_count is part of the object and can't be read
        // once delete has run.
        const DWORD count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT ParseDisplayName(const std::wstring& name, DWORD* eaten, LPITEMIDLIST* list, DWORD* attributes) override
    {
        return m_inner->ParseDisplayName(name, eaten, list, attributes);
    }
    HRESULT EnumObjects(DWORD flags, IEnumIDList** enumerator) override;
    HRESULT BindToObject(LPCITEMIDLIST list, IShellFolder** folder) override { return m_inner->BindToObject(list, folder); }
    HRESULT CompareIDs(int32_t lParam, LPCITEMIDLIST a, LPCITEMIDLIST b) override { return m_inner->CompareIDs(lParam, a, b); }
    HRESULT GetAttributesOf(UINT count, const LPCITEMIDLIST* lists, DWORD* attributes) override
    {
        return m_inner->GetAttributesOf(count, lists, attributes);
    }
    HRESULT GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, std::wstring* name) override
    {
        return m_inner->GetDisplayNameOf(list, flags, name);
    }
    HRESULT GetCurFolder(LPITEMIDLIST* list) override { return m_inner->GetCurFolder(list); }
    HRESULT ResolveLink(LPCITEMIDLIST list, LPITEMIDLIST* target) override { return m_inner->ResolveLink(list, target); }
    HRESULT SetNameOf(LPCITEMIDLIST list, const std::wstring& name, DWORD flags, LPITEMIDLIST* newList) override
    {
        return m_inner->SetNameOf(list, name, flags, newList);
    }

    fs::path folderPath;
    std::string victim;  // armed while not empty

private:
    // Being private, the destructor can be reached through Release alone, so an instance has to be
    // made with new and can't live on the stack.
    ~VanishingFolder() override = default;

    class Enumerator;
    CShellFolder m_inner;
    // The count starts at one for whoever calls new. OpenVanishing passes that first reference on
    // with AttachFolder instead of adding another.
    std::atomic<DWORD> m_count{1};
};

// Walks the real listing but gives the victim first, as an item list built from its bare name, and
// drops the real entry of that name when it comes by. The caller thus meets the victim exactly
// once, at a time when its file is already deleted.
class VanishingFolder::Enumerator final : public IEnumIDList {
public:
    // The inner enumerator is handed to m_inner without an AddRef, so the caller must not release
    // it afterwards.
    Enumerator(IEnumIDList* inner, std::string victim) : m_victim(std::move(victim)) { m_inner.AttachEnum(inner); }

    DWORD AddRef() override { return ++m_count; }
    DWORD Release() override
    {
        const DWORD count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT Next(DWORD count, LPITEMIDLIST* lists, DWORD* fetched) override
    {
        // The victim goes out alone, whatever count was asked for, and m_victimListed keeps later
        // calls from giving it again. No file is needed for this, since the item list is made from
        // the name.
        if (!m_victim.empty() && !m_victimListed) {
            m_victimListed = true;
            lists[0] = Platform::MakeItemId(Platform::ItemIdKind::Name, m_victim);
            *fetched = 1;
            return S_OK;
        }
        // Loops so that dropping the victim's real entry doesn't look like an end of the listing:
        // the next entry is fetched in its place. A directory entry's name is not empty, so with
        // no victim set the real results pass straight through.
        for (;;) {
            const HRESULT hr = m_inner->Next(count, lists, fetched);
            Platform::ItemIdKind kind;
            std::string name;
            if (hr == S_OK && Platform::ReadItemId(lists[0], kind, name) && name == m_victim) {
                // The caller won't see this item list, and the next pass writes over its slot, so
                // it has to be freed here or it would leak.
                Platform::ILFree(lists[0]);
                continue;
            }
            return hr;
        }
    }

private:
    ~Enumerator() override = default;

    CShellItemEnum m_inner;
    std::string m_victim;
    bool m_victimListed = false;
    std::atomic<DWORD> m_count{1};
};

HRESULT VanishingFolder::EnumObjects(DWORD flags, IEnumIDList** enumerator)
{
    // The real enumerator is made before the victim is deleted, and a failure returns early,
    // leaving the file on disk and the victim still armed for the next listing.
    IEnumIDList* inner = nullptr;
    const HRESULT hr = m_inner->EnumObjects(flags, &inner);
    if (FAILED(hr))
        return hr;
    // The file goes after the real listing was started and before the caller reads its first
    // entry. Handing the name to the enumerator with std::exchange then empties `victim`, so one
    // arming affects one listing and later ones are plain again.
    if (!victim.empty())
        fs::remove(folderPath / victim);
    *enumerator = new Enumerator(inner, std::exchange(victim, {}));
    return S_OK;
}

// The folder at `path`, opened through a VanishingFolder.
RefPtr<Folder> OpenVanishing(const fs::path& path, VanishingFolder*& wrapper, const std::string& victim = {})
{
    // Gives null when the path can't be parsed, the real folder can't be opened or the enumeration
    // fails. In the first two cases `wrapper` isn't assigned, so callers set it to null
    // beforehand.
    CShellItem location;
    CShellFolder real;
    if (!location.ParseDisplayName(Platform::FileNameToWide(path.string())) || FAILED(real.Open(location, true)))
        return nullptr;
    // The caller gets a plain pointer with no reference of its own, so it may be used only as long
    // as the returned folder holds on to the shell folder.
    wrapper = new VanishingFolder(real);
    wrapper->folderPath = path;
    // Set before Enumerate below, so a victim given here vanishes during the very first listing.
    // With the default empty name the first listing is undisturbed, and a test can arm the wrapper
    // later.
    wrapper->victim = victim;
    CShellFolder folder;
    // Takes over the count of one that the wrapper was created with, which is why there is neither
    // an AddRef nor a Release here.
    folder.AttachFolder(wrapper);
    RefPtr<Folder> opened(new RefObj<Folder>());
    return opened->Enumerate(location, folder) ? opened : nullptr;
}

TEST(Folder, OpeningListsFilesAndFoldersWithTheirTimesAndName)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeTree(temp);
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("A"));
    ASSERT_FALSE(folder.IsNull());

    EXPECT_EQ(folder->GetName(), L"A");
    EXPECT_EQ(folder->GetPath(), temp.Wide("A"));
    // B's own content is not expected here: opening lists one level and doesn't descend into
    // subfolders.
    EXPECT_EQ(Listing(*folder), (std::map<std::wstring, bool>{{L"B", true}, {L"x.jpg", false}}));
    EXPECT_EQ(folder->GetFocus(), -1);
    CShellItem parent;
    ASSERT_TRUE(folder->GetParentItem(parent));
    std::wstring parentPath;
    ASSERT_TRUE(parent.GetPath(parentPath));
    EXPECT_EQ(parentPath, Platform::FileNameToWide(temp.path.string()));
}

QV_TEST_STARTS_THREADS(Folder, HiddenItemsAreListedOnlyWhenTheFolderIsToldTo);

TEST(Folder, HiddenItemsAreListedOnlyWhenTheFolderIsToldTo)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeOddTree(temp);
    // Links, a dangling link and a pipe are expected beside plain files and folders: an entry is
    // listed whether or not it can be read as a picture. The dot file is the one entry that
    // depends on the setting.
    const std::set<std::wstring> visible = {L"photo.jpg", L"sub", L"link.jpg", L"toSub", L"dangling.jpg", L"pipe.jpg", L"big.raw"};
    for (const bool showHidden : {false, true}) {
        const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("odd"), showHidden);
        ASSERT_FALSE(folder.IsNull());
        EXPECT_EQ(folder->ShowsHidden(), showHidden);
        std::set<std::wstring> expected = visible;
        if (showHidden)
            expected.insert(L".hidden.jpg");
        // Compared first as a set, since the order on disk isn't known in advance, and then as a
        // vector against the refreshed list, so the refresh may neither reorder nor repeat items.
        const std::vector<std::wstring> names = Names(*folder);
        EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()), expected) << "hidden " << showHidden;
        ASSERT_EQ(folder->Refresh(), S_OK);
        EXPECT_EQ(Names(*folder), names) << "a refresh lists the same";

        // Folders opened from an item list hidden items as their parent does.
        QV::Test::WriteText(temp.path / "odd" / "sub" / ".inner", "i");
        // The dot file just written is the sole content of `sub`, so the count is 1 when the
        // setting is passed on and 0 when it isn't. The second round writes the same file again,
        // which leaves a single entry.
        const RefPtr<Folder> sub = QV::Test::ItemNamed(*folder, L"sub")->OpenAsFolder(folder->ShowsHidden());
        ASSERT_FALSE(sub.IsNull());
        EXPECT_EQ(sub->GetCount(), showHidden ? 1 : 0);
    }
}

TEST(Folder, OpenPathTakesAFolderWithOrWithoutItsSeparator)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeTree(temp);
    // All three spellings name the same directory, and GetPath must give the plain one back each
    // time: no trailing separator and no `..` part. The last needs A/B to exist on disk.
    for (const std::wstring& path : {temp.Wide("A"), temp.Wide("A") + L"/", temp.Wide("A/B/..")}) {
        RefPtr<Folder> folder(new RefObj<Folder>());
        ASSERT_TRUE(folder->OpenPath(path)) << Platform::WideToUtf8(path);
        EXPECT_EQ(folder->GetPath(), temp.Wide("A"));
        EXPECT_EQ(folder->GetCount(), 2);
    }
    // One fresh folder takes both failures, a path that doesn't exist and a path to a plain file,
    // and must still be empty after them.
    RefPtr<Folder> folder(new RefObj<Folder>());
    EXPECT_FALSE(folder->OpenPath(temp.Wide("missing")));
    EXPECT_FALSE(folder->OpenPath(temp.Wide("A/x.jpg")));
    EXPECT_EQ(folder->GetCount(), 0);
}

TEST(Folder, ALocationThatCannotBeOpenedLeavesTheFolderUnchanged)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeTree(temp);
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("A"));
    ASSERT_FALSE(folder.IsNull());
    // The location is parsed while B still exists and kept past its deletion, so the failure comes
    // from Open and not from parsing the name.
    CShellItem gone;
    ASSERT_TRUE(gone.ParseDisplayName(temp.Wide("A/B")));
    fs::remove_all(temp.path / "A" / "B");

    EXPECT_FALSE(folder->Open(gone));
    EXPECT_EQ(folder->GetName(), L"A");
    // The count still includes B, although its directory is gone, because a failed Open must not
    // touch the list and nothing has refreshed it yet.
    EXPECT_EQ(folder->GetCount(), 2);

    // A refresh of a folder that is gone reports it and keeps the list.
    fs::remove_all(temp.path / "A");
    EXPECT_TRUE(FAILED(folder->Refresh()));
    EXPECT_EQ(folder->GetCount(), 2);
}

QV_TEST_STARTS_THREADS(Folder, AnEntryThatVanishesWhileTheFolderIsListedIsLeftOut);

TEST(Folder, AnEntryThatVanishesWhileTheFolderIsListedIsLeftOut)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeTree(temp);
    QV::Test::WriteText(temp.path / "A" / "gone.jpg", "g");
    VanishingFolder* wrapper = nullptr;
    // The victim is a real file until the listing begins, then the folder is given its name with
    // nothing behind it. Opening must still succeed and just leave that entry out.
    const RefPtr<Folder> folder = OpenVanishing(temp.path / "A", wrapper, "gone.jpg");
    ASSERT_FALSE(folder.IsNull());
    EXPECT_EQ(Listing(*folder), (std::map<std::wstring, bool>{{L"B", true}, {L"x.jpg", false}}));
}

QV_TEST_STARTS_THREADS(Folder, RefreshMergesTheNewListingIntoTheList);

TEST(Folder, RefreshMergesTheNewListingIntoTheList)
{
    enum class Change { None, NewTime, NewSize, Removed, Added, VanishesWhileListed };
    // One file, what happens to it between opening and refreshing, and the state its item must
    // have afterwards.
    struct Case {
        const char* name;
        Change change;
        bool present;
        // A changed time or size must clear the loaded state, so that the file is read again,
        // while the selection and the old thumbnail stay on the item.
        bool loaded;
        bool selectedAndThumbnail;  // kept from before the refresh
    };
    const Case cases[] = {
        {"unchanged.jpg", Change::None, true, true, true},
        {"new-time.jpg", Change::NewTime, true, false, true},
        {"new-size.jpg", Change::NewSize, true, false, true},
        {"removed.jpg", Change::Removed, false, false, false},
        {"added.jpg", Change::Added, true, false, false},
        {"vanishing.jpg", Change::VanishesWhileListed, false, false, false},
        {"unchanged2.jpg", Change::None, true, true, true},
    };
    QV::Test::TempFolder temp;
    const fs::path folderPath = temp.path / "merge";
    fs::create_directory(folderPath);
    // The added file is left out for now, since it has to be missing from the first listing. The
    // vanishing one is created like the rest.
    for (const Case& c : cases)
        if (c.change != Change::Added) {
            QV::Test::WriteText(folderPath / c.name, "data");
            // Every file starts with the same fixed time, so each later change differs in one
            // thing alone: new-time.jpg in its time, new-size.jpg in its size.
            SetWriteTime(folderPath / c.name, 1'000'000'000);
        }
    VanishingFolder* wrapper = nullptr;
    // No victim is given, so this first listing is complete. The wrapper is kept to arm one just
    // before the refresh.
    const RefPtr<Folder> folder = OpenVanishing(folderPath, wrapper);
    ASSERT_FALSE(folder.IsNull());
    const std::vector<RefPtr<FolderItem>> before = folder->CopyItems();
    for (const auto& item : before) {
        // Marks every item as loaded and selected by hand, so that whatever the refresh clears or
        // keeps can be seen without running a loader.
        item->SetFlags(0, FolderItem::Loaded | FolderItem::Selected);
        // The tiny image gives the item one page. A freshly made item has none, so the page count
        // tells afterwards whether the thumbnail survived.
        item->m_image->Create(2, 2, PixelFormat24);
    }

    for (const Case& c : cases) {
        const fs::path path = folderPath / c.name;
        switch (c.change) {
        case Change::NewTime:
            SetWriteTime(path, 1'000'000'001);
            break;
        case Change::NewSize:
            // The content grows from 4 to 11 bytes. Writing also moves the file's time, so the old
            // time is put back and the size remains the only difference.
            QV::Test::WriteText(path, "longer data");
            SetWriteTime(path, 1'000'000'000);
            break;
        case Change::Removed:
            fs::remove(path);
            break;
        case Change::Added:
            QV::Test::WriteText(path, "new");
            break;
        case Change::VanishesWhileListed:
            // Only arms the wrapper: the file stays on disk until Refresh asks for the listing,
            // which then deletes it and still names it.
            wrapper->victim = c.name;
            break;
        case Change::None:
            break;
        }
    }
    ASSERT_EQ(folder->Refresh(), S_OK);

    // Items that stay keep their order, new ones follow.
    std::vector<std::wstring> expectedOrder;
    // The expected order is built from the list before the refresh, because the directory gives
    // its entries in an order of its own and not in that of the table.
    for (const auto& item : before) {
        const std::wstring name = item->GetFileName();
        // The result is used without a check against the end, which holds because every file in
        // this folder was created from a row of the table.
        const auto found = std::find_if(std::begin(cases), std::end(cases),
                                        [&](const Case& c) { return Platform::FileNameToWide(c.name) == name; });
        if (found->present)
            expectedOrder.push_back(name);
    }
    expectedOrder.push_back(L"added.jpg");
    EXPECT_EQ(Names(*folder), expectedOrder);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<FolderItem> item = QV::Test::ItemNamed(*folder, Platform::FileNameToWide(c.name));
        ASSERT_EQ(!item.IsNull(), c.present);
        if (item.IsNull())
            continue;
        EXPECT_EQ(item->IsLoaded(), c.loaded);
        EXPECT_EQ(item->IsSelected(), c.selectedAndThumbnail);
        EXPECT_EQ(item->m_image->Pages.size(), c.selectedAndThumbnail ? 1u : 0u);
        // The refresh must not leave its Unseen mark on an item that stays in the list.
        EXPECT_EQ(item->GetFlags() & FolderItem::Unseen, 0u);
        // The file is asked again here, so the item must carry the new time and size even where
        // the old thumbnail was kept.
        struct stat info {};
        ASSERT_EQ(::stat((folderPath / c.name).c_str(), &info), 0);
        EXPECT_EQ(Platform::CompareFileTime(item->m_lastWriteTime, Platform::TimespecToFileTime(info.st_mtim)), 0);
        EXPECT_EQ(item->m_size, static_cast<uint64_t>(info.st_size));
    }
    // The four are both unchanged files, new-time.jpg and new-size.jpg. The removed and vanished
    // items were selected too and must no longer be counted, and the added one starts unselected.
    EXPECT_EQ(folder->GetSelectedCount(), 4);
    EXPECT_EQ(folder->GetRemainingEstimate(), Folder::kNoEstimate);
}

// A refresh finds every item again, whether the listing gives them in the
// order of the list (right after opening), out of it (after a sort), or in it
// up to an entry that is gone and out of it after.
TEST(Folder, RefreshFindsEveryItemWhereverTheListingGivesIt)
{
    QV::Test::TempFolder temp;
    const fs::path path = temp.path / "found";
    fs::create_directory(path);
    for (int i = 0; i < 40; ++i)
        QV::Test::WriteText(path / ("f" + std::to_string(i) + ".jpg"), "f");
    // Each step opens the folder anew, so the sorting of step 1 doesn't carry over to step 2. The
    // deletion comes in the last step, so all three begin with 40 files.
    for (const int step : {0, 1, 2}) {
        SCOPED_TRACE(step == 0 ? "as listed" : step == 1 ? "sorted the other way" : "one entry gone");
        const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("found"));
        ASSERT_FALSE(folder.IsNull());
        if (step == 1)
            folder->Sort(ArrangeByName, false);
        // Taken after the sort, so it holds the order that the refresh has to preserve.
        std::vector<RefPtr<FolderItem>> before = folder->CopyItems();
        if (step == 2) {
            // With entry 17 gone, entries 0 to 16 still come in step with the list, while the old
            // entry 18 now arrives as number 17 and all later ones are one place off. Erasing it
            // here leaves the 39 items expected after the refresh.
            const auto gone = before.begin() + 17;
            fs::remove(path / Platform::WideToUtf8((*gone)->GetFileName()));
            before.erase(gone);
        }
        ASSERT_EQ(folder->Refresh(), S_OK);
        const std::vector<RefPtr<FolderItem>> after = folder->CopyItems();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].get(), before[i].get()) << i;  // the same item, in its place
    }
}

TEST(Folder, FindItemTakesTheExactNameBeforeOneInAnotherCase)
{
    QV::Test::TempFolder temp;
    fs::create_directory(temp.path / "case");
    // The file system has to tell case apart, or a.jpg and A.jpg would be one file. The last name
    // is written as UTF-8 bytes and begins with a capital É.
    for (const char* name : {"a.jpg", "A.jpg", "b.JPG", "\xc3\x89t\xc3\xa9.jpg"})
        QV::Test::WriteText(temp.path / "case" / name, name);
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("case"));
    ASSERT_FALSE(folder.IsNull());

    // Each pair is the name asked for and the name found. B.jpg and b.jpg both lead to b.JPG, as
    // no exact match exists, and the accented pair shows that case is ignored beyond ASCII too. An
    // empty second name means nothing is found.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"a.jpg", L"a.jpg"}, {L"A.jpg", L"A.jpg"}, {L"B.jpg", L"b.JPG"}, {L"b.jpg", L"b.JPG"}, {L"\u00e9t\u00e9.JPG", L"\u00c9t\u00e9.jpg"}, {L"c.jpg", L""},
        {L"", L""}};
    for (const auto& [asked, found] : cases) {
        // The index is checked by way of its name, since the position depends on the directory's
        // order. For a name that isn't found, GetItemName must give an empty string for the index
        // returned.
        const int index = folder->FindItem(asked);
        EXPECT_EQ(folder->GetItemName(index), found) << Platform::WideToUtf8(asked);
    }
    EXPECT_EQ(RefPtr<Folder>(new RefObj<Folder>())->FindItem(L"a.jpg"), -1);
}

QV_TEST_STARTS_THREADS(Folder, TheSelectionKeepsEveryNameAsPathsAndAsAUriList);

TEST(Folder, TheSelectionKeepsEveryNameAsPathsAndAsAUriList)
{
    QV::Test::TempFolder temp;
    fs::create_directory(temp.path / "names");
    // Each name breaks a different shortcut: a line break would split a URI list if left bare, `%`
    // and `#` have a meaning of their own in URIs, and the lone 0xff byte is not valid UTF-8.
    const std::vector<std::string> odd = {"line\nbreak.jpg", "100% #1 & more.jpg", "caf\xc3\xa9.jpg", "raw\xff.jpg"};
    for (const std::string& name : odd)
        QV::Test::WriteText(temp.path / "names" / name, "x");
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("names"));
    ASSERT_FALSE(folder.IsNull());
    folder->SelectAll();

    const std::vector<std::wstring> paths = folder->GetSelectedPathsText();
    ASSERT_EQ(paths.size(), odd.size());
    std::string uriList;
    ASSERT_EQ(folder->GetUIObjectOfSelected(uriList), S_OK);
    // GLib's own parser reads the list back, as another program might. It returns an array that
    // ends with a null pointer and is freed as a whole by g_strfreev below.
    gchar** uris = g_uri_list_extract_uris(uriList.c_str());
    std::vector<std::wstring> fromUris;
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
        // Undoes the percent escapes and gives the file name's raw bytes, so the 0xff byte can
        // come through. It returns null for anything that isn't a valid file URI, and otherwise a
        // string that has to be freed with g_free.
        gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
        ASSERT_NE(path, nullptr) << *uri;
        fromUris.push_back(Platform::FileNameToWide(path));
        g_free(path);
    }
    g_strfreev(uris);
    // Compared as vectors, so both forms must give the selected items in the same order.
    EXPECT_EQ(fromUris, paths);
    for (const std::string& name : odd)
        EXPECT_NE(std::find(paths.begin(), paths.end(), temp.Wide("names/" + name)), paths.end());
    // The mask leaves out the other attribute bits. All three that remain have to be set for the
    // selection as a whole.
    EXPECT_EQ(folder->GetSelectedAttributes() & (SFGAO_CANCOPY | SFGAO_CANRENAME | SFGAO_CANDELETE),
              SFGAO_CANCOPY | SFGAO_CANRENAME | SFGAO_CANDELETE);
}

QV_TEST_STARTS_THREADS(Folder, DropTargetsAreWritableFoldersAndLinksToThem);

TEST(Folder, DropTargetsAreWritableFoldersAndLinksToThem)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeOddTree(temp);
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("odd"));
    ASSERT_FALSE(folder.IsNull());
    // The flag is negative, like the method it checks: true means that nothing can be dropped
    // there. A link counts by what it points to, so toSub is a target while link.jpg and the
    // dangling link are not.
    const std::pair<std::wstring, bool> cases[] = {
        {L"sub", false}, {L"toSub", false}, {L"photo.jpg", true}, {L"link.jpg", true}, {L"dangling.jpg", true}, {L"pipe.jpg", true}};
    for (const auto& [name, notTarget] : cases)
        EXPECT_EQ(folder->IsNotDropTarget(folder->FindItem(name)), notTarget) << Platform::WideToUtf8(name);
    EXPECT_TRUE(folder->IsNotDropTarget(-1));

    CShellItem target;
    ASSERT_EQ(folder->GetItemDropTarget(folder->FindItem(L"sub"), target), S_OK);
    std::wstring path;
    ASSERT_TRUE(target.GetPath(path));
    EXPECT_EQ(path, temp.Wide("odd/sub"));
    // Reuses `target`, which still holds the subfolder, so the path read next shows that the call
    // replaced it with the open folder itself.
    ASSERT_EQ(folder->CreateViewObject(target), S_OK);
    ASSERT_TRUE(target.GetPath(path));
    EXPECT_EQ(path, temp.Wide("odd"));
    // A folder that was never opened has no location to give and must report failure.
    EXPECT_EQ(RefPtr<Folder>(new RefObj<Folder>())->CreateViewObject(target), E_FAIL);
}

QV_TEST_STARTS_THREADS(Folder, ItemsOpenAsFoldersWhenTheyAreFoldersOrLinksToThem);

TEST(Folder, ItemsOpenAsFoldersWhenTheyAreFoldersOrLinksToThem)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeTree(temp);
    fs::create_directory_symlink(temp.path / "A" / "B", temp.path / "A" / "toB");
    QV::Test::WriteText(temp.path / "A" / "Z.ZIP", "not really");
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("A"));
    ASSERT_FALSE(folder.IsNull());

    // Maps each item to the name of the folder it opens as, where an empty name means it must not
    // open. The link toB opens under its target's name, B, and a .ZIP extension alone doesn't make
    // a folder. An item missing from this map makes `at` throw, which fails the test.
    const std::map<std::wstring, std::wstring> opensAs = {{L"B", L"B"}, {L"toB", L"B"}, {L"x.jpg", L""}, {L"Z.ZIP", L""}};
    for (const auto& item : folder->CopyItems()) {
        SCOPED_TRACE(item->GetFileName());
        const RefPtr<Folder> opened = item->OpenAsFolder(false);
        const std::wstring expected = opensAs.at(item->GetFileName());
        ASSERT_EQ(opened.IsNull(), expected.empty());
        if (opened.IsNull())
            continue;
        EXPECT_EQ(opened->GetName(), expected);
        EXPECT_EQ(Listing(*opened), (std::map<std::wstring, bool>{{L"y.jpg", false}}));
    }
}

QV_TEST_STARTS_THREADS(Folder, EveryItemLoadsOnceWhileTheUserInterfaceRefreshesAndSelects);

// The thumbnail worker takes items while the user-interface thread refreshes
// the folder (with files coming and going) and clicks in it.
TEST(Folder, EveryItemLoadsOnceWhileTheUserInterfaceRefreshesAndSelects)
{
    QV::Test::TempFolder temp;
    const fs::path folderPath = temp.path / "busy";
    fs::create_directory(folderPath);
    for (int i = 0; i < 150; ++i)
        QV::Test::WriteText(folderPath / ("f" + std::to_string(i) + ".jpg"), "x");
    const RefPtr<Folder> folder = QV::Test::OpenFolder(Platform::FileNameToWide(folderPath.string()));
    ASSERT_FALSE(folder.IsNull());
    folder->ResetLoadProgress();

    // Tells the loader that no more changes will come. It is cleared after the last refresh, and
    // the loader still takes whatever is left before it ends.
    std::atomic<bool> working{true};
    // No lock is needed: the loader alone touches it while running, and the test reads it after
    // join.
    std::vector<RefPtr<FolderItem>> loaded;  // the loader's own record
    std::thread loader([&] {
        for (;;) {
            // Must be read before asking for an item. Read afterwards, it could turn false just
            // after a refresh had added a file that NextItemToLoad missed, and the loader would
            // leave with that item unloaded. In this order, an empty answer on the last pass was
            // given on the final list.
            const bool lastPass = !working.load();
            RefPtr<FolderItem> item = folder->NextItemToLoad();
            if (item.IsNull()) {
                if (lastPass)
                    return;
                std::this_thread::yield();
                continue;
            }
            FolderItemLoader job(SIZE{100, 100});
            {
                // BeginLoad changes the item's state, which the other thread's refresh works on
                // too, so it runs under the folder's lock. The block ends before ItemLoaded, and
                // `continue` releases the lock as well when the item can't be begun.
                CAutoLock lock(folder->GetLock());
                if (!item->BeginLoad(job))
                    continue;
            }
            // Stands in for reading the file: the job is marked as attempted without decoding
            // anything, and ItemLoaded then takes it as a finished load.
            job.m_attempted = true;
            loaded.push_back(item);
            folder->ItemLoaded(job, item);
        }
    });

    // The fixed seed repeats the same random numbers in every run, though how the two threads
    // interleave still varies.
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
        // Runs in rounds 0, 10, 20, 30, 40 and 50 and so adds six files. The removal below runs in
        // rounds 0, 15, 30 and 45, takes away four, and leaves 152 of the original 150.
        if (round % 10 == 0)
            QV::Test::WriteText(folderPath / ("new" + std::to_string(round) + ".jpg"), "n");
        if (round % 15 == 0)
            fs::remove(folderPath / ("f" + std::to_string(round) + ".jpg"));
        EXPECT_EQ(folder->Refresh(), S_OK);
        // Read anew in each round because the refresh may have changed it. It can't be zero, which
        // the remainders below rely on: the folder never holds fewer than 150 files after a
        // refresh.
        const int count = folder->GetCount();
        folder->Select(static_cast<int>(random() % count), random() % 2 == 0 ? 0 : MK_SHIFT);
        // The range runs from -1 to count, so now and then the focus is set to no item or to one
        // past the last.
        folder->SetFocus(static_cast<int>(random() % (count + 2)) - 1);
    }
    working = false;
    loader.join();

    // Counting by address is sound because `loaded` holds a reference to each item, also to those
    // since removed from the folder, so no address can be reused by a newer item.
    std::map<const FolderItem*, int> loads;
    for (const auto& item : loaded)
        ++loads[item.get()];
    for (const auto& [item, times] : loads)
        EXPECT_EQ(times, 1);
    for (const auto& item : folder->CopyItems())
        EXPECT_TRUE(loads.count(item.get()) == 1 && item->IsLoaded()) << Platform::WideToUtf8(item->GetFileName());
    EXPECT_EQ(folder->GetCount(), 150 + 6 - 4);
}

// Asks the item's file for its attributes afresh and checks the listing gave
// the same.
void ExpectListedAsAsked(const FolderItem& listed)
{
    // Rebuilds the item from nothing but its id and its parent folder, then lets FillAttributes
    // ask the file. The file must not have changed since it was listed, or the two would differ
    // rightly.
    RefPtr<FolderItem> asked(new RefObj<FolderItem>());
    // The clone gives the second item an id list of its own, so the two items don't share one.
    asked->m_relativeId.Attach(Platform::ILClone(listed.m_relativeId.Get()));
    asked->m_parentFolder = listed.m_parentFolder;
    ASSERT_TRUE(SUCCEEDED(asked->FillAttributes()));
    EXPECT_EQ(listed.m_shellAttributes, asked->m_shellAttributes);
    EXPECT_EQ(listed.m_fileAttributes, asked->m_fileAttributes);
    EXPECT_EQ(listed.m_size, asked->m_size);
    EXPECT_EQ(Platform::CompareFileTime(listed.m_creationTime, asked->m_creationTime), 0);
    EXPECT_EQ(Platform::CompareFileTime(listed.m_lastWriteTime, asked->m_lastWriteTime), 0);
    EXPECT_EQ(listed.m_extensionKey, asked->m_extensionKey);
}

} // namespace

QV_TEST_STARTS_THREADS(Folder, ListedItemsKeepWhatAskingEachFileGives);

// The listing reads each item's attributes with its name; every item must come
// out as asking the file itself for them gives.
TEST(Folder, ListedItemsKeepWhatAskingEachFileGives)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeOddTree(temp);
    const fs::path odd = temp.path / "odd";
    QV::Test::WriteText(odd / "locked.jpg", "r");
    fs::permissions(odd / "locked.jpg", fs::perms::owner_read);
    QV::Test::WriteText(odd / "listed-hidden.jpg", "l");
    // A file named .hidden lists further names to hide, one on each line. The listing must
    // therefore mark listed-hidden.jpg as ghosted although its name has no leading dot.
    QV::Test::WriteText(odd / ".hidden", "listed-hidden.jpg\n");
    QV::Test::WriteText(odd / "web.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org/\n");
    QV::Test::WriteText(odd / "app.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
    // The fraction of a second is chosen with digits below a microsecond, which the last check of
    // this test looks for.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (odd / "photo.jpg").c_str(), times, 0), 0);

    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("odd"), true);
    ASSERT_FALSE(folder.IsNull());
    const auto items = folder->CopyItems();
    // Eight entries come from the odd tree, its hidden file included, and five are added above:
    // locked.jpg, listed-hidden.jpg, .hidden and the two .desktop files.
    ASSERT_EQ(items.size(), 13u);
    for (const auto& listed : items) {
        SCOPED_TRACE(Platform::WideToUtf8(listed->GetFileName()));
        ExpectListedAsAsked(*listed);
    }
    // The fixture shows each kind it is meant to.
    const auto item = [&](const wchar_t* name) { return QV::Test::ItemNamed(*folder, name); };
    EXPECT_EQ(item(L"big.raw")->m_size, QV::Test::kSparseSize);
    // A link to a folder is both at once: being a folder follows the target, being a link
    // describes the entry itself.
    EXPECT_TRUE(item(L"toSub")->IsFolder() && item(L"toSub")->IsLink());
    EXPECT_TRUE(item(L"web.desktop")->IsLink());
    // Both .desktop files share an extension, so the answer has to come from the Type line inside
    // them.
    EXPECT_FALSE(item(L"app.desktop")->IsLink());
    EXPECT_TRUE(item(L"listed-hidden.jpg")->IsGhosted());
    const FILETIME written = item(L"photo.jpg")->m_lastWriteTime;
    // 123456789 ns are 1234567 whole steps of 100 ns. Full seconds add multiples of ten million
    // steps, so the last decimal digit of the file time stays 7; a time cut to microseconds would
    // end in 0.
    EXPECT_EQ(((uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime) % 10, 7u);  // 100 ns steps are kept
}

QV_TEST_STARTS_THREADS(Folder, ALargeFolderIsListedAsAskingEachFileGives);

// A large folder's entries are read on several threads, and each chunk of
// them while the one before is handed out: each item must still come out as
// asking its file gives, every entry once, in the order of the listing of a
// small folder (the names as the folder gives them, a thousand at a time, each
// thousand by inode).
TEST(Folder, ALargeFolderIsListedAsAskingEachFileGives)
{
    QV::Test::TempFolder temp;
    const fs::path many = temp.path / "many";
    fs::create_directories(many);
    std::set<std::wstring> made;
    // 2300 entries make two full thousands and a rest of 300, so the listing has to cross two
    // chunk borders and finish with a partial one.
    for (int i = 0; i < 2300; ++i) {
        const std::string name = "p" + std::to_string(i) + (i % 7 == 0 ? "" : ".jpg");
        // Every fiftieth entry is a folder, and every 97th of the others a link to p1.jpg, which
        // is itself a plain file. A plain file is as many bytes long as its number, so attributes
        // handed to the wrong entry would show up as a wrong size.
        if (i % 50 == 0)
            fs::create_directory(many / name);
        else if (i % 97 == 0)
            fs::create_symlink("p1.jpg", many / name);
        else
            QV::Test::WriteText(many / name, std::string(static_cast<std::size_t>(i), 'x'));
        made.insert(Platform::Utf8ToWide(name));
    }
    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("many"));
    ASSERT_FALSE(folder.IsNull());
    const auto items = folder->CopyItems();
    std::set<std::wstring> listed;
    for (const auto& item : items) {
        SCOPED_TRACE(Platform::WideToUtf8(item->GetFileName()));
        // The insertion reports false for a name already in the set, which catches an entry listed
        // twice. The comparison after the loop catches those left out.
        EXPECT_TRUE(listed.insert(item->GetFileName()).second);
        ExpectListedAsAsked(*item);
    }
    EXPECT_EQ(listed, made);

    // Reads the directory a second time on its own, to work out the expected order from inode
    // numbers and names. This relies on nothing having changed in the directory since it was
    // listed.
    std::vector<std::pair<ino_t, std::wstring>> read;
    DIR* const dir = ::opendir(many.c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = ::readdir(dir))
        if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
            read.emplace_back(entry->d_ino, Platform::Utf8ToWide(entry->d_name));
    ::closedir(dir);
    std::vector<std::wstring> expected;
    // The ranges are 0 to 1000, 1000 to 2000 and 2000 to 2300; the minimum keeps the last one from
    // running past the end.
    for (std::size_t first = 0; first < read.size(); first += 1000) {
        const auto end = read.begin() + static_cast<std::ptrdiff_t>(std::min(first + 1000, read.size()));
        // Sorting stays within the thousand, so an entry of a later chunk never moves ahead of an
        // earlier chunk, even with a lower inode number.
        std::stable_sort(read.begin() + static_cast<std::ptrdiff_t>(first), end,
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto at = read.begin() + static_cast<std::ptrdiff_t>(first); at != end; ++at)
            expected.push_back(at->second);
    }
    std::vector<std::wstring> order;
    for (const auto& item : items)
        order.push_back(item->GetFileName());
    EXPECT_EQ(order, expected);
}

namespace {

// Sets or clears a file's immutable flag; false where the file system or our
// rights do not allow it.
bool SetImmutable(const fs::path& path, bool immutable)
{
    // Opened for reading, which is enough for both requests. An immutable file can't be opened for
    // writing, so asking for more would make it impossible to clear the flag again.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    // Starts from the flags just read, so the file's other flags are kept. If reading them failed,
    // the && below skips the write and nothing is changed.
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(file);
    return done;
}

} // namespace

// Whether an item may be written is the kernel's own answer whichever way the
// listing finds it: files of other owners, without write bits, immutable.
TEST(Folder, ListedItemsMayBeWrittenExactlyWhenTheKernelSays)
{
    QV::Test::TempFolder temp;
    const fs::path rights = temp.path / "rights";
    fs::create_directories(rights / "closed");
    fs::create_directories(rights / "open");
    // Taking away the write bit gives the listing a folder that its owner may enter but not write,
    // beside the ordinary one.
    fs::permissions(rights / "closed", fs::perms::owner_read | fs::perms::owner_exec);
    const char* const files[] = {"plain.jpg", "unwritable.jpg", "theirs.jpg", "theirs-unwritable.jpg", "frozen.jpg"};
    for (const char* name : files)
        QV::Test::WriteText(rights / name, "jpeg");
    fs::permissions(rights / "unwritable.jpg", fs::perms::owner_read | fs::perms::group_read);
    // Another owner only where we may give files away (as root); the kernel answers either way.
    (void)::chown((rights / "theirs.jpg").c_str(), 4242, 4242);
    (void)::chown((rights / "theirs-unwritable.jpg").c_str(), 4242, 4242);
    fs::permissions(rights / "theirs-unwritable.jpg", fs::perms::owner_read);
    // Comes after the content is written, since an immutable file takes no more changes. Where the
    // flag can't be set the test goes on, and frozen.jpg is then checked like any plain file.
    const bool frozen = SetImmutable(rights / "frozen.jpg", true);
    // An immutable file can't be deleted, so the flag must be gone before the temporary folder is
    // cleaned up. This guard is declared after `temp` and hence destroyed before it, also when an
    // assertion leaves the test early.
    struct Thaw {
        fs::path path;
        bool frozen;
        ~Thaw()
        {
            if (frozen)
                SetImmutable(path, false);
        }
    } thaw{rights / "frozen.jpg", frozen};

    const RefPtr<Folder> folder = QV::Test::OpenFolder(temp.Wide("rights"));
    ASSERT_FALSE(folder.IsNull());
    // Five files and the two folders.
    ASSERT_EQ(folder->GetCount(), 7);
    for (const auto& item : folder->CopyItems()) {
        const std::string name = Platform::WideToFileName(item->GetFileName());
        SCOPED_TRACE(name);
        // AT_EACCESS asks with the effective user and group, as opening the file would, and not
        // with the real ones. The answer also covers what permission bits alone don't show: root
        // may write a file without write bits, but not an immutable one.
        const bool mayWrite = ::faccessat(AT_FDCWD, (rights / name).c_str(), W_OK, AT_EACCESS) == 0;
        EXPECT_EQ(item->IsReadOnly(), !mayWrite);
    }
    if (frozen) {
        // The loop above would also pass if both sides called the file writable, so the expected
        // answer is stated outright where the flag could be set.
        EXPECT_TRUE(QV::Test::ItemNamed(*folder, L"frozen.jpg")->IsReadOnly());
    }
}
