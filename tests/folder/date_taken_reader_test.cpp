// A folder opened while it is arranged by date taken stands in the order of
// its pictures' dates at once, not in the order of the files' times.
#include "folder/date_taken_reader.h"

#include <gtest/gtest.h>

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
#include "folder/thumbnail_cache.h"
#include "formats/exif_block_builder.h"
#include "formats/jpeg_fixture.h"
#include "formats/jpeg/jpeg_meta_data.h"
#include "platform/file_time.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
namespace fs = std::filesystem;

constexpr uint16_t kTakenExifDirectory = 34665;
constexpr uint16_t kTakenDateTimeOriginal = 36867;

// An EXIF segment whose only date is the date taken ("YYYY:MM:DD hh:mm:ss").
QV::Test::JpegMarker DateTakenSegment(const std::string& date)
{
    QV::Test::ExifBlockBuilder b(false);
    const uint32_t ifd0 = b.AppendDirectory({QV::Test::ExifEntry::Long(kTakenExifDirectory, 0)});
    b.SetFirstDirectory(ifd0);
    const uint32_t exif = b.AppendDirectory({QV::Test::ExifEntry::At(kTakenDateTimeOriginal, 2, 20, 0)});
    b.Put32(QV::Test::ExifBlockBuilder::ValueField(ifd0, 0), exif);
    b.Put32(QV::Test::ExifBlockBuilder::ValueField(exif, 0), b.AppendBytes(date + '\0'));
    return {kJpegApp1, b.Block()};
}

void WritePhoto(const fs::path& path, const std::string& taken)
{
    QV::Test::WriteBytes(path, QV::Test::BuildJpeg({.width = 64, .height = 48, .markers = {DateTakenSegment(taken)}}));
}

QV_SUITE_STARTS_THREADS(DateTakenReaderTest);

class DateTakenReaderTest : public ::testing::Test {
protected:
    DateTakenReaderTest()
    {
        fs::create_directories(temp.path / "photos");
        // Written (and so created and modified) in name order; taken in
        // another order.
        WritePhoto(temp.path / "photos" / "a.jpg", "2021:05:01 10:00:00");
        WritePhoto(temp.path / "photos" / "b.jpg", "2019:05:01 10:00:00");
        WritePhoto(temp.path / "photos" / "c.jpg", "2020:05:01 10:00:00");
        // No date of its own: its creation time, after all the others, places it.
        QV::Test::WriteBytes(temp.path / "photos" / "d.jpg", QV::Test::BuildJpeg({.width = 8, .height = 8}));
        workers = std::make_unique<FolderWorkers>(coupling, std::make_unique<ImageLoaderRegistry>(),
                                                  temp.Wide("cache.DB3"));
    }
    ~DateTakenReaderTest() override
    {
        workers.reset();
        g_StopEvent.Reset();
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        RefPtr<Folder> folder = workers->GetFolderState().GetFolder();
        for (int i = 0; i < folder->GetCount(); ++i)
            names.push_back(Platform::WideToUtf8(folder->GetItemName(i)));
        return names;
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::RecordingCoupling coupling;
    std::unique_ptr<FolderWorkers> workers;
};

TEST_F(DateTakenReaderTest, AFolderOpenedUnderDateTakenStandsInDateOrder)
{
    FolderState& document = workers->GetFolderState();
    document.arrangeBy = ArrangeByDateTaken;
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        document.ascending = ascending;
        ASSERT_TRUE(document.OpenFolderPath(temp.Wide("photos")));
        EXPECT_EQ(Names(), ascending ? (std::vector<std::string>{"b.jpg", "c.jpg", "a.jpg", "d.jpg"})
                                     : (std::vector<std::string>{"d.jpg", "a.jpg", "c.jpg", "b.jpg"}));
        // Nothing was decoded: the thumbnail worker still loads every item.
        RefPtr<Folder> folder = document.GetFolder();
        for (const RefPtr<FolderItem>& item : folder->CopyItems()) {
            EXPECT_FALSE(item->IsLoaded());
            EXPECT_TRUE(item->m_image->Pages.empty());
        }
    }
    // Re-read after a search emptied it, it is sorted by its dates again.
    document.ascending = true;
    ASSERT_TRUE(document.OpenFolderPath(temp.Wide("photos")));
    document.GetFolder()->Clear();
    document.RefreshFolder(true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b.jpg", "c.jpg", "a.jpg", "d.jpg"}));

    // Under another key nothing is read: the files' times order them.
    document.arrangeBy = ArrangeByModifiedDate;
    document.ascending = true;
    ASSERT_TRUE(document.OpenFolderPath(temp.Wide("photos")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
}

// A picture the thumbnail cache knows takes its date from there (a format
// whose metadata alone cannot be read, a PNG here, too); a damaged JPEG keeps
// its creation time and the folder opens all the same.
TEST_F(DateTakenReaderTest, TheCacheGivesADateAndADamagedFileKeepsItsCreationTime)
{
    QV::Test::WriteBytes(temp.path / "photos" / "e.png", QV::Test::Bytes{0x89, 'P', 'N', 'G'});
    QV::Test::WriteText(temp.path / "photos" / "f.jpg", "no picture at all");
    {
        RefPtr<FolderItem> item(new RefObj<FolderItem>());
        ASSERT_TRUE(item->InitFromPath(temp.Wide("photos/e.png")));
        item->m_image->Create(4, 4, PixelFormat24);
        item->m_image->Properties.DateTaken = Platform::TicksToFileTime(
            static_cast<uint64_t>(1262304000 + Platform::kFileTimeUnixEpochSeconds) * 10'000'000u);  // 2010
        workers->GetThumbnailCache().Store(*item);
    }
    FolderState& document = workers->GetFolderState();
    document.arrangeBy = ArrangeByDateTaken;
    ASSERT_TRUE(document.OpenFolderPath(temp.Wide("photos")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"e.png", "b.jpg", "c.jpg", "a.jpg", "d.jpg", "f.jpg"}));
}

} // namespace
