// A folder opened while it is arranged by date taken stands in the order of
// its pictures' dates once the thumbnail worker has read them from their
// metadata, whatever their format and name, before any thumbnail: the order
// F5 gives once the thumbnails are in. No pixel is decoded for it.
#include "folder/date_taken_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "folder/folder_sort.h"
#include "folder/folder_workers.h"
#include "folder/folder_workers_fixture.h"
#include "folder/thumbnail_cache.h"
#include "formats/bmp_fixture.h"
#include "formats/exif_block_builder.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg_fixture.h"
#include "formats/jpeg/jpeg_meta_data.h"
#include "formats/png_fixture.h"
#include "platform/file_time.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
namespace fs = std::filesystem;
using QV::Test::Bytes;
using QV::Test::ExifBlockBuilder;
using QV::Test::ExifEntry;

constexpr uint16_t kTakenExifDirectory = 34665;
constexpr uint16_t kTakenDateTimeOriginal = 36867;

// A TIFF structure whose first directory names an EXIF directory holding only
// the date taken ("YYYY:MM:DD hh:mm:ss"); `image` are the first directory's
// own entries before the EXIF entry (ascending tags).
ExifBlockBuilder DatedStructure(std::vector<ExifEntry> image, const std::string& taken)
{
    ExifBlockBuilder b(false);
    image.push_back(ExifEntry::Long(kTakenExifDirectory, 0));
    const uint32_t ifd0 = b.AppendDirectory(image);
    b.SetFirstDirectory(ifd0);
    const uint32_t exif = b.AppendDirectory({ExifEntry::At(kTakenDateTimeOriginal, 2, 20, 0)});
    b.Put32(ExifBlockBuilder::ValueField(ifd0, static_cast<int>(image.size()) - 1), exif);
    b.Put32(ExifBlockBuilder::ValueField(exif, 0), b.AppendBytes(taken + '\0'));
    return b;
}

Bytes WithoutExifHeader(const ExifBlockBuilder& b)
{
    const std::vector<uint8_t> block = b.Block();
    return Bytes(block.begin() + 6, block.end());
}

QV::Test::JpegMarker DatedJpegSegment(const std::string& taken)
{
    return {kJpegApp1, DatedStructure({}, taken).Block()};
}

// A grey TIFF of side x side pixels in one strip; with `pixels` false its
// strip lies past the end of the file.
Bytes DatedTiff(const std::string& taken, uint32_t side, bool pixels)
{
    ExifBlockBuilder b = DatedStructure({ExifEntry::Long(256, side), ExifEntry::Long(257, side),
                                         ExifEntry::Short(258, 8), ExifEntry::Short(259, 1),
                                         ExifEntry::Short(262, 1), ExifEntry::Long(273, 0),
                                         ExifEntry::Short(277, 1), ExifEntry::Long(278, side),
                                         ExifEntry::Long(279, side * side)},
                                        taken);
    b.Put32(ExifBlockBuilder::ValueField(8 + 0, 5), b.Size());  // the first directory stands at 8
    Bytes file = WithoutExifHeader(b);
    if (pixels)
        file.resize(file.size() + std::size_t{side} * side, 0x80);
    return file;
}

// A PNG with an eXIf chunk right after its header chunk.
Bytes DatedPng(const std::string& taken)
{
    Bytes file = QV::Test::BuildPng({});
    const Bytes exif = WithoutExifHeader(DatedStructure({}, taken));
    Bytes chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<uint8_t>(exif.size() >> shift));
    for (const char c : std::string("eXIf"))
        chunk.push_back(static_cast<uint8_t>(c));
    chunk.insert(chunk.end(), exif.begin(), exif.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<uint8_t>(crc >> shift));
    constexpr std::size_t kAfterHeaderChunk = 8 + 25;
    file.insert(file.begin() + kAfterHeaderChunk, chunk.begin(), chunk.end());
    return file;
}

// The built-in formats, each behind a loader that counts its decodes.
std::atomic<int> g_Decodes{0};

class CountingLoader : public CLoadBase {
public:
    explicit CountingLoader(IImageLoader* real) : m_real(real) {}
    bool Read(const std::wstring& name, IStreamIn& stream, IImageStream& sink, IStatus& status) override
    {
        ++g_Decodes;
        return m_real->Read(name, stream, sink, status);
    }
    MetaDataDate ReadDateTaken(IStreamIn& stream, FILETIME& taken) override
    {
        return m_real->ReadDateTaken(stream, taken);
    }
    bool Write(const std::wstring&, IStreamOut&, const Image&, IStatus&) override { return false; }
    std::wstring GetTitle() override { return m_real->GetTitle(); }

private:
    RefPtr<IImageLoader> m_real;
};

class CountingFactory final : public IImageLoaderFactory {
public:
    explicit CountingFactory(const IImageLoaderFactory& real) : m_real(real) {}
    std::wstring GetKey() const override { return m_real.GetKey(); }
    std::wstring GetTitle() const override { return m_real.GetTitle(); }
    std::wstring GetSection() const override { return m_real.GetSection(); }
    std::wstring GetDescription() const override { return m_real.GetDescription(); }
    std::wstring GetMimeType() const override { return m_real.GetMimeType(); }
    uint32_t GetFlags() const override { return m_real.GetFlags(); }
    int GetFreeImageFormat() const override { return -1; }
    IImageLoader* CreateLoader() const override { return new RefObj<CountingLoader>(m_real.CreateLoader()); }
    std::wstring GetDefaultExtension() const override { return m_real.GetDefaultExtension(); }
    std::wstring GetExtensions() const override { return m_real.GetExtensions(); }

private:
    const IImageLoaderFactory& m_real;
};

QV_SUITE_STARTS_THREADS(DateTakenReaderTest);

class DateTakenReaderTest : public ::testing::Test {
protected:
    DateTakenReaderTest()
    {
        g_Decodes = 0;
        const fs::path photos = temp.path / "photos";
        fs::create_directories(photos);
        // Written (and so created) in name order; taken in another order.
        QV::Test::WriteBytes(photos / "a.jpg", QV::Test::BuildJpeg({.width = 64, .height = 48,
                                                                    .markers = {DatedJpegSegment("2021:05:01 10:00:00")}}));
        QV::Test::WriteBytes(photos / "b.tif", DatedTiff("2019:05:01 10:00:00", 8, true));
        QV::Test::WriteBytes(photos / "c.jpg", DatedTiff("2020:05:01 10:00:00", 8, true));  // a TIFF
        QV::Test::WriteBytes(photos / "d.png", DatedPng("2018:05:01 10:00:00"));
        // No date of their own: their creation times, after the others', place them.
        QV::Test::WriteBytes(photos / "e.jpg", QV::Test::BuildBmp({}));  // a BMP
        QV::Test::WriteBytes(photos / "f.jpg", QV::Test::BuildJpeg({.width = 8, .height = 8}));

        auto registry = std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty);
        for (const wchar_t* key : {L"JPG", L"BMP", L"PNG", L"TIF"})
            registry->Register(std::make_unique<CountingFactory>(*builtIn.FindByKey(key)));
        registry->AddSignature(kSignatureJpeg, L"JPG");
        registry->AddSignature(kSignatureBmp, L"BMP");
        registry->AddSignature(kSignaturePng, L"PNG");
        registry->AddSignature(kSignatureTiffIntel, L"TIF");
        registry->AddSignature(kSignatureTiffMotorola, L"TIF");
        workers = std::make_unique<FolderWorkers>(coupling, std::move(registry), temp.Wide("cache.DB3"));
        Document().arrangeBy = ArrangeByDateTaken;
    }
    ~DateTakenReaderTest() override
    {
        workers.reset();
        g_StopEvent.Reset();
    }

    FolderState& Document() { return workers->GetFolderState(); }

    // Starts the workers, held before their first thumbnail.
    void StartPaused()
    {
        workers->GetDecodeThumbsThread().SetPaused(true);
        workers->StartWorkers();
    }

    // Delivers the posted messages as the main window does until the dates
    // taken have come in; false when they never come.
    bool DatesArrive()
    {
        bool arrived = false;
        return QV::Test::WaitUntil([&] {
            coupling.Deliver([&](const QV::Test::PostedMessage& message) {
                if (message.message == CouplingMessage::DatesTakenRead) {
                    Document().DatesTakenRead();
                    arrived = true;
                }
            });
            return arrived;
        });
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        RefPtr<Folder> folder = Document().GetFolder();
        for (int i = 0; i < folder->GetCount(); ++i)
            names.push_back(Platform::WideToUtf8(folder->GetItemName(i)));
        return names;
    }

    ImageLoaderRegistry builtIn;
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling coupling;
    std::unique_ptr<FolderWorkers> workers;
};

TEST_F(DateTakenReaderTest, AFolderOpenedUnderDateTakenStandsInTheOrderF5Gives)
{
    const std::vector<std::string> byDate{"d.png", "b.tif", "c.jpg", "a.jpg", "e.jpg", "f.jpg"};
    StartPaused();
    FolderState& document = Document();
    for (const bool ascending : {false, true}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        document.ascending = ascending;
        ASSERT_TRUE(document.OpenFolderPath(temp.Wide("photos")));
        ASSERT_TRUE(DatesArrive());
        EXPECT_EQ(Names(), ascending ? byDate : std::vector<std::string>(byDate.rbegin(), byDate.rend()));
    }
    // Re-read after a search emptied it, it is sorted by its dates again.
    document.GetFolder()->Clear();
    document.RefreshFolder(true);
    ASSERT_TRUE(DatesArrive());
    EXPECT_EQ(Names(), byDate);
    EXPECT_EQ(g_Decodes, 0) << "the dates come from the metadata alone";

    // Once every thumbnail is loaded, F5 sorts by the dates the loads gave.
    workers->GetDecodeThumbsThread().SetPaused(false);
    const RefPtr<Folder> folder = document.GetFolder();
    ASSERT_TRUE(QV::Test::WaitUntil([&] { return folder->CountLoaded() == 6 && !document.thumbnailing; }));
    EXPECT_GT(g_Decodes, 0);
    document.RefreshFolder(true);
    EXPECT_EQ(Names(), byDate);
}

// A picture the thumbnail cache knows takes its date from there (a format
// whose metadata gives none, a PNG without eXIf here, too); a large TIFF whose
// pixels are missing still gives its date, and a damaged JPEG keeps its
// creation time; the folder opens all the same. Under another key nothing is read.
TEST_F(DateTakenReaderTest, TheCacheAndAPictureThatCannotBeDecodedGiveTheirDates)
{
    const fs::path photos = temp.path / "photos";
    QV::Test::WriteBytes(photos / "g.png", QV::Test::BuildPng({}));
    QV::Test::WriteBytes(photos / "h.jpg", DatedTiff("2015:05:01 10:00:00", 6000, false));
    QV::Test::WriteText(photos / "i.jpg", "no picture at all");
    {
        RefPtr<FolderItem> item(new RefObj<FolderItem>());
        ASSERT_TRUE(item->InitFromPath(temp.Wide("photos/g.png")));
        item->m_image->Create(4, 4, PixelFormat24);
        item->m_image->Properties.DateTaken = Platform::TicksToFileTime(
            static_cast<uint64_t>(1262304000 + Platform::kFileTimeUnixEpochSeconds) * 10'000'000u);  // 2010
        workers->GetThumbnailCache().Store(*item);
    }
    StartPaused();
    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("photos")));
    ASSERT_TRUE(DatesArrive());
    EXPECT_EQ(Names(), (std::vector<std::string>{"g.png", "h.jpg", "d.png", "b.tif", "c.jpg", "a.jpg", "e.jpg",
                                                 "f.jpg", "i.jpg"}));
    EXPECT_EQ(g_Decodes, 0);
    EXPECT_EQ(fs::file_size(photos / "h.jpg"), DatedTiff("2015:05:01 10:00:00", 6000, false).size());

    // Sorted by the files' times, no date is asked for.
    const uint32_t request = Document().GetDatesTakenRequest();
    Document().arrangeBy = ArrangeByModifiedDate;
    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("photos")));
    Document().RefreshFolder(true);
    EXPECT_EQ(Document().GetDatesTakenRequest(), request);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.tif", "c.jpg", "d.png", "e.jpg", "f.jpg", "g.png",
                                                 "h.jpg", "i.jpg"}));
}

} // namespace
