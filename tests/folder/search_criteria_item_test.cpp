// The search criteria's tests on folder items, and the criteria as the load
// options that stop a thumbnail decode after the metadata.
#include "base/search_criteria.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <set>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/scoped_env.h"
#include "base/status.h"
#include "folder/folder_item.h"
#include "folder/folder_item_loader.h"
#include "folder/search_criteria_item.h"
#include "folder/thumbnail_cache.h"
#include "formats/format_services_install.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg/jpeg_meta_data.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/jpeg_fixture.h"
#include "formats/load_any.h"
#include "imaging/format_services.h"
#include "imaging/image_reader.h"
#include "imaging/image_stream_thumbnail.h"
#include "platform/file_time.h"
#include "platform/text.h"
#include "platform/xmp_toolkit.h"
#include "support/test_labels.h"

namespace {

using namespace QV;

// FILETIME ticks are 100 ns long, so a day is 86,400 s * 10,000,000 = 864,000,000,000 ticks. That
// is past 32 bits, hence the 64-bit first factor.
constexpr uint64_t kTicksPerDay = uint64_t{86400} * 10'000'000;

// The criteria as a search run starts with them: working flags cleared.
SearchCriteria Criteria(std::wstring text, bool onlyShowImages = false, bool size = false, uint32_t sizeOption = 0,
                        int32_t sizeKB = 0, bool dateModified = false, int32_t days = 0, bool dateTaken = false,
                        uint32_t month = 0, uint32_t year = 0)
{
    // The arguments come in pairs or groups: a switch (size, dateModified, dateTaken) and then the
    // values it turns on. A value whose switch is false should have no say in a match.
    SearchCriteria criteria(std::move(text), onlyShowImages, size, sizeOption, sizeKB, dateModified, days, dateTaken,
                            month, year);
    criteria.Matched = false;
    criteria.NameMatched = false;
    return criteria;
}

// Fixture for items on real files in a temporary folder. File writes the content first and only
// then builds the item, so the item's size and time are those of the finished file.
class SearchCriteriaItems : public ::testing::Test {
protected:
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand in
    // a function that returns one. After a failure the caller still gets a non-null item.
    RefPtr<FolderItem> Item(const std::string& name)
    {
        RefPtr<FolderItem> item(new RefObj<FolderItem>());
        EXPECT_TRUE(item->InitFromPath(temp.Wide(name))) << name;
        return item;
    }

    // The content is a run of 'x', never a picture, so an item from here counts as an image only
    // when a test sets the flag or a fake load does.
    RefPtr<FolderItem> File(const std::string& name, std::size_t bytes = 1)
    {
        QV::Test::WriteText(temp.path / name, std::string(bytes, 'x'));
        return Item(name);
    }

    // Belongs to the base fixture, so it is already constructed when a derived fixture's member
    // initialisers ask it for paths.
    QV::Test::TempFolder temp;
};

QV_TEST_STARTS_THREADS(SearchCriteriaItems, NamePatternsAreCutAtSemicolonsAndMatchInAnyCase);

// The text is cut at semicolons and one matching piece is enough. A piece without wildcards may
// stand anywhere in the name: "sunset" finds "my SUNSET.png".
TEST_F(SearchCriteriaItems, NamePatternsAreCutAtSemicolonsAndMatchInAnyCase)
{
    // "b1ach.gif" is there for the question mark: "b?ach*" takes it together with "Beach_01.jpg",
    // while the plain word "beach" must leave it out.
    const char* names[] = {"Beach_01.jpg", "my SUNSET.png", "forest.JPG", "notes.txt", "b1ach.gif"};
    std::map<std::string, RefPtr<FolderItem>> items;
    for (const char* name : names)
        items[name] = File(name);
    struct Case {
        const wchar_t* text;
        std::set<std::string> found;
    };
    // In ";; forest " the empty pieces are dropped and the blanks around the word are trimmed, so
    // only "forest.JPG" is found. Empty text has no piece at all and finds nothing, unlike the
    // piece of blanks in the last case.
    const Case cases[] = {
        {L"beach;sunset", {"Beach_01.jpg", "my SUNSET.png"}},
        {L"*.jpg", {"Beach_01.jpg", "forest.JPG"}},
        {L"*.JPG", {"Beach_01.jpg", "forest.JPG"}},
        {L"b?ach*", {"Beach_01.jpg", "b1ach.gif"}},
        {L";; forest ", {"forest.JPG"}},
        {L"tree", {}},
        {L"", {}},
        // A piece of blanks matches every name.
        {L"tree; ", {"Beach_01.jpg", "my SUNSET.png", "forest.JPG", "notes.txt", "b1ach.gif"}},
    };
    for (const Case& c : cases) {
        const SearchCriteria criteria = Criteria(c.text);
        std::set<std::string> found;
        for (const auto& [name, item] : items)
            if (criteria.MatchName(*item))
                found.insert(name);
        EXPECT_EQ(found, c.found) << '"' << Platform::WideToUtf8(c.text) << '"';
    }
}

QV_TEST_STARTS_THREADS(SearchCriteriaItems, SizeLimitsAreStrictBothWays);

TEST_F(SearchCriteriaItems, SizeLimitsAreStrictBothWays)
{
    // The limit used below is 100 KB = 102,400 bytes. The three files lie on it and one byte to
    // either side, so a limit that also took in the equal size would show at once.
    const RefPtr<FolderItem> exact = File("exact", 100 * 1024);
    const RefPtr<FolderItem> above = File("above", 100 * 1024 + 1);
    const RefPtr<FolderItem> below = File("below", 100 * 1024 - 1);
    // ftruncate gives the file its length without writing data, so 6 GiB costs next to no disk
    // space. The low 32 bits of that size are 2^31, which is negative as a signed 32-bit number
    // and would fail the "above" case. The off_t cast keeps the shift itself from overflowing an
    // int.
    const int big = ::open(temp.Native("big").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(big, 0);
    ASSERT_EQ(::ftruncate(big, off_t{6} << 30), 0);
    ::close(big);
    // Made only after ftruncate, because the item has to see the full length.
    const RefPtr<FolderItem> huge = Item("big");
    struct Case {
        uint32_t option;
        const FolderItem* item;
        bool expected;
    };
    // Option 0 asks for files larger than the limit, 1 for smaller ones. The last case shows that
    // 7 is treated like 1, not like 0.
    const Case cases[] = {
        {0, exact.get(), false}, {0, above.get(), true},  {0, below.get(), false}, {0, huge.get(), true},
        {1, exact.get(), false}, {1, above.get(), false}, {1, below.get(), true},  {7, below.get(), true},
    };
    for (const Case& c : cases) {
        const SearchCriteria criteria = Criteria(L"", false, true, c.option, 100);
        EXPECT_EQ(criteria.MatchSize(*c.item), c.expected) << c.option << " " << c.item->m_size;
    }
}

QV_TEST_STARTS_THREADS(SearchCriteriaItems, ModifiedWithinTheLastDaysByAFixedClock);

TEST_F(SearchCriteriaItems, ModifiedWithinTheLastDaysByAFixedClock)
{
    // A fixed "now" is passed to MatchModified, so the cases at the very edge, one tick apart, do
    // not depend on how long the test runs.
    const FILETIME now = Platform::TicksToFileTime(uint64_t{132'000'000'000'000'000});
    const uint64_t nowTicks = Platform::FileTimeToTicks(now);
    const RefPtr<FolderItem> item = File("photo.jpg");
    struct Case {
        int32_t days;
        int64_t writtenTicksFromNow;
        bool expected;
    };
    const int64_t day = static_cast<int64_t>(kTicksPerDay);
    // A file matches when it was written strictly after now minus the days. For 7 days, one tick
    // inside the edge passes and the edge itself fails. With 0 days only a time after now passes,
    // and -1 moves the edge one day into the future. In seconds, 30000 days are 2,592,000,000,
    // more than a signed 32-bit number holds.
    const Case cases[] = {
        {7, -6 * day, true},
        {7, -7 * day + 1, true},
        {7, -7 * day, false},
        {7, -8 * day, false},
        {0, 1, true},
        {0, 0, false},
        {0, -1, false},
        // Many years back: the span is not cut to 32 bits.
        {30000, -20 * 365 * day, true},
        {-1, day + 1, true},
        {-1, day, false},
    };
    for (const Case& c : cases) {
        // The sum is made in signed numbers because most offsets are negative. Only the item's own
        // field changes, not the file's time on disk, so one item serves all the cases.
        item->m_lastWriteTime = Platform::TicksToFileTime(static_cast<uint64_t>(static_cast<int64_t>(nowTicks) + c.writtenTicksFromNow));
        const SearchCriteria criteria = Criteria(L"", false, false, 0, 0, true, c.days);
        EXPECT_EQ(criteria.MatchModified(*item, now), c.expected) << c.days << " days, " << c.writtenTicksFromNow;
    }
    // The clock form: a file written now is within 7 days.
    EXPECT_TRUE(Criteria(L"", false, false, 0, 0, true, 7).MatchModified(*File("fresh.jpg")));
}

QV_TEST_STARTS_THREADS(SearchCriteriaItems, AnItemMatchesWhenEveryTestThatIsOnPasses);

// The tests that are on are joined by "and". Criteria with nothing on match no item, and a folder
// does not match in any of these cases, whatever its flags.
TEST_F(SearchCriteriaItems, AnItemMatchesWhenEveryTestThatIsOnPasses)
{
    std::filesystem::create_directory(temp.path / "album");
    const RefPtr<FolderItem> image = File("harbour.jpg", 2048);
    // No loader is passed in this test, so the flag is set by hand. It is what tells harbour.jpg
    // from notes.txt, as both hold the same 2048 bytes.
    image->SetFlags(0, FolderItem::Image);
    const RefPtr<FolderItem> other = File("notes.txt", 2048);
    const RefPtr<FolderItem> album = Item("album");
    // The folder is flagged as an image too, so its misses under "only images" come from its being
    // a folder and not from a missing flag.
    album->SetFlags(0, FolderItem::Image);
    struct Case {
        const char* name;
        SearchCriteria criteria;
        bool image, other, album;
    };
    // Both files have 2048 bytes: above 1 KiB (1024) they pass, above 4 KiB (4096) they fail. The
    // fifth case thus has a matching name that the size overrules.
    const Case cases[] = {
        {"nothing on", Criteria(L""), false, false, false},
        {"only images", Criteria(L"", true), true, false, false},
        {"name", Criteria(L"harb"), true, false, false},
        {"name and size above 1 KiB", Criteria(L"*.*", false, true, 0, 1), true, true, false},
        {"name, size fails", Criteria(L"harbour", false, true, 0, 4), false, false, false},
        {"images modified in the last day", Criteria(L"", true, false, 0, 0, true, 1), true, false, false},
    };
    for (const Case& c : cases) {
        // The table is const, so each case works on its own copy. The three items share that copy,
        // so what matching one item leaves in it must not change the answer for the next.
        SearchCriteria criteria = c.criteria;
        EXPECT_EQ(criteria.MatchItem(*image, nullptr, nullptr), c.image) << c.name;
        EXPECT_EQ(criteria.MatchItem(*other, nullptr, nullptr), c.other) << c.name;
        EXPECT_EQ(criteria.MatchItem(*album, nullptr, nullptr), c.album) << c.name;
    }
}

// Stands in for the thumbnail decode: the item becomes an image with the
// texts and date of its "metadata", which the criteria see as a decoder shows them.
struct FakeMetadata {
    std::wstring title;
    FILETIME taken{};
};
// Keyed by file name. It is global because FakeLoad is installed as a plain function and gets no
// argument through which a test could hand it data.
std::map<std::wstring, FakeMetadata> g_fakeMetadata;

// The date and title go to two places: into the item's image, where they stay known, and through
// MatchImageInfo into the running criteria. The two empty strings are further texts that these
// items do not have.
void FakeLoad(CLoadAny&, FolderItem& item, ThumbnailCache*, SearchCriteria& options)
{
    // The index operator adds an empty entry for a name that is not listed, so such an item would
    // get no title and a zero date.
    const FakeMetadata& found = g_fakeMetadata[item.GetFileName()];
    item.m_image->Title = found.title;
    item.m_image->Properties.DateTaken = found.taken;
    options.MatchImageInfo(found.taken, found.title, L"", L"");
    item.SetFlags(0, FolderItem::Image | FolderItem::Loaded);
}

// The time is noon UTC, far from midnight, so that a conversion to local time keeps the day in
// nearly every time zone. Years count from 1900 and months from 0: 31 July 2009 becomes 109, 6,
// 31.
FILETIME At(int year, int month, int day)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = 12;
    return Platform::TimespecToFileTime({timegm(&fields), 0});
}

QV_TEST_STARTS_THREADS(SearchCriteriaItems, TitlesAndDatesAreKnownOnceTheMetadataIsRead);

TEST_F(SearchCriteriaItems, TitlesAndDatesAreKnownOnceTheMetadataIsRead)
{
    const RefPtr<FolderItem> titled = File("IMG_0001.jpg");
    const RefPtr<FolderItem> plain = File("IMG_0002.jpg");
    const RefPtr<FolderItem> august = File("IMG_0003.jpg");
    // The two dates are neighbouring days on either side of a month's end, so a month that is off
    // by one shows. The zero FILETIME stands for a photo without a date.
    g_fakeMetadata = {{L"IMG_0001.jpg", {L"Old HARBOUR at dusk", At(2009, 7, 31)}},
                      {L"IMG_0002.jpg", {L"Mountains", FILETIME{}}},
                      {L"IMG_0003.jpg", {L"", At(2009, 8, 1)}}};
    // The installed load is shared by the whole process. It has to be in place before the first
    // MatchItem with a loader, and is taken out again at the end so that later tests do not get
    // the fake.
    InstallSearchLoad(FakeLoad);
    const ImageLoaderRegistry registry;
    CLoadAny loader(registry);
    struct Case {
        const char* name;
        SearchCriteria criteria;
        bool titled, plain, august;
    };
    // Month 0 stands for any month, so 2009 alone also finds the August photo. The photo without a
    // date fails both date cases. "Only images" finds all three because FakeLoad sets the Image
    // flag, though the files hold a single 'x'.
    const Case cases[] = {
        {"a word of the title", Criteria(L"harbour"), true, false, false},
        {"July 2009", Criteria(L"", false, false, 0, 0, false, 0, true, 7, 2009), true, false, false},
        {"any month of 2009", Criteria(L"", false, false, 0, 0, false, 0, true, 0, 2009), true, false, true},
        {"only images", Criteria(L"", true), true, true, true},
    };
    for (const Case& c : cases) {
        SearchCriteria criteria = c.criteria;
        EXPECT_EQ(criteria.MatchItem(*titled, nullptr, &loader), c.titled) << c.name;
        EXPECT_EQ(criteria.MatchItem(*plain, nullptr, &loader), c.plain) << c.name;
        EXPECT_EQ(criteria.MatchItem(*august, nullptr, &loader), c.august) << c.name;
    }
    // Without a loader set nothing is read: the title is not known.
    const RefPtr<FolderItem> unread = File("IMG_0004.jpg");
    // This title would match, so the miss that follows can only mean that the load was not run.
    g_fakeMetadata[L"IMG_0004.jpg"] = {L"harbour", FILETIME{}};
    SearchCriteria criteria = Criteria(L"harbour");
    EXPECT_FALSE(criteria.MatchItem(*unread, nullptr, nullptr));
    InstallSearchLoad(nullptr);
}

// A search whose date or text rules the photo out gets no pixels decoded.
TEST_F(SearchCriteriaItems, MatchImageInfoStopsTheDecodeBeforeThePixels)
{
    // Points the configuration folder into the temporary one before the loader is made, so the
    // settings of the user running the test have no influence.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::WriteBytes(temp.path / "photo.jpg", QV::Test::BuildJpeg({.width = 64, .height = 48}));
    const ImageLoaderRegistry registry;
    CLoadAny loader(registry);
    struct Case {
        const char* name;
        SearchCriteria criteria;
        std::size_t pages;
    };
    // The photo is built without markers, so it has neither text nor a date. The first case shows
    // that it does decode to one page under plain options; without it, the zeros below could also
    // come from an unreadable file.
    const Case cases[] = {
        {"ordinary load options", SearchCriteria(), 1},
        {"text nowhere in the metadata", Criteria(L"harbour"), 0},
        {"date taken wanted, none in the file", Criteria(L"", false, false, 0, 0, false, 0, true, 0, 2009), 0},
    };
    for (const Case& c : cases) {
        SearchCriteria criteria = c.criteria;  // a copy has its working flags set
        // Both flags are put back by hand so that each case starts exactly as Criteria or the
        // default constructor left it.
        criteria.Matched = c.criteria.Matched;
        criteria.NameMatched = c.criteria.NameMatched;
        Image thumbnail;
        {
            // The criteria travel in the sink as its load options, which is how the decoder
            // reaches them. The inner block ends the sink's life before the pages are counted.
            ImageStreamThumbnail<IImageStream> sink(thumbnail, criteria, 32, 32);
            loader.LoadFile(temp.Wide("photo.jpg"), sink, g_NullStatus);
        }
        EXPECT_EQ(thumbnail.Pages.size(), c.pages) << c.name;
    }
}

// The search's own load, a real JPEG decode: a title in the file's IPTC or XMP
// is known, and found by a text search, only once the item is loaded.
class SearchCriteriaLoad : public SearchCriteriaItems {
protected:
    // The XMP toolkit is state of the whole process, so it is started once for the suite and not
    // for each test.
    static void SetUpTestSuite() { Platform::InitialiseXmpToolkit(); }
    static void TearDownTestSuite() { Platform::TerminateXmpToolkit(); }

    // Member initialisers run before this body, so the services are installed with XDG_CONFIG_HOME
    // already pointing into the temporary folder.
    SearchCriteriaLoad() { InstallFormatServices(); }
    ~SearchCriteriaLoad() override
    {
        // Each hook is process-wide and is cleared here, so that tests running later in the same
        // process do not find it installed.
        InstallImageDescriptionReader(nullptr);
        SetReadImageFunction(nullptr);
        InstallLosslessJpegTransformer(nullptr);
        InstallLosslessJpegCropper(nullptr);
        InstallKeptJpegRewriter(nullptr);
    }

    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
};

// Each length is written as a single low byte with its high bytes fixed at zero, so this takes
// short headlines only, 249 characters at most.
QV::Test::JpegMarker IptcHeadline(const std::string& headline)
{
    // One Photoshop image resource (8BIM, IPTC 0x0404, empty name) of one
    // record-2 dataset 105.
    QV::Test::Bytes dataset{0x1C, 2, 105, 0, static_cast<uint8_t>(headline.size())};
    dataset.insert(dataset.end(), headline.begin(), headline.end());
    if (dataset.size() % 2 != 0)
        dataset.push_back(0);
    // The count of 25 is needed because the text holds zero bytes, at which a plain C string would
    // end. It covers 14 bytes of signature, 4 of 8BIM, 2 of the id, 2 of the empty name and the 3
    // high bytes of the length. The low byte follows: "Old Harbour at dusk" gives 5 + 19 = 24.
    const std::string head("Photoshop 3.0\0008BIM\x04\x04\0\0\0\0\0", 25);
    QV::Test::Bytes body(head.begin(), head.end());
    body.push_back(static_cast<uint8_t>(dataset.size()));
    body.insert(body.end(), dataset.begin(), dataset.end());
    return {kJpegApp13, body};
}

QV::Test::JpegMarker XmpHeadline(const std::string& headline)
{
    // The signature's closing zero byte is part of the marker, hence the explicit 29. The headline
    // goes into the XML as it is, so it must not hold characters such as & or <.
    const std::string parts[] = {
        std::string("http://ns.adobe.com/xap/1.0/\0", 29),
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"><photoshop:Headline>",
        headline,
        "</photoshop:Headline></rdf:Description></rdf:RDF></x:xmpmeta>",
    };
    QV::Test::Bytes body;
    for (const std::string& part : parts)
        body.insert(body.end(), part.begin(), part.end());
    return {kJpegApp1, body};
}

QV_SUITE_STARTS_THREADS(SearchCriteriaLoad);

TEST_F(SearchCriteriaLoad, ATitleInTheFileIsFoundOnceTheSearchLoadsIt)
{
    InstallSearchLoad(nullptr);  // the real load, whatever a test before put in
    struct Case {
        const char* name;
        std::vector<QV::Test::JpegMarker> markers;
        const wchar_t* title;
        bool found;
    };
    // The file names do not contain the word, so only the headline can match. Its case differs
    // from the searched "harbour" in both photos that are found, and each of the two takes another
    // metadata format.
    const Case cases[] = {
        {"IMG_0001.jpg", {IptcHeadline("Old Harbour at dusk")}, L"Old Harbour at dusk", true},
        {"IMG_0002.jpg", {XmpHeadline("HARBOUR lights")}, L"HARBOUR lights", true},
        {"IMG_0003.jpg", {IptcHeadline("Mountains")}, L"", false},
        {"IMG_0004.jpg", {}, L"", false},
    };
    for (const Case& c : cases)
        QV::Test::WriteBytes(temp.path / c.name,
                             QV::Test::BuildJpeg({.width = 320, .height = 240, .markers = c.markers}));
    const ImageLoaderRegistry registry;
    CLoadAny loader(registry);
    // The cache file lies in the temporary folder, so the thumbnails start out uncached.
    ThumbnailCache cache(temp.Wide("cache.DB3"));
    std::set<std::wstring> stored;
    for (const Case& c : cases) {
        // A new item for each case starts unloaded. The order of the two MatchItem calls matters:
        // once the item is loaded, a call without a loader would no longer show what an unread
        // item answers.
        const RefPtr<FolderItem> item = Item(c.name);
        SearchCriteria criteria = Criteria(L"harbour");
        // Without a loader set the item is not read: its name alone does not match.
        EXPECT_FALSE(criteria.MatchItem(*item, &cache, nullptr)) << c.name;
        EXPECT_FALSE(item->IsLoaded()) << c.name;

        EXPECT_EQ(criteria.MatchItem(*item, &cache, &loader), c.found) << c.name;
        // The item counts as loaded even when its decode was stopped early, and no pending mark is
        // left on it.
        EXPECT_TRUE(item->IsLoaded()) << c.name;
        EXPECT_EQ(item->GetFlags() & FolderItem::LoadPending, 0u) << c.name;
        // A photo the text rules out keeps no pixels and no title: its decode
        // stopped after the metadata.
        EXPECT_EQ(item->IsImage(), c.found) << c.name;
        EXPECT_EQ(item->m_image->Title, c.title) << c.name;
        if (c.found) {
            // ASSERT, because the next line reads Pages[0]. The photo is 320 wide and must have
            // come out no wider than a thumbnail.
            ASSERT_EQ(item->m_image->Pages.size(), 1u) << c.name;
            EXPECT_LE(item->m_image->Pages[0].GetWidth(), DefaultThumbnailSize().cx) << c.name;
            stored.insert(item->GetFilePath());
        }
    }
    // The thumbnails decoded for the search go to the cache, the stopped ones do not.
    std::vector<ThumbnailCacheEntry> queued;
    // Takes the entries waiting to be stored, so the check needs no look into the database file.
    // Their keys are file paths, which is why GetFilePath was collected above.
    cache.TakePending(queued);
    std::set<std::wstring> keys;
    for (const ThumbnailCacheEntry& entry : queued)
        keys.insert(entry.key);
    EXPECT_EQ(keys, stored);
}

// With no thumbnail stored, an item is not yet known to be an image. The search has to decode it
// to find out, and a text file has to come out as no image.
TEST_F(SearchCriteriaLoad, OnlyImagesFindsPhotosWhoseThumbnailsAreNotCachedYet)
{
    InstallSearchLoad(nullptr);
    QV::Test::WriteBytes(temp.path / "IMG_0001.jpg", QV::Test::BuildJpeg({.width = 320, .height = 240}));
    QV::Test::WriteText(temp.path / "notes.txt", "not a picture");
    const ImageLoaderRegistry registry;
    CLoadAny loader(registry);
    ThumbnailCache cache(temp.Wide("cache.DB3"));
    struct Case {
        const char* name;
        SearchCriteria criteria;
        bool found;
    };
    const Case cases[] = {
        {"IMG_0001.jpg", Criteria(L"", true), true},
        {"notes.txt", Criteria(L"", true), false},
        // With a name to match as well: the name decides nothing about the pixels.
        {"IMG_0001.jpg", Criteria(L"img_", true), true},
    };
    // Each case gets a new item, so IsImage tells the outcome of this search and not of an earlier
    // one on the same file.
    for (const Case& c : cases) {
        const RefPtr<FolderItem> item = Item(c.name);
        SearchCriteria criteria = c.criteria;
        EXPECT_EQ(criteria.MatchItem(*item, &cache, &loader), c.found) << c.name;
        EXPECT_EQ(item->IsImage(), c.found) << c.name;
    }
}

} // namespace
