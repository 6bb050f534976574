/*
 * Checks how a thumbnail job turns a file or folder into an icon, a type text and a small image,
 * and when the thumbnail cache is read or filled. Tests write files into a temporary folder, make
 * items for them and mostly pass them through Run, which begins the load, decodes, composes
 * animation frames and hands the result back to the item. A global count of decoded test pictures
 * tells a cache hit from a fresh decode. The two tests of real JPEG files use the built-in formats
 * and drive the job by hand.
 */
#include "folder/folder_item_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/scoped_env.h"
#include "folder/test_picture_format.h"
#include "formats/damaged_jpeg.h"
#include "formats/image_loader_registry.h"
#include "formats/large_jpeg.h"
#include "formats/load_any.h"
#include "folder/thumbnail_cache.h"
#include "platform/content_type.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
using QV::Test::TestPicture;

class FolderItemLoaderTest : public ::testing::Test {
protected:
    // The read counter is a global shared by all tests, so it has to start from zero for each one
    // or the exact counts below would depend on which tests ran before.
    FolderItemLoaderTest() { QV::Test::g_TestPictureReads = 0; }

    // Gives a new item on each call, not yet loaded, even for a path used before. Tests use this
    // to load the same file twice without forcing, because BeginLoad refuses an item that is
    // already loaded.
    RefPtr<FolderItem> ItemAt(const std::string& name)
    {
        RefPtr<FolderItem> item(new RefObj<FolderItem>());
        EXPECT_TRUE(item->InitFromPath(temp.Wide(name))) << name;
        return item;
    }

    // What the thumbnail worker does with an item: a job on its copy, the load,
    // the frames of an animation, and the hand-back. A forced job is made
    // straight from the item.
    std::unique_ptr<FolderItemLoader> Run(FolderItem& item, SIZE size = DefaultThumbnailSize(), bool force = false)
    {
        std::unique_ptr<FolderItemLoader> job;
        if (force) {
            job = std::make_unique<FolderItemLoader>(cache, item);
        } else {
            job = std::make_unique<FolderItemLoader>(cache, size);
            // A refused item gives back a job that never ran, with m_attempted still unset, and
            // the item stays as it was.
            if (!item.BeginLoad(*job))
                return job;
        }
        job->Load(&loader, g_EmptySearchCriteria, force);
        ComposeLoadedPages(*job);
        // The job works on a copy that keeps the serial number of its item, so equal numbers prove
        // that the result belongs to this item. A job that attempted nothing has no result to hand
        // back.
        if (job->m_attempted && job->m_item.m_serialNumber == item.m_serialNumber)
            item.EndLoad(*job);
        return job;
    }

    // The queued thumbnails, taken out of the cache.
    std::vector<ThumbnailCacheEntry> Queued()
    {
        std::vector<ThumbnailCacheEntry> entries;
        cache.TakePending(entries);
        return entries;
    }

    // The order of these members matters: the environment and the cache take their paths from
    // temp, and loader is built from *registry, so each must come after what it uses. Destruction
    // runs the other way round, which removes the cache before the folder that holds its file.
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    std::unique_ptr<ImageLoaderRegistry> registry = QV::Test::MakeTestPictureRegistry();
    CLoadAny loader{*registry};
    ThumbnailCache cache{temp.Wide("cache.DB3")};
};

TEST(FolderItemLoader, ExtensionTablesCompareWithoutCase)
{
    // The near misses matter most here. "a.exec" and "a.DLLX" only begin like a program's
    // extension, "a.EXR" shares just its first letter pair with "exe", and "dir.exe/a" has the dot
    // in the folder's name, which must not count as the extension of the file.
    struct Case {
        const wchar_t* name;
        bool notExecutable;
        bool image;
    };
    // Programs by their whole extension; preview pictures by its first two letters.
    const Case cases[] = {
        {L"a.exe", false, false}, {L"a.Exe", false, false}, {L"a.SCR", false, false}, {L"a.dll", false, false},
        {L"a.jpg", true, true},   {L"a.JPEG", true, true},  {L"a.tiff", true, true},  {L"a.gif", true, true},
        {L"a.bmp", true, true},   {L"a.PNG", true, true},   {L"a.txt", true, false},  {L"noextension", true, false},
        {L"a.com", true, false},  {L"a.EXR", true, false},  {L"a.exr", true, false},  {L"a.exec", true, false},
        {L"a.DLLX", true, false}, {L"dir.exe/a", true, false},
    };
    for (const Case& c : cases) {
        const int32_t key = g_Application.GetExtensionKey(c.name);
        EXPECT_EQ(IsNotExecutableName(c.name), c.notExecutable) << Platform::WideToUtf8(c.name);
        EXPECT_EQ(IsImageExtensionKey(key), c.image) << Platform::WideToUtf8(c.name);
    }
}

QV_SUITE_STARTS_THREADS(FolderItemLoaderTest);

TEST_F(FolderItemLoaderTest, DecodesIntoTheJobsSizeAndQueuesTheThumbnail)
{
    TestPicture{400, 300}.WriteTo(temp.path / "photo.jpg");
    const RefPtr<FolderItem> item = ItemAt("photo.jpg");
    const auto job = Run(*item);

    EXPECT_TRUE(job->m_attempted);
    ASSERT_TRUE(job->m_imageLoaded);
    ASSERT_EQ(item->m_image->Pages.size(), 1u);
    // 400 x 300 is divided by 4 with its shape kept, giving 100 x 75. The type text below still
    // names the size and depth of the file's own picture, not those of the thumbnail.
    EXPECT_EQ(item->m_image->Pages[0].GetWidth(), 100);
    EXPECT_EQ(item->m_image->Pages[0].GetHeight(), 75);
    EXPECT_EQ(item->m_image->LoaderName, L"TestPicture");
    EXPECT_EQ(item->GetTypeText(), L"400x300x24");
    EXPECT_TRUE(item->IsImage());
    EXPECT_TRUE(item->IsLoaded());
    EXPECT_EQ(item->m_iconIndex, Platform::SystemIconIndexOf("image/jpeg"));
    EXPECT_EQ(g_LastFile, item->GetFilePath());
    EXPECT_EQ(g_LastOperation, L"Thumbnailing Image");

    const auto queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].key, item->GetFilePath());
    // The queue entry carries the item with its image, keyed by the full path, so the writer can
    // store it later without asking the original item again.
    EXPECT_TRUE(queued[0].item->m_image->IsEqual(item->m_image));
}

TEST_F(FolderItemLoaderTest, SecondJobFindsTheThumbnailInTheCache)
{
    TestPicture{}.WriteTo(temp.path / "photo.png");
    const RefPtr<FolderItem> first = ItemAt("photo.png");
    Run(*first);
    // Writes the queued thumbnail to the cache, so that the second job has a stored row to find;
    // the row number 1 checked below belongs to it.
    cache.GetWriter().WritePending();
    ASSERT_EQ(QV::Test::g_TestPictureReads, 1);

    const RefPtr<FolderItem> again = ItemAt("photo.png");
    const auto job = Run(*again);
    EXPECT_TRUE(job->m_imageLoaded);
    // The count has not moved, so the image came from the cache and not from the file. A thumbnail
    // found there is not queued again either, which the empty queue below shows.
    EXPECT_EQ(QV::Test::g_TestPictureReads, 1);
    EXPECT_TRUE(again->m_image->IsEqual(first->m_image));
    EXPECT_EQ(job->m_item.m_cacheRow, 1);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(FolderItemLoaderTest, ForceReloadsALoadedItemPastTheCacheAndStoresIt)
{
    TestPicture{}.WriteTo(temp.path / "photo.jpg");
    const RefPtr<FolderItem> item = ItemAt("photo.jpg");
    Run(*item);
    cache.GetWriter().WritePending();

    // Without force a loaded item is left alone.
    FolderItemLoader idle(cache, *item);
    // The first argument of SetFlags names the flags to clear, the second those to set. Marking
    // the job's own copy as loaded is what makes the unforced Load return without an attempt.
    idle.m_item.SetFlags(0, FolderItem::Loaded);
    idle.Load(&loader, g_EmptySearchCriteria, false);
    EXPECT_FALSE(idle.m_attempted);
    // Making a job straight from an item marks that item as pending. This job never reaches
    // EndLoad, so the mark is still there.
    EXPECT_NE(item->GetFlags() & FolderItem::LoadPending, 0u);

    // The same path now holds another shade. Only a load that passes by the stored thumbnail can
    // bring 0x99 into the first byte of the page and raise the read count to 2.
    TestPicture{40, 30, 1, false, 0x99}.WriteTo(temp.path / "photo.jpg");
    const auto job = Run(*item, DefaultThumbnailSize(), true);
    EXPECT_EQ(QV::Test::g_TestPictureReads, 2);
    ASSERT_TRUE(job->m_imageLoaded);
    EXPECT_EQ(item->m_image->Pages[0].GetRow(0)[0], 0x99);
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(FolderItemLoaderTest, ThumbnailOfAnotherSizeNeitherComesFromNorReachesTheCache)
{
    TestPicture{400, 300}.WriteTo(temp.path / "photo.jpg");
    // The cache holds the default size's thumbnail, queued or written.
    Run(*ItemAt("photo.jpg"));
    cache.GetWriter().WritePending();
    // One size lies above the default thumbnail and one below it: 400 x 300 fits into 200 x 200 as
    // 200 x 150 and into 40 x 40 as 40 x 30. Neither may be scaled from the cached image or be
    // queued in its place, or later jobs of the default size would find a thumbnail of the wrong
    // size.
    for (const SIZE size : {SIZE{200, 200}, SIZE{40, 40}}) {
        const RefPtr<FolderItem> item = ItemAt("photo.jpg");
        const auto job = Run(*item, size);
        ASSERT_TRUE(job->m_imageLoaded);
        EXPECT_EQ(item->m_image->Pages[0].GetWidth(), size.cx);
        EXPECT_TRUE(Queued().empty());
    }
    // One read for the default size and one for each of the two other sizes.
    EXPECT_EQ(QV::Test::g_TestPictureReads, 3);
}

TEST_F(FolderItemLoaderTest, ExecutablesShowTheirOwnIconAndAreNeverDecoded)
{
    // A picture by its content, but a program by its name.
    TestPicture{}.WriteTo(temp.path / "setup.Exe");
    const int32_t key = g_Application.GetExtensionKey(L"setup.Exe");
    // The second round would reveal an icon that the first had stored under the key. Programs that
    // share an extension can each have their own icon, so one kept for the key would be wrong for
    // the next file.
    for (int run = 0; run < 2; ++run) {
        const RefPtr<FolderItem> item = ItemAt("setup.Exe");
        const auto job = Run(*item);
        EXPECT_TRUE(job->m_attempted);
        EXPECT_FALSE(job->m_imageLoaded);
        EXPECT_NE(item->m_iconIndex, -1);
        // Asked of the desktop every time: nothing is kept for the key.
        EXPECT_EQ(g_Application.FindTypeIcon(key), -1);
    }
    EXPECT_EQ(QV::Test::g_TestPictureReads, 0);
}

TEST_F(FolderItemLoaderTest, FilesThatDoNotDecodeAreHandedBackLoadedWithoutThumbnail)
{
    QV::Test::WriteText(temp.path / "broken.jpg", "QVPIC not numbers");
    QV::Test::WriteText(temp.path / "unknown.xyz", "plain text");
    // Opening a named pipe for reading normally blocks until something writes to it. With no
    // writer here, a loader that opened the pipe like a plain file would hang the test instead of
    // failing it.
    ASSERT_EQ(::mkfifo((temp.path / "pipe.jpg").c_str(), 0600), 0);
    for (const char* name : {"broken.jpg", "unknown.xyz", "pipe.jpg"}) {
        const RefPtr<FolderItem> item = ItemAt(name);
        const auto job = Run(*item);
        EXPECT_TRUE(job->m_attempted) << name;
        EXPECT_FALSE(job->m_imageLoaded) << name;
        // Loaded without the Image flag means tried and found not to be a picture. BeginLoad
        // refuses loaded items, so such a file is not decoded again unless the load is forced.
        EXPECT_TRUE(item->IsLoaded()) << name;
        EXPECT_FALSE(item->IsImage()) << name;
    }
    EXPECT_TRUE(Queued().empty());
}

// A JPEG damaged in use (other bytes written into its data, or cut short)
// is an image: it gets a thumbnail of what can be read, is counted among the
// images, and its account of itself says that it is damaged.
TEST_F(FolderItemLoaderTest, DamagedJpegsAreImagesWhoseAccountSaysSo)
{
    // The damaged files are made with the cjpeg tool; without it there is nothing to check, and
    // the test is skipped rather than failed.
    const std::optional<QV::Test::DamagedJpegs> jpegs = QV::Test::MakeDamagedJpegs(temp);
    if (!jpegs)
        GTEST_SKIP() << "cjpeg is not installed";
    QV::Test::WriteBytes(temp.path / "junk.jpg", jpegs->junkInside);
    QV::Test::WriteBytes(temp.path / "cut.jpg", jpegs->cut);
    // The fixture's registry knows only the test pictures, so the real JPEG reader needs a
    // registry of the built-in formats. Run uses the fixture's loader, which is why the job is
    // begun, loaded and ended by hand below.
    const ImageLoaderRegistry builtIn;
    CLoadAny formats{builtIn};
    for (const char* name : {"junk.jpg", "cut.jpg"}) {
        SCOPED_TRACE(name);
        const RefPtr<FolderItem> item = ItemAt(name);
        FolderItemLoader job(cache, DefaultThumbnailSize());
        ASSERT_TRUE(item->BeginLoad(job));
        job.Load(&formats, g_EmptySearchCriteria, false);
        item->EndLoad(job);
        EXPECT_TRUE(job.m_imageLoaded);
        EXPECT_TRUE(item->IsImage());
        ASSERT_EQ(item->m_image->Pages.size(), 1u);
        EXPECT_EQ(item->m_image->Pages[0].GetWidth(), 100);
        // rfind with position 0 can only match at the very start, so this is a prefix test. What
        // follows "damaged: " may differ between the two files.
        EXPECT_EQ(item->GetTypeText().rfind(L"320x240x24 Jpeg JFIF 1.1, damaged: ", 0), 0u)
            << Platform::WideToUtf8(item->GetTypeText());
    }
}

// A panorama with more pixels than the program decodes gets its thumbnail
// from the JPEG reader's reduced decode, and its account names its own size;
// a header that claims 30000 x 30000 in a few hundred bytes is no image (its
// icon shows), rather than a thumbnail of grey.
TEST_F(FolderItemLoaderTest, APanoramaBeyondThePixelBudgetGetsAThumbnailAndAnEmptyClaimNone)
{
    // 24000 x 8000 is 192 million pixels, all backed by data in the file. The other file claims
    // 900 million and has almost no data behind the claim.
    QV::Test::WriteLargeGreyJpeg(temp.path / "panorama.jpg", QV::Test::kPanoramaWidth, QV::Test::kPanoramaHeight);
    QV::Test::WriteBytes(temp.path / "huge.jpg", QV::Test::JpegClaiming(30000, 30000));
    const ImageLoaderRegistry builtIn;
    CLoadAny formats{builtIn};
    const struct {
        const char* name;
        bool image;
    } cases[] = {{"panorama.jpg", true}, {"huge.jpg", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<FolderItem> item = ItemAt(c.name);
        FolderItemLoader job(cache, DefaultThumbnailSize());
        ASSERT_TRUE(item->BeginLoad(job));
        job.Load(&formats, g_EmptySearchCriteria, false);
        item->EndLoad(job);
        EXPECT_EQ(job.m_imageLoaded, c.image);
        EXPECT_EQ(item->IsImage(), c.image);
        if (!c.image)
            continue;
        ASSERT_EQ(item->m_image->Pages.size(), 1u);
        // At three to one the width is the side that meets its limit, so it equals the default
        // width. The type text keeps the full size, with 8 bits for grey.
        EXPECT_EQ(item->m_image->Pages[0].GetWidth(), DefaultThumbnailSize().cx);
        EXPECT_EQ(item->GetTypeText(), L"24000x8000x8 Jpeg JFIF 1.1");
    }
}

TEST_F(FolderItemLoaderTest, WithoutALoaderSetOnlyTheIconAndTheCacheAreAsked)
{
    TestPicture{}.WriteTo(temp.path / "photo.jpg");
    const RefPtr<FolderItem> item = ItemAt("photo.jpg");
    FolderItemLoader job(cache);
    ASSERT_TRUE(item->BeginLoad(job));
    // With a null loader the file itself is not decoded. The cache holds nothing for this path
    // yet, so the attempt ends with an icon alone and a read count of zero.
    job.Load(nullptr, g_EmptySearchCriteria, false);
    EXPECT_TRUE(job.m_attempted);
    EXPECT_FALSE(job.m_imageLoaded);
    EXPECT_NE(job.m_item.m_iconIndex, -1);
    EXPECT_EQ(QV::Test::g_TestPictureReads, 0);
}

TEST_F(FolderItemLoaderTest, AnimationBecomesFullFramesSinglePagesStayAsDecoded)
{
    // The values are width, height, page count, animated or not, and shade. The three files part
    // the two conditions: several animated pages, one animated page, and several pages without
    // animation.
    TestPicture{40, 30, 3, true, 0x20}.WriteTo(temp.path / "moving.gif");
    TestPicture{40, 30, 1, true, 0x20}.WriteTo(temp.path / "still.gif");
    TestPicture{40, 30, 2, false, 0x20}.WriteTo(temp.path / "pages.tif");

    const RefPtr<FolderItem> moving = ItemAt("moving.gif");
    Run(*moving);
    ASSERT_EQ(moving->m_image->Pages.size(), 3u);
    // Frames of an animation may cover only part of the picture, so Run has them composed into
    // complete 32-bit pages, each with its own delay. The files below lack either the second frame
    // or the animated flag and keep their 24 bits.
    for (const Page& page : moving->m_image->Pages) {
        EXPECT_EQ(page.GetFormat(), PixelFormat32);
        EXPECT_EQ(page->FrameDelay, 100u);
    }
    EXPECT_NE(moving->m_image->Flags & ImageFlagAnimated, 0u);
    EXPECT_EQ(moving->m_image->LoaderName, L"TestPicture");

    for (const char* name : {"still.gif", "pages.tif"}) {
        const RefPtr<FolderItem> item = ItemAt(name);
        Run(*item);
        ASSERT_FALSE(item->m_image->Pages.empty()) << name;
        EXPECT_EQ(item->m_image->Pages[0].GetFormat(), PixelFormat24) << name;
    }
}

TEST_F(FolderItemLoaderTest, FolderPreviewIsTheFirstImageThatDecodesAndCountsImageFiles)
{
    const auto album = temp.path / "album";
    std::filesystem::create_directory(album);
    QV::Test::WriteText(album / "notes.txt", "text");
    TestPicture{400, 200, 1, false, 0x11}.WriteTo(album / "a.PNG");
    TestPicture{400, 200, 1, false, 0x22}.WriteTo(album / "b.jpg");
    // Neither a folder named like an image nor a link back to this folder is an image file.
    std::filesystem::create_directory(album / "sub.jpg");
    std::filesystem::create_directory_symlink(".", album / "loop.jpg");

    // The file system's order decides which image comes first.
    uint8_t firstShade = 0;
    // Directory order is not sorted and differs between file systems. The test walks the folder in
    // the same way to learn which of the two images comes first, and expects the preview to have
    // that shade.
    for (const auto& entry : std::filesystem::directory_iterator(album)) {
        const std::string name = entry.path().filename().string();
        if (name == "a.PNG" || name == "b.jpg") {
            firstShade = name == "a.PNG" ? 0x11 : 0x22;
            break;
        }
    }
    const RefPtr<FolderItem> folder = ItemAt("album");
    const auto job = Run(*folder);
    EXPECT_TRUE(job->m_previewMade);
    EXPECT_EQ(job->m_imageFileCount, 2);
    // Only "a.PNG" and "b.jpg" count. The text file, the subfolder and the link do not, so the
    // number is of images and not of entries.
    EXPECT_EQ(folder->GetTypeText(), L"2 Items");
    EXPECT_TRUE(folder->IsFolderPreview());
    ASSERT_EQ(folder->m_image->Pages.size(), 1u);
    // 400 x 200 divided by 8, with its shape kept.
    EXPECT_EQ(folder->m_image->Pages[0].GetWidth(), 50);
    EXPECT_EQ(folder->m_image->Pages[0].GetHeight(), 25);
    // A shrunk page without alpha is 5-5-5: the shade's top five bits in each channel.
    const Page& preview = folder->m_image->Pages[0];
    ASSERT_EQ(preview.GetFormat(), PixelFormat555);
    // The low five bits of the first byte hold one channel: 0x11 >> 3 is 2 and 0x22 >> 3 is 4, so
    // the two images stay distinct even after the loss of depth.
    EXPECT_EQ(preview.GetRow(0)[0] & 0x1F, firstShade >> 3);
    // Only one image was decoded; its own thumbnail went through the cache.
    EXPECT_EQ(QV::Test::g_TestPictureReads, 1);
    EXPECT_EQ(Queued().size(), 1u);

    // Loaded again, the preview is replaced rather than added to.
    const auto again = Run(*folder, DefaultThumbnailSize(), true);
    EXPECT_EQ(folder->m_image->Pages.size(), 1u);
}

TEST_F(FolderItemLoaderTest, FolderPreviewSkipsImagesThatDoNotDecodeButCountsThem)
{
    const auto album = temp.path / "album";
    std::filesystem::create_directory(album);
    QV::Test::WriteText(album / "a.jpg", "broken");
    QV::Test::WriteText(album / "b.jpg", "broken too");
    const RefPtr<FolderItem> folder = ItemAt("album");
    auto job = Run(*folder);
    EXPECT_FALSE(job->m_previewMade);
    // The count goes by the files' names and not by whether they decode, so two broken images
    // still make 2.
    EXPECT_EQ(job->m_imageFileCount, 2);

    TestPicture{}.WriteTo(album / "b.jpg");
    // The folder item is already loaded, so BeginLoad would refuse it; only a forced job looks
    // into the folder again. The preview now comes from "b.jpg" while "a.jpg" is still broken, and
    // the count stays 2.
    job = Run(*folder, DefaultThumbnailSize(), true);
    EXPECT_TRUE(job->m_previewMade);
    EXPECT_EQ(job->m_imageFileCount, 2);
}

TEST_F(FolderItemLoaderTest, FolderWithoutImagesOrWithWalkingOffGetsNoPreview)
{
    const auto album = temp.path / "album";
    std::filesystem::create_directory(album);
    QV::Test::WriteText(album / "notes.txt", "text");
    const RefPtr<FolderItem> empty = ItemAt("album");
    auto job = Run(*empty);
    EXPECT_TRUE(job->m_attempted);
    EXPECT_FALSE(job->m_previewMade);
    EXPECT_EQ(job->m_imageFileCount, 0);
    EXPECT_EQ(empty->GetTypeText(), L"0 Items");
    EXPECT_EQ(empty->m_iconIndex, Platform::SystemIconIndexOf(Platform::kFolderContentType));

    TestPicture{}.WriteTo(album / "a.jpg");
    // The settings belong to the whole process, so the old value is put back right after the run;
    // otherwise later tests that expect previews would fail.
    const bool saved = g_Application.Settings().WalkFolders;
    g_Application.ChangeSettings([](ApplicationSettings& settings) { settings.WalkFolders = false; });
    const RefPtr<FolderItem> unwalked = ItemAt("album");
    job = Run(*unwalked);
    g_Application.ChangeSettings([saved](ApplicationSettings& settings) { settings.WalkFolders = saved; });
    EXPECT_FALSE(job->m_previewMade);
    // The folder holds an image by now, so 0 here means that it was not walked at all, unlike the
    // 0 above.
    EXPECT_EQ(job->m_imageFileCount, 0);
    EXPECT_EQ(QV::Test::g_TestPictureReads, 0);
}

} // namespace
