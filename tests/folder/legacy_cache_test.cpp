/*
 * Checks what a folder takes over from thumbnail caches with the extension .qv, in two older
 * formats. Each test describes a cache as a V13File or OldFile, often with one field falsified,
 * writes it beside the photographs and lets the folder import it. The returned count, the item
 * flags, the pages and the recorded message boxes then show what was accepted. Entries take their
 * write time from the opened folder's items, so they can be built only once the folder is open. An
 * item that is already loaded keeps its thumbnail, which is why loops over several cases open the
 * folder anew each time.
 */
#include "folder/legacy_cache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "base/compress_file.h"
#include "base/file_fixtures.h"
#include "base/recording_message_box_host.h"
#include "folder/folder.h"
#include "folder/folder_tree.h"
#include "folder/legacy_cache_writer.h"
#include "platform/file_time.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
using QV::Test::OldEntry;
using QV::Test::OldFile;
using QV::Test::PackedDib;
using QV::Test::V13Entry;
using QV::Test::V13File;

// A folder of three photographs (their content does not matter: nothing is
// decoded), opened as the browser opens it.
class LegacyCacheTest : public ::testing::Test {
protected:
    // The photographs must exist before the folder is opened, because the items and the write
    // times that entries copy come from that opening.
    void SetUp() override
    {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            QV::Test::WriteText(temp.path / name, "photo");
        folder = QV::Test::OpenFolder(temp.Wide(""));
        ASSERT_FALSE(folder.IsNull());
    }

    // The folder opened again: new items, nothing loaded, the files as they were.
    void Reopen()
    {
        // Cache files stay on disk too, so a loop must write its next case under the same name to
        // replace the previous one. Items fetched before this call belong to the old folder and do
        // not see later imports.
        folder = QV::Test::OpenFolder(temp.Wide(""));
        ASSERT_FALSE(folder.IsNull());
    }

    // Looks the item up anew on each call, so after Reopen it gives the new one. The result is
    // null for a name the folder lacks, and Ticks uses it unchecked.
    RefPtr<FolderItem> Item(const char* name) { return QV::Test::ItemNamed(*folder, Platform::Utf8ToWide(name)); }
    uint64_t Ticks(const char* name) { return Platform::FileTimeToTicks(Item(name)->m_lastWriteTime); }

    // An entry of the item's file as it is now, with a 6 × 4 thumbnail of `shade`.
    V13Entry EntryFor(const char* name, uint8_t shade = 0x80)
    {
        // The name must be that of a file in the folder, since the write time is read from its
        // item. Tests that need another name or time change the entry afterwards.
        V13Entry entry;
        entry.name = name;
        entry.writeTicks = Ticks(name);
        entry.bitmap = PackedDib(6, 4, 24, shade);
        return entry;
    }
    // The short name is the same in every entry and fits none of the photographs, so a match has
    // to come from the long name. That name is widened byte by byte, which is right for ASCII
    // only. The 5 × 3 size tells these thumbnails from the 6 × 4 ones of EntryFor.
    OldEntry OldEntryFor(const char* name, uint8_t shade = 0x60)
    {
        OldEntry entry;
        entry.idList = QV::Test::FileIdList("ABC~1.JPG", std::u16string(name, name + std::strlen(name)));
        entry.data = PackedDib(5, 3, 8, shade);
        return entry;
    }

    // Returns the number of items imported. The default size is the one that a V13 file without an
    // extended header stands for, so such entries count as loaded.
    int Import(SIZE wanted = SIZE{100, 100})
    {
        const std::atomic<bool> stop{false};
        return folder->ImportLegacyCache(wanted, stop);
    }

    // Members are destroyed in reverse order, so the folder is released before the directory it
    // was opened on.
    QV::Test::TempFolder temp;
    RefPtr<Folder> folder;
    QV::Test::RecordingMessageBoxHost boxes;
};

TEST_F(LegacyCacheTest, V13FileOfTheWantedSizeLoadsTheItems)
{
    V13File file;
    file.extendedHeader = true;
    V13Entry a = EntryFor("a.jpg", 0x80);
    // This text is used twice: it is shown as the item's type, and the original size and depth are
    // parsed from it. The width of 3000 can therefore not come from the 6-pixel thumbnail.
    a.statistics = "3000x2000x24 JPEG";
    a.iptc = {0x1C, 0x02, 0x05, 0x00, 0x02, 'h', 'i'};
    file.entries = {a, EntryFor("b.jpg", 0x40)};
    file.WriteTo(temp.path / "thumbs.qv");

    EXPECT_EQ(Import(SIZE{100, 100}), 2);
    const RefPtr<FolderItem> item = Item("a.jpg");
    EXPECT_EQ(item->GetFlags() & (FolderItem::Loaded | FolderItem::Image | FolderItem::Changed),
              DWORD{FolderItem::Loaded | FolderItem::Image | FolderItem::Changed});
    ASSERT_EQ(item->m_image->Pages.size(), 1u);
    EXPECT_EQ(item->m_image->Pages[0].GetWidth(), 6);
    EXPECT_EQ(item->m_image->Pages[0].GetHeight(), 4);
    EXPECT_EQ(item->m_image->Pages[0].GetRow(0)[0], 0x80);
    EXPECT_EQ(item->GetTypeText(), L"3000x2000x24 JPEG");
    EXPECT_EQ(item->m_image->Properties.OriginalImageSize.cx, 3000);
    EXPECT_EQ(item->m_image->Properties.OriginalBpp, PixelFormat24);
    ASSERT_TRUE(item->m_image->HasMetaData(MetaDataIptc));
    EXPECT_EQ(item->m_image->GetMetaData(MetaDataIptc).Data.Size(), 7u);
    // The two entries differ in shade, so a thumbnail given to the wrong item would show here.
    EXPECT_EQ(Item("b.jpg")->m_image->Pages[0].GetRow(0)[0], 0x40);
    EXPECT_FALSE(Item("c.jpg")->IsLoaded());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LegacyCacheTest, ThumbnailOfAnotherSizeShowsUntilTheItemIsDecodedAgain)
{
    V13File file;
    file.extendedHeader = true;
    file.entries = {EntryFor("a.jpg")};
    file.WriteTo(temp.path / "thumbs.qv");
    // The entry counts as imported although its item is not Loaded: Image alone lets the thumbnail
    // show, and the absent Loaded flag leaves the item to be decoded.
    EXPECT_EQ(Import(SIZE{160, 160}), 1);
    const RefPtr<FolderItem> item = Item("a.jpg");
    EXPECT_TRUE(item->IsImage());
    EXPECT_FALSE(item->IsLoaded());
    EXPECT_NE(item->GetFlags() & FolderItem::Changed, 0u);
}

TEST_F(LegacyCacheTest, HeaderFormsAndTheSizeTheyImply)
{
    struct Case {
        const char* name;
        bool extended;
        uint32_t extra;
        SIZE thumbnails;
        SIZE wanted;
        bool stillLoaded;
    };
    // Without an extended header the file tells no size and 100 x 100 is assumed, so wanting 120 x
    // 90 leaves the item unloaded. The 8 extra bytes show that the header's own length decides
    // where the entries begin.
    const Case cases[] = {
        {"count in the header: 100 x 100", false, 0, {0, 0}, {100, 100}, true},
        {"count in the header, other size wanted", false, 0, {0, 0}, {120, 90}, false},
        {"extended header of 20 bytes", true, 0, {90, 90}, {90, 90}, true},
        {"extended header with 8 more bytes", true, 8, {90, 90}, {90, 90}, true},
        {"extended header of another size", true, 0, {90, 90}, {100, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before EntryFor: the item loaded by the previous case would be skipped and the
        // count would be 0.
        Reopen();
        V13File file;
        file.extendedHeader = c.extended;
        file.extraHeaderBytes = c.extra;
        file.thumbnailSize = c.thumbnails;
        file.entries = {EntryFor("b.jpg")};
        file.WriteTo(temp.path / "thumbs.qv");
        EXPECT_EQ(Import(c.wanted), 1);
        EXPECT_TRUE(Item("b.jpg")->IsImage());
        EXPECT_EQ(Item("b.jpg")->IsLoaded(), c.stillLoaded);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LegacyCacheTest, EntriesThatDoNotApplyAreConsumedAndSkipped)
{
    // b.jpg shows a decoded thumbnail already.
    const RefPtr<FolderItem> decoded = Item("b.jpg");
    decoded->m_image->Create(2, 2, PixelFormat24);
    decoded->SetFlags(0, FolderItem::Image | FolderItem::Loaded);

    V13Entry stale = EntryFor("c.jpg");
    // One tick of difference is enough to make the entry stale.
    stale.writeTicks += 1;
    // Built from a.jpg because EntryFor needs a file that exists; only then is the name changed to
    // one the folder lacks.
    V13Entry gone = EntryFor("a.jpg");
    gone.name = "gone.jpg";
    V13File file;
    // A name that differs only in case still matches; the last entry shows
    // that reading went on past the others.
    file.entries = {stale, gone, EntryFor("b.jpg"), EntryFor("A.JPG", 0x22)};
    file.WriteTo(temp.path / "thumbs.qv");

    // Of the four entries only A.JPG counts: c.jpg is stale, gone.jpg has no file and b.jpg is
    // loaded already. The width of 2 below shows that the decoded picture was not replaced by the
    // 6-pixel one.
    EXPECT_EQ(Import(), 1);
    EXPECT_EQ(decoded->m_image->Pages[0].GetWidth(), 2);
    EXPECT_FALSE(Item("c.jpg")->IsLoaded());
    EXPECT_TRUE(Item("c.jpg")->m_image->Pages.empty());
    EXPECT_EQ(Item("c.jpg")->GetFlags() & FolderItem::Changed, 0u);
    EXPECT_EQ(Item("a.jpg")->m_image->Pages[0].GetRow(0)[0], 0x22);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LegacyCacheTest, NamesInTheOldCodePageStillMatch)
{
    QV::Test::WriteText(temp.path / "caf\xC3\xA9.jpg", "photo");
    // SetUp opened the folder before this file existed, so it has to be opened again for the item
    // to be found.
    folder = QV::Test::OpenFolder(temp.Wide(""));
    V13Entry entry = EntryFor("caf\xC3\xA9.jpg");
    entry.name = "CAF\xC9.JPG";  // Windows-1252, upper case
    V13File file;
    file.entries = {entry};
    // The extension is in upper case here, so the search for cache files must ignore case as well.
    file.WriteTo(temp.path / "thumbs.QV");
    EXPECT_EQ(Import(), 1);
    EXPECT_TRUE(Item("caf\xC3\xA9.jpg")->IsImage());
}

TEST_F(LegacyCacheTest, DamagedV13FileKeepsWhatWasReadAndSaysSoOnce)
{
    struct Case {
        const char* name;
        V13File file;
        int imported;
    };
    V13File cutEntries;
    cutEntries.entries = {EntryFor("a.jpg"), EntryFor("b.jpg"), EntryFor("c.jpg")};
    // The cut leaves the first entry whole and 30 bytes of the second, hence one import.
    cutEntries.cutAt = cutEntries.entries[0].Bytes().size() + 30;
    V13File cutStream = cutEntries;
    cutStream.cutAt = 40;
    cutStream.cutCompressed = true;
    V13File notZlib;
    notZlib.entries = {EntryFor("a.jpg")};
    notZlib.rawEntries = true;
    V13File moreThanThere = cutEntries;
    // The copy brings the cut along, which has to go so that all three entries are there. The
    // count of 5 then makes reading fail only after the third.
    moreThanThere.cutAt.reset();
    moreThanThere.count = 5;
    V13File badBitmap;
    badBitmap.entries = {EntryFor("a.jpg"), EntryFor("b.jpg")};
    badBitmap.entries[1].bitmap = {1, 2, 3};
    V13File headerBeyondTheFile;
    headerBeyondTheFile.extendedHeader = true;
    headerBeyondTheFile.headerLength = 0x7FFFFFFF;
    headerBeyondTheFile.entries = {EntryFor("a.jpg")};

    const Case cases[] = {
        {"entries cut short", cutEntries, 1},
        {"zlib stream cut short", cutStream, 0},
        {"not a zlib stream", notZlib, 0},
        {"more entries told than there are", moreThanThere, 3},
        {"a bitmap that is none", badBitmap, 1},
        {"an extended header longer than the file", headerBeyondTheFile, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        boxes.shown.clear();
        c.file.WriteTo(temp.path / "thumbs.qv");
        EXPECT_EQ(Import(), c.imported);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find(L"invalid cache file"), std::wstring::npos);
        // Every file here begins with a.jpg, so it has an image exactly when anything was
        // imported.
        EXPECT_EQ(Item("a.jpg")->IsImage(), c.imported > 0);
        // Every pass over the folder reads the file again; the user is told once.
        Reopen();
        // The folder object is new, so the memory of having told the user must outlive it. Yet
        // each case overwrites the same path and is reported again, so the path alone cannot be
        // what is remembered.
        Import();
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
}

TEST_F(LegacyCacheTest, BitmapsAreBoundToTheThumbnailSizeOfTheFile)
{
    struct Case {
        const char* name;
        SIZE thumbnailSize;
        int width, height, bits;
        bool imported;
    };
    // The limit is the size told by the file, not the wanted one: 160 x 120 is accepted although
    // Import asks for 100 x 100. In the third case 121 rows exceed 120 by a single one.
    const Case cases[] = {
        {"as large as the file's size", {100, 100}, 100, 100, 32, true},
        {"wider than the file's size", {100, 100}, 120, 60, 24, false},
        {"taller than the file's size", {160, 120}, 100, 121, 8, false},
        {"within a larger size", {160, 120}, 160, 120, 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        boxes.shown.clear();
        V13Entry entry = EntryFor("a.jpg");
        entry.bitmap = PackedDib(c.width, c.height, c.bits, 0x40);
        V13File file;
        file.extendedHeader = true;
        file.thumbnailSize = c.thumbnailSize;
        file.entries = {entry};
        file.WriteTo(temp.path / "thumbs.qv");
        EXPECT_EQ(Import(), c.imported ? 1 : 0);
        // Only the image is checked, because a file of 160 x 120 does not make the item Loaded
        // when 100 x 100 is wanted.
        EXPECT_EQ(Item("a.jpg")->IsImage(), c.imported);
        EXPECT_EQ(boxes.shown.size(), c.imported ? 0u : 1u);
    }
}

TEST_F(LegacyCacheTest, LengthsBeyondWhatIsThereFailWithoutTakingTheirMemory)
{
    struct Case {
        const char* name;
        void (*lie)(V13Entry&);
    };
    // Each case falsifies only the told lengths and leaves the bytes as they are. The two cases
    // within the cap show that a cap is not enough: the length must also be held against what the
    // file still has.
    const Case cases[] = {
        {"name", [](V13Entry& e) { e.nameLength = 0xFFFFFFF0u; }},
        {"statistics", [](V13Entry& e) { e.statisticsLength = 0x7FFFFFFFu; }},
        {"second text", [](V13Entry& e) { e.secondLength = 0x00FFFFFFu; }},
        {"IPTC", [](V13Entry& e) { e.iptcLength = 0xFFFFFFFFu; }},
        {"IPTC within the cap", [](V13Entry& e) { e.iptcLength = 8u * 1024 * 1024; }},
        // A × B is 2^32: it must not wrap to 0 in 32 bits.
        {"bitmap 65536 x 65536", [](V13Entry& e) { e.a = 65536u; e.b = 65536u; }},
        {"bitmap within the cap", [](V13Entry& e) { e.a = 32u * 1024 * 1024; e.b = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        boxes.shown.clear();
        V13Entry lying = EntryFor("b.jpg");
        c.lie(lying);
        V13File file;
        file.entries = {EntryFor("a.jpg"), lying};
        file.WriteTo(temp.path / "thumbs.qv");
        // The sound entry for a.jpg comes first and stays imported; the lying one ends the reading
        // and brings up one box.
        EXPECT_EQ(Import(), 1);
        EXPECT_FALSE(Item("b.jpg")->IsImage());
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
}

TEST_F(LegacyCacheTest, StopFlagEndsReadingBetweenEntries)
{
    V13File file;
    file.entries = {EntryFor("a.jpg"), EntryFor("b.jpg")};
    file.WriteTo(temp.path / "thumbs.qv");
    // The flag is set before the call and both entries are sound, so a result of 0 means it is
    // looked at before the first entry is taken. Import cannot be used, as its own flag is always
    // false.
    const std::atomic<bool> stop{true};
    EXPECT_EQ(folder->ImportLegacyCache(SIZE{100, 100}, stop), 0);
    EXPECT_FALSE(Item("a.jpg")->IsLoaded());
}

QV_TEST_STARTS_THREADS(LegacyCacheTest, ErrorBoxWaitsUntilTheFolderIsUnlocked);

TEST_F(LegacyCacheTest, ErrorBoxWaitsUntilTheFolderIsUnlocked)
{
    // The box stands for one shown on the user-interface thread while the
    // worker waits: that thread must be able to read the folder meanwhile.
    class ProbingHost final : public IMessageBoxHost {
    public:
        explicit ProbingHost(Folder& folder) : m_folder(folder) { SetMessageBoxHost(this); }
        ~ProbingHost() { SetMessageBoxHost(nullptr); }
        int ShowMessageBox(const MessageBoxParams&) override
        {
            // The count is asked for on a second thread, as the user interface would do it. If the
            // importing thread still held the folder's lock, the answer would not come within the
            // five seconds.
            auto reader = std::async(std::launch::async, [this] { return m_folder.GetCount(); });
            folderReadable = reader.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            return IDOK;
        }
        // Stays false when no box is shown at all, so the test also fails if the damage goes
        // unreported.
        bool folderReadable = false;

    private:
        Folder& m_folder;
    };
    V13File file;
    file.entries = {EntryFor("a.jpg")};
    // Cuts into the only entry, which is what makes the import show a box.
    file.cutAt = 20;
    file.WriteTo(temp.path / "thumbs.qv");
    ProbingHost host(*folder);
    Import();
    EXPECT_TRUE(host.folderReadable);
}

TEST_F(LegacyCacheTest, OldFileLoadsItemsByTheNamesInTheirIdLists)
{
    OldFile file;
    OldEntry withoutData = OldEntryFor("b.jpg");
    withoutData.data.clear();
    // Only the short name: it matches a file whose name is that short.
    OldEntry shortOnly;
    shortOnly.idList = QV::Test::FileIdList("C.JPG", u"");
    shortOnly.data = PackedDib(5, 3, 8, 0x10);
    OldEntry belowSubFolder = OldEntryFor("a.jpg");
    belowSubFolder.idList = QV::Test::FileIdList("A.JPG", u"a.jpg", true);
    OldEntry garbage;
    garbage.idList = {0xFF, 0xFF, 0x32, 0x00};
    file.entries = {belowSubFolder, garbage, OldEntryFor("a.jpg", 0x60), withoutData, shortOnly};
    file.WriteTo(temp.path / "old.qv");

    // Three of the five entries count: a.jpg, b.jpg without data, and C.JPG by its short name.
    // They all follow the garbage ID list, so that one must be passed over without ending the
    // reading. Files of this format stand for 80 x 80, which is why the items become Loaded.
    EXPECT_EQ(Import(SIZE{80, 80}), 3);
    const RefPtr<FolderItem> a = Item("a.jpg");
    EXPECT_EQ(a->GetFlags() & (FolderItem::Loaded | FolderItem::Image | FolderItem::Changed),
              DWORD{FolderItem::Loaded | FolderItem::Image | FolderItem::Changed});
    ASSERT_EQ(a->m_image->Pages.size(), 1u);
    EXPECT_EQ(a->m_image->Pages[0].GetWidth(), 5);
    // No thumbnail data: loaded and changed, but no image.
    const RefPtr<FolderItem> b = Item("b.jpg");
    EXPECT_TRUE(b->IsLoaded());
    EXPECT_NE(b->GetFlags() & FolderItem::Changed, 0u);
    EXPECT_FALSE(b->IsImage());
    EXPECT_TRUE(Item("c.jpg")->IsImage());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LegacyCacheTest, OldFileOfAnotherSizeAndDamagedOldFiles)
{
    OldFile file;
    file.entries = {OldEntryFor("a.jpg"), OldEntryFor("b.jpg")};
    file.WriteTo(temp.path / "old.qv");
    EXPECT_EQ(Import(SIZE{100, 100}), 2);
    EXPECT_TRUE(Item("a.jpg")->IsImage());
    EXPECT_FALSE(Item("a.jpg")->IsLoaded());

    // Cut short, a wrong version, lengths beyond the caps: what was read stays, and nothing is said.
    struct Case {
        const char* name;
        OldFile file;
        int imported;
    };
    OldFile cut = file;
    // The first entry fits before the cut and the second does not, so one is imported.
    cut.cutAt = file.entries[0].Bytes().size() + 8 + 10;
    OldFile version = file;
    version.version = 2;
    OldFile hugeId = file;
    hugeId.entries[1].idLength = 0xFFFFFF00u;
    OldFile hugeData = file;
    hugeData.entries[1].dataLength = 0xFFFFFFFFu;
    // A falsified second entry leaves the first one imported, while a wrong version rejects the
    // whole file.
    const Case cases[] = {{"cut short", cut, 1}, {"version 2", version, 0}, {"ID list length", hugeId, 1},
                          {"data length", hugeData, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        c.file.WriteTo(temp.path / "old.qv");
        EXPECT_EQ(Import(SIZE{80, 80}), c.imported);
    }
    // Not a zlib stream at all.
    Reopen();
    QV::Test::WriteText(temp.path / "old.qv", "plain text, no cache");
    EXPECT_EQ(Import(), 0);
    // The boxes are not cleared anywhere in this test, so this covers every damaged file above.
    // Damage in a V13 file, by contrast, is reported.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LegacyCacheTest, OlderFileIsReadOnlyWhileNothingWasImported)
{
    V13File v13;
    v13.entries = {EntryFor("a.jpg")};
    v13.WriteTo(temp.path / "new.qv");
    OldFile old;
    old.entries = {OldEntryFor("b.jpg")};
    old.WriteTo(temp.path / "old.qv");
    // Whichever the file system lists first is read first.
    bool oldFirst = false;
    // The order of a directory listing is unspecified, so the test finds out which file comes
    // first and expects the result that follows from it.
    for (const auto& entry : std::filesystem::directory_iterator(temp.path)) {
        const std::string name = entry.path().filename().string();
        if (name == "old.qv" || name == "new.qv") {
            oldFirst = name == "old.qv";
            break;
        }
    }
    // With old.qv first, b.jpg is imported and new.qv then adds a.jpg, which makes 2. With new.qv
    // first, a.jpg is imported and old.qv is left unread, which makes 1.
    EXPECT_EQ(Import(SIZE{80, 80}), oldFirst ? 2 : 1);
    EXPECT_TRUE(Item("a.jpg")->IsImage());
    EXPECT_EQ(Item("b.jpg")->IsImage(), oldFirst);
}

TEST_F(LegacyCacheTest, OnlyRegularFilesNamedQvAreRead)
{
    V13File file;
    file.entries = {EntryFor("a.jpg")};
    // The content is sound, so only the extension can keep it from being imported.
    file.WriteTo(temp.path / "thumbs.qvx");
    std::filesystem::create_directory(temp.path / "folder.qv");
    // Opening a FIFO for reading would wait for a writer that never comes, so the file type has to
    // be checked before the file is opened.
    ASSERT_EQ(::mkfifo((temp.path / "pipe.qv").c_str(), 0600), 0);
    EXPECT_EQ(Import(), 0);
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
