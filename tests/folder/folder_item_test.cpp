/*
 * Checks the folder item itself: its names and attributes, the hand-over to a thumbnail job and
 * back, the texts shown for its properties, renaming, and loading the full image. Most tests take
 * an item from the fixture, which sets only the parent folder and the relative ID; sizes, times
 * and flags are empty until a test sets them or calls FillAttributes. Tests of texts fix the
 * locale and the time zone first, because dates are shown in local time. Items without a parent
 * folder check what is shown when there is no file to ask.
 */
#include "folder/folder_item.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <map>

#include "base/process_globals.h"
#include "base/temporary_home.h"
#include "folder/folder.h"
#include "folder/folder_item_fixture.h"
#include "folder/folder_item_loader.h"
#include "folder/folder_tree.h"
#include "folder/test_picture_format.h"
#include "formats/fake_loader.h"
#include "platform/file_time.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
using FolderItemTest = QV::Test::FolderItemFixture;

// Whole seconds since 1970, in UTC, as the file time that items store.
FILETIME UnixTime(time_t seconds) { return Platform::TimespecToFileTime({seconds, 0}); }

// The local time zone for one test: UTC+2 all year.
class ScopedTimeZone {
public:
    // POSIX counts the offset in TZ westwards, so "XYZ-2" lies two hours ahead of UTC, and having
    // no summer time rule it stays there all year. tzset makes the C library take up the new
    // value.
    ScopedTimeZone() : m_zone("TZ", "XYZ-2") { tzset(); }
    ~ScopedTimeZone() { tzset(); }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QV::Test::ScopedEnv m_zone;
};

TEST_F(FolderItemTest, NamesPathsAndAbsoluteItemComeFromTheParentFolder)
{
    const RefPtr<FolderItem> item = ItemFor("photo.jpg");
    EXPECT_EQ(item->GetFilePath(), temp.Wide("photo.jpg"));
    EXPECT_EQ(item->GetFileName(), L"photo.jpg");
    EXPECT_EQ(item->GetDisplayName(), L"photo.jpg");
    CShellItem expected;
    ASSERT_TRUE(expected.ParseDisplayName(item->GetFilePath()));
    // Compare gives 0 for equal IDs: the parent's ID joined with the relative one must name the
    // same entry as parsing the full path does.
    EXPECT_EQ(item->GetAbsoluteItem().Compare(expected), 0);

    // Without a parent folder there is nothing to build a path from, so both names come back
    // empty.
    const RefPtr<FolderItem> orphan(new RefObj<FolderItem>());
    EXPECT_TRUE(orphan->GetFilePath().empty());
    EXPECT_TRUE(orphan->GetFileName().empty());
}

TEST_F(FolderItemTest, BeginLoadCopiesAndMarksEndLoadTakesTheResult)
{
    const RefPtr<FolderItem> item = ItemFor("photo.jpg");
    // Selected has nothing to do with loading. It is set here to show that BeginLoad and EndLoad
    // change only their own flags and leave this one alone.
    item->SetFlags(0, FolderItem::Selected);
    FolderItemLoader job(SIZE{160, 120});
    ASSERT_TRUE(item->BeginLoad(job));
    EXPECT_EQ(job.GetPath(), item->GetFilePath());
    EXPECT_EQ(job.m_item.m_serialNumber, item->m_serialNumber);
    // LoadPending is set on the item itself, which then no longer asks to be loaded. This keeps a
    // second job from being started while the first is still at work.
    EXPECT_EQ(item->GetFlags(), FolderItem::Selected | FolderItem::LoadPending);
    EXPECT_FALSE(item->NeedsLoading());

    // The test plays the part of the worker: it writes a result into the job's copy, which the
    // item must not see before EndLoad.
    job.m_imageLoaded = true;
    job.m_imageFileCount = 3;
    job.m_item.m_iconIndex = 12;
    job.m_item.m_image->Create(16, 12, PixelFormat24);
    EXPECT_TRUE(item->EndLoad(job));
    // EndLoad trades LoadPending for Loaded, and adds Image because m_imageLoaded was set.
    EXPECT_EQ(item->GetFlags(), FolderItem::Selected | FolderItem::Image | FolderItem::Loaded);
    EXPECT_EQ(item->m_iconIndex, 12);
    EXPECT_EQ(item->m_imageFileCount, 3);
    ASSERT_EQ(item->m_image->Pages.size(), 1u);
    // The pages are shared with the job and not copied, so handing back a thumbnail costs no pixel
    // copy.
    EXPECT_TRUE(item->m_image->Pages[0].SharesRecordWith(job.m_item.m_image->Pages[0]));

    FolderItemLoader again(SIZE{160, 120});
    // A loaded item refuses another job and leaves that job untouched, without a path.
    EXPECT_FALSE(item->BeginLoad(again));
    EXPECT_TRUE(again.GetPath().empty());
}

TEST_F(FolderItemTest, CopiesKeepTheSerialNumberButNotTheParentList)
{
    RefPtr<FolderItem> item = ItemFor("photo.jpg");
    // Given a value only so that its absence from the copy means something; in a new item it would
    // be null anyway.
    item->m_parentId = item->m_relativeId;
    item->m_size = 4;
    item->m_cacheRow = 77;
    item->m_image->Create(2, 2, PixelFormat24);
    RefPtr<FolderItem> copy(new RefObj<FolderItem>(*item));
    // The same number marks the copy as standing for the same item, which is how a finished job is
    // matched to its item. A newly made item gets a different number, as the last check shows.
    EXPECT_EQ(copy->m_serialNumber, item->m_serialNumber);
    // The count belongs to the object and not to its contents: a copied count would never fall to
    // zero at the right time.
    EXPECT_EQ(copy->RefCount(), 1);
    EXPECT_TRUE(copy->m_parentId.IsNull());
    EXPECT_EQ(copy->m_size, 4u);
    EXPECT_EQ(copy->m_cacheRow, 77);
    EXPECT_TRUE(copy->m_image->Pages[0].SharesRecordWith(item->m_image->Pages[0]));
    EXPECT_EQ(copy->GetFileName(), L"photo.jpg");
    EXPECT_NE(RefPtr<FolderItem>(new RefObj<FolderItem>())->m_serialNumber, item->m_serialNumber);
}

QV_SUITE_STARTS_THREADS(FolderItem);

TEST(FolderItem, AttributesOfEveryKindOfEntry)
{
    QV::Test::TempFolder temp;
    QV::Test::MakeOddTree(temp);
    QV::Test::WriteText(temp.path / "odd" / "locked.jpg", "l");
    ::chmod((temp.path / "odd" / "locked.jpg").c_str(), 0444);
    struct Case {
        const char* name;
        DWORD shellAttributes;
        DWORD fileAttributes;
        uint64_t size;
    };
    constexpr DWORD kFile = SFGAO_FILESYSTEM;
    // A link takes its size from its target, so "link.jpg" has the 4 bytes of "photo.jpg", and a
    // link to a folder is both folder and link. The dangling link has no target and shows 0, not
    // the length of the link text. Folders and pipes show 0 as well.
    const Case cases[] = {
        {"photo.jpg", kFile, FILE_ATTRIBUTE_NORMAL, 4},
        {".hidden.jpg", kFile | SFGAO_GHOSTED, FILE_ATTRIBUTE_HIDDEN, 1},
        {"sub", kFile | SFGAO_FOLDER, FILE_ATTRIBUTE_DIRECTORY, 0},
        {"link.jpg", kFile | SFGAO_LINK, FILE_ATTRIBUTE_REPARSE_POINT, 4},
        {"toSub", kFile | SFGAO_FOLDER | SFGAO_LINK, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"dangling.jpg", kFile | SFGAO_LINK, FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"pipe.jpg", kFile, FILE_ATTRIBUTE_NORMAL, 0},
        {"big.raw", kFile, FILE_ATTRIBUTE_NORMAL, QV::Test::kSparseSize},
        {"locked.jpg", kFile, FILE_ATTRIBUTE_READONLY, 1},
    };
    RefPtr<Folder> folder;
    {
        QV::Test::PermissionsApply permissions;  // root, too, may not write a read-only file
        folder = QV::Test::OpenFolder(temp.Wide("odd"), true);
    }
    ASSERT_FALSE(folder.IsNull());
    // The table must name each entry of the folder, the hidden one included. A file added to the
    // tree without a row here fails at this line.
    EXPECT_EQ(folder->GetCount(), static_cast<int>(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<FolderItem> item = QV::Test::ItemNamed(*folder, Platform::FileNameToWide(c.name));
        ASSERT_FALSE(item.IsNull());
        EXPECT_EQ(item->m_shellAttributes, c.shellAttributes);
        EXPECT_EQ(item->m_fileAttributes, c.fileAttributes);
        EXPECT_EQ(item->m_size, c.size);
        EXPECT_EQ(item->m_extensionKey, g_Application.GetExtensionKey(Platform::FileNameToWide(c.name)));

        // Times as Windows counts them, of the target for a link that leads somewhere.
        const std::string path = temp.Native("odd/" + std::string(c.name));
        struct statx info {};
        // The first call follows links and fails for the dangling one, whose times must then be
        // those of the link itself.
        if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
            ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info), 0);
        }
        const FILETIME written = Platform::TimespecToFileTime({static_cast<time_t>(info.stx_mtime.tv_sec), info.stx_mtime.tv_nsec});
        EXPECT_EQ(Platform::CompareFileTime(item->m_lastWriteTime, written), 0);
        // Not every file system reports a time of birth; the mask tells whether it did. Without
        // one, the creation time is expected to equal the last write.
        if ((info.stx_mask & STATX_BTIME) != 0) {
            const FILETIME born = Platform::TimespecToFileTime({static_cast<time_t>(info.stx_btime.tv_sec), info.stx_btime.tv_nsec});
            EXPECT_EQ(Platform::CompareFileTime(item->m_creationTime, born), 0);
        } else {
            EXPECT_EQ(Platform::CompareFileTime(item->m_creationTime, written), 0);
        }
    }
}

TEST_F(FolderItemTest, PropertyTextsById)
{
    // In the C locale a date reads month/day/year with two digits each, which the expected texts
    // below rely on.
    QV::Test::ScopedEnv locale("LC_ALL", "C");
    const ScopedTimeZone zone;
    // Builds a new item for each case, since a case's setup may change or clear fields. Both file
    // times are chosen so that two hours more move them past midnight: 22:30 on March 5 becomes
    // 00:30 on March 6, and the last second of 2023 becomes 01:59:59 on January 1, 2024. A text
    // that showed UTC would have the wrong date too.
    auto makeItem = [this] {
        RefPtr<FolderItem> item = ItemFor("photo.jpg");
        item->m_size = 1536;
        item->m_lastWriteTime = UnixTime(1709677800);  // 2024-03-05 22:30:00 UTC
        item->m_creationTime = UnixTime(1704067199);   // 2023-12-31 23:59:59 UTC
        Image& image = *item->m_image;
        image.Statistics = L"JPEG, 24 bit";
        image.Title = L"Harbour";
        image.Description = L"Boats at dusk";
        image.ObjectName = L"harbour-01";
        image.Properties.OriginalImageSize = {4000, 3000};
        image.Properties.OriginalBpp = PixelFormat24;
        image.Properties.Aperture = {4, 1};
        image.Properties.IsoSpeed = 200;
        image.Properties.WhiteBalance = 1;
        image.Properties.ExposureTime = {1, 250};
        image.Properties.FocalLength = {58, 10};
        image.Properties.DateTaken = UnixTime(1717236000);  // 2024-06-01 10:00:00 UTC
        return item;
    };
    // The expected aperture, exposure and focal length come from the same formatting functions
    // that the properties offer, so these rows check which value an id picks and not how it is
    // written.
    const ImageProperties camera = makeItem()->m_image->Properties;
    using Setup = std::function<void(FolderItem&)>;
    // Takes away both the parent folder and the loader's text, so that name, type and path have to
    // fall back to their "Unknown" texts.
    const Setup orphan = [](FolderItem& item) {
        item.m_parentFolder = CShellFolder();
        item.m_image->Statistics.clear();
    };
    struct Case {
        const char* name;
        DWORD id;
        std::wstring expected;
        Setup setup;
    };
    // Ids are looked up by their low bits: 0x00070002 gives the same text as 2. A missing title
    // falls back to the file name and a missing date taken to the creation time, while a white
    // balance of 0 and an unknown id give an empty text. A size of 1536 is 1.5 times 1024, hence
    // "1.50 kb".
    const Case cases[] = {
        {"file name", 0, L"photo.jpg", {}},
        {"type from the loader", 1, L"JPEG, 24 bit", {}},
        {"size", 2, L"1.50 kb", {}},
        {"modified date, local", 3, L"03/06/24", {}},
        {"created date, local", 4, L"01/01/24", {}},
        {"path", 5, temp.Wide("photo.jpg"), {}},
        {"modified time, local", 6, L"00:30:00", {}},
        {"created time, local", 7, L"01:59:59", {}},
        {"width of the file's image", 8, L"4000", {}},
        {"height of the file's image", 9, L"3000", {}},
        {"depth", 10, L"888", {}},
        {"title", 11, L"Harbour", {}},
        {"aperture", 12, camera.FormatAperture(), {}},
        {"iso", 13, L"200", {}},
        {"white balance", 14, L"1", {}},
        {"exposure", 15, camera.FormatExposure(), {}},
        {"focal length", 16, camera.FormatFocalLength(), {}},
        {"date taken, local", 17, L"06/01/24 12:00:00", {}},
        {"description", 18, L"Boats at dusk", {}},
        {"object name", 19, L"harbour-01", {}},
        {"an unknown id", 20, L"", {}},
        {"the high bits of an entry", 0x00070002, L"1.50 kb", {}},
        {"depth of a 32-bit format", 10, L"8888", [](FolderItem& item) { item.m_image->Properties.OriginalBpp = 9; }},
        {"depth of an unknown format", 10, L"8888", [](FolderItem& item) { item.m_image->Properties.OriginalBpp = 10; }},
        {"title without one", 11, L"photo.jpg", [](FolderItem& item) { item.m_image->Title.clear(); }},
        {"date taken without one", 17, L"01/01/24 01:59:59", [](FolderItem& item) { item.m_image->Properties.DateTaken = {0, 0}; }},
        {"white balance 0", 14, L"", [](FolderItem& item) { item.m_image->Properties.WhiteBalance = 0; }},
        {"a folder's type before its preview", 1, L"0 Items", [](FolderItem& item) { item.m_shellAttributes = SFGAO_FOLDER; }},
        {"no name", 0, L"Unknown File Name", orphan},
        {"no type", 1, L"Unknown Type", orphan},
        {"no path", 5, L"Unknown File Path", orphan},
    };
    for (const Case& c : cases) {
        RefPtr<FolderItem> item = makeItem();
        if (c.setup)
            c.setup(*item);
        // One id goes in against two old texts: the first must be overwritten, even by an empty
        // text, and the second must be left as it was.
        std::vector<std::wstring> texts = {L"old", L"kept"};
        EXPECT_TRUE(item->GetPropertyTexts(CArrayDWORD{c.id}, texts));
        EXPECT_EQ(texts, (std::vector<std::wstring>{c.expected, L"kept"})) << c.name;
    }

    std::wstring lines;
    // Id 20 has no text and is left out together with its line break, so the result has three
    // lines and no blank one. The order is that of the ids asked for.
    EXPECT_TRUE(makeItem()->GetPropertyLines(CArrayDWORD{11, 14, 20, 19}, lines));
    EXPECT_EQ(lines, L"Harbour\r\n1\r\nharbour-01");
}

TEST_F(FolderItemTest, TheInfoTipOfAnImageWithoutDetailsHasFiveLines)
{
    QV::Test::ScopedEnv locale("LC_ALL", "C");
    const ScopedTimeZone zone;
    RefPtr<FolderItem> item = ItemFor("photo.jpg");
    // The Image flag alone decides between the five lines for a picture and the three for other
    // files; no page has to be present.
    item->SetFlags(0, FolderItem::Image);
    item->m_size = 2048;
    item->m_creationTime = UnixTime(1704067199);
    item->m_lastWriteTime = UnixTime(1709677800);
    item->m_image->Statistics = L"JPEG";
    std::wstring tip;
    item->GetInfoTip(tip);
    auto line = [](int id, const std::wstring& text) { return g_Application.GetPropertyName(id) + L": " + text; };
    // The title line shows the file name and the date taken shows the creation time, because the
    // image has neither of its own.
    EXPECT_EQ(tip, line(11, L"photo.jpg") + L"\r\n" + line(1, L"JPEG") + L"\r\n" + line(17, L"01/01/24 01:59:59") +
                       L"\r\n" + line(3, L"03/06/24") + L"\r\n" + line(2, L"2.00 kb"));

    item->m_image->Description = L"Boats";
    item->GetInfoTip(tip);
    // A description goes last, on a line of its own and without a property name before it.
    EXPECT_TRUE(tip.ends_with(L"\r\nBoats")) << Platform::WideToUtf8(tip);

    // Anything else tells what the file manager tells: its type, date and size.
    item->SetFlags(FolderItem::Image, 0);
    item->GetInfoTip(tip);
    EXPECT_EQ(tip, line(1, L"JPEG") + L"\r\n" + line(3, L"03/06/24") + L"\r\n" + line(2, L"2.00 kb"));
    RefPtr<FolderItem> orphan(new RefObj<FolderItem>());
    // The string still holds the tip of the item before, so an item with nothing to tell has to
    // clear it.
    orphan->GetInfoTip(tip);
    EXPECT_TRUE(tip.empty());
}

QV_TEST_STARTS_THREADS(FolderItemTest, RenameGivesANewNameAndNeverReplacesAFile);

TEST_F(FolderItemTest, RenameGivesANewNameAndNeverReplacesAFile)
{
    QV::Test::WriteText(temp.path / "other.jpg", "other");
    RefPtr<FolderItem> item = ItemFor("photo.jpg");
    ASSERT_EQ(item->FillAttributes(), S_OK);
    EXPECT_TRUE(item->CanRename());
    const uint64_t size = item->m_size;

    // The refused names are one that is taken, one with a folder in it, an empty one, the parent
    // folder, and a path through a folder that does not exist. After each refusal the item must
    // still carry its old name, or it would point at a file that is not there.
    for (const std::wstring& refused : {std::wstring(L"other.jpg"), std::wstring(L"a/b.jpg"), std::wstring(L""),
                                        std::wstring(L".."), std::wstring(L"missing/x.jpg")}) {
        EXPECT_FALSE(item->Rename(refused)) << Platform::WideToUtf8(refused);
        EXPECT_EQ(item->GetFileName(), L"photo.jpg");
    }
    EXPECT_EQ(QV::Test::ReadText(temp.path / "other.jpg"), "other");

    ASSERT_TRUE(item->Rename(L"renamed.PNG"));
    EXPECT_EQ(item->GetFilePath(), temp.Wide("renamed.PNG"));
    EXPECT_EQ(QV::Test::ReadText(temp.path / "renamed.PNG"), "jpeg");
    EXPECT_FALSE(std::filesystem::exists(temp.path / "photo.jpg"));
    // A rename has to renew the extension key as well, since icons and formats are chosen by it.
    // The key ignores case, so ".PNG" and ".png" give the same one; the size stays as it was.
    EXPECT_EQ(item->m_extensionKey, g_Application.GetExtensionKey(L"x.png"));
    EXPECT_EQ(item->m_size, size);
    // Renaming to the name it already has succeeds, although a file of that name exists: the file
    // is the item's own.
    EXPECT_TRUE(item->Rename(L"renamed.PNG"));
}

QV_TEST_STARTS_THREADS(FolderItemTest, InitFromPathFindsTheFolderThatHoldsTheFile);

TEST_F(FolderItemTest, InitFromPathFindsTheFolderThatHoldsTheFile)
{
    RefPtr<FolderItem> item(new RefObj<FolderItem>());
    ASSERT_TRUE(item->InitFromPath(temp.Wide("photo.jpg")));
    EXPECT_EQ(item->GetFilePath(), temp.Wide("photo.jpg"));
    // One ID means that the path was split: the folder went into the parent and only the last step
    // stayed in the item.
    EXPECT_EQ(item->m_relativeId.GetIdCount(), 1u);
    EXPECT_EQ(item->m_size, 4u);

    RefPtr<FolderItem> root(new RefObj<FolderItem>());
    // The root has no folder above it to be split from, yet it must still give its path and count
    // as a folder.
    ASSERT_TRUE(root->InitFromPath(L"/"));
    EXPECT_EQ(root->GetFilePath(), L"/");
    EXPECT_TRUE(root->IsFolder());
    EXPECT_FALSE(RefPtr<FolderItem>(new RefObj<FolderItem>())->InitFromPath(temp.Wide("missing.jpg")));

    // The placeholder item of the web gallery.
    const RefPtr<FolderItem> documents = FolderItem::CreateMyDocumentsItem();
    ASSERT_FALSE(documents.IsNull());
    EXPECT_EQ(documents->GetFilePath(), Platform::FileNameToWide(QV::Test::TemporaryHome::Documents().string()));

    // This item counts as an image from the start: it already holds a small page, though no loader
    // was given to it.
    EXPECT_TRUE(documents->IsImage());
    ASSERT_EQ(documents->m_image->Pages.size(), 1u);
    EXPECT_EQ(documents->m_image->Pages[0].GetWidth(), 10);
    EXPECT_EQ(documents->m_image->Pages[0].GetFormat(), PixelFormat24);
}

TEST_F(FolderItemTest, LoadImageDecodesTheWholeFileOrLeavesTheImageEmpty)
{
    const QV::Test::ScopedEnv configHome("XDG_CONFIG_HOME", temp.Native("config"));
    const auto registry = QV::Test::MakeTestPictureRegistry();
    CLoadAny loader(*registry);
    QV::Test::TestPicture{400, 300}.WriteTo(temp.path / "big.jpg");
    Image image;
    // LoadImage returns the very image it was given, which is why addresses are compared here.
    EXPECT_EQ(&ItemFor("big.jpg")->LoadImage(image, loader, g_NullStatus), &image);
    ASSERT_EQ(image.Pages.size(), 1u);
    // The full 400 pixels, not the width of a thumbnail.
    EXPECT_EQ(image.Pages[0].GetWidth(), 400);

    // A failed load leaves nothing of what the image held before.
    image.SetMetaData(MetaData{3, Blob()});
    // The fixture's "photo.jpg" holds just the word "jpeg", so it cannot be decoded. The image
    // still has the page and the metadata from before, and both must be gone afterwards, or a
    // caller would show the last picture under the name of this one.
    ItemFor("photo.jpg")->LoadImage(image, loader, g_NullStatus);
    EXPECT_TRUE(image.Pages.empty());
    EXPECT_TRUE(image.MetaData.empty());
}

QV_TEST_STARTS_THREADS(FolderItemTest, IsWebFormatAsksTheFormatThatReadItElseItsExtension);

TEST_F(FolderItemTest, IsWebFormatAsksTheFormatThatReadItElseItsExtension)
{
    // A second format that is not meant for the web. Its extension is registered in capitals and
    // still has to match "b.raw".
    QV::Test::FakeFormat plain;
    plain.key = L"Plain";
    plain.extensions = L"RAW";
    // Starts without the built-in formats, so that the two registered below are the only ones that
    // can answer.
    ImageLoaderRegistry registry(ImageLoaderRegistry::Contents::Empty);
    registry.Register(std::make_unique<QV::Test::TestPictureFactory>());
    registry.Register(std::make_unique<QV::Test::FakeLoaderFactory>(plain));
    for (const char* name : {"a.png", "b.raw", "c.xyz"})
        QV::Test::WriteText(temp.path / name, "x");
    std::filesystem::create_directory(temp.path / "album.png");

    struct Case {
        const char* name;
        const wchar_t* loaderName;  // the format that read the thumbnail; null: none
        bool expected;
    };
    const Case cases[] = {
        {"a.png", nullptr, true},             // by extension: the test format is a web format
        {"b.raw", nullptr, false},            // a format, but not one for the web
        {"c.xyz", nullptr, false},            // no format at all
        {"b.raw", L"TestPicture", true},      // the format that read it decides
        {"a.png", L"Plain", false},
        {"album.png", nullptr, false},        // a folder never is
    };
    for (const Case& c : cases) {
        const RefPtr<FolderItem> item = ItemFor(c.name);
        // ItemFor leaves the attributes empty. They have to be read here, or "album.png" would not
        // be known as a folder and its name would decide.
        item->FillAttributes();
        if (c.loaderName != nullptr) {
            // A page and a loader name together stand for a thumbnail that this format has read,
            // which then outweighs the extension.
            item->m_image->Create(2, 2, PixelFormat24);
            item->m_image->LoaderName = c.loaderName;
        }
        EXPECT_EQ(item->IsWebFormat(registry), c.expected) << c.name;
    }
}

} // namespace
