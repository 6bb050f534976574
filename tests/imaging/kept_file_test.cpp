/*
 * Checks how an image holds on to the file its metadata came from: as a reference, whose bytes are
 * fetched when ReadBytes asks for them. Read loads a file into an image through a stream, and the
 * tests then alter, archive or remove that file and look at what the metadata entry still gives.
 * An unchanged file yields its bytes, a changed one throws kept_file_changed, and ReadKeptFiles
 * turns the reference into bytes held in memory.
 */
#include "imaging/kept_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/file.h"
#include "base/blob_text.h"
#include "base/file_fixtures.h"
#include "base/stream_blob.h"
#include "imaging/image.h"
#include "imaging/image_archive.h"
#include "tests/imaging/heap_balance.h"

namespace {

using QV::Test::BlobText;
using namespace QV;
namespace fs = std::filesystem;

class KeptFileTest : public QV::Test::HeapBalanced {
protected:
    // The file as an image keeps it once read through a file stream.
    Image Read(const std::string& name)
    {
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns an Image. The stream object ends with this call, so a later
        // ReadBytes cannot lean on it.
        CFile file;
        EXPECT_TRUE(file.OpenRead(folder.Wide(name)));
        Image image;
        EXPECT_TRUE(image.SetMetaDataFromStream(file, MetaDataJpegFile));
        return image;
    }

    QV::Test::TempFolder folder;
};

// What may happen to a file between its load and a lossless use of it.
struct Change {
    const char* name;
    std::function<void(const fs::path&)> apply;
    const char* fault;  // empty: the bytes as read come back
};

const Change kChanges[] = {
    {"nothing", [](const fs::path&) {}, ""},
    {"removed", [](const fs::path& path) { fs::remove(path); }, "No such file or directory"},
    {"rewritten in place, same size, later",
     [](const fs::path& path) {
         const auto time = fs::last_write_time(path);
         // Overwrites the first 5 of 16 bytes, as opening for in and out does not truncate. The
         // temporary stream closes at the end of the statement; if it were still open when the
         // time is set below, its late write could undo that time.
         std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << "OTHER";
         fs::last_write_time(path, time + std::chrono::seconds(2));
     },
     "the file has changed since it was read"},
    {"replaced by a copy of itself",
     [](const fs::path& path) {
         // The copy has the same size, bytes and, once set, write time, so a comparison of these
         // alone would accept it. The time must be taken over before the rename, which does away
         // with the original.
         const fs::path copy = path.string() + ".new";
         fs::copy_file(path, copy);
         fs::last_write_time(copy, fs::last_write_time(path));
         fs::rename(copy, path);
     },
     "the file has changed since it was read"},
    {"cut short", [](const fs::path& path) { fs::resize_file(path, 4); }, "the file has changed since it was read"},
    {"grown", [](const fs::path& path) { std::ofstream(path, std::ios::app | std::ios::binary) << "more"; },
     "the file has changed since it was read"},
};

TEST_F(KeptFileTest, TheBytesComeBackOnlyWhileTheFileIsTheOneRead)
{
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        // Written and read anew for each change, as the case before may have removed, replaced or
        // resized the file.
        QV::Test::WriteText(folder.path / "photo.jpg", "the file as read");
        const Image image = Read("photo.jpg");
        const MetaData kept = image.GetMetaData(MetaDataJpegFile);
        ASSERT_FALSE(kept.File.IsNull());
        EXPECT_TRUE(kept.Data.IsEmpty()) << "kept by reference, not in memory";

        change.apply(folder.path / "photo.jpg");
        if (*change.fault == '\0') {
            EXPECT_EQ(BlobText(kept.ReadBytes()), "the file as read");
            continue;
        }
        try {
            kept.ReadBytes();
            // Reached only if no exception came. ADD_FAILURE does not leave the loop, so the
            // remaining changes are still tried.
            ADD_FAILURE() << "the changed file was read";
        } catch (const kept_file_changed& error) {
            EXPECT_EQ(std::string(error.what()), folder.Native("photo.jpg") + ": " + change.fault);
        }
    }
}

TEST_F(KeptFileTest, OnlyAStreamOfAWholeRegularFileIsKeptByReference)
{
    QV::Test::WriteText(folder.path / "empty.png", "");
    CFile empty;
    ASSERT_TRUE(empty.OpenRead(folder.Wide("empty.png")));
    EXPECT_TRUE(KeptFile::OfStream(empty).IsNull());

    Blob bytes;
    bytes.Assign(4, "data");
    StreamConstBlob memory(bytes);
    EXPECT_TRUE(KeptFile::OfStream(memory).IsNull());
    Image image;
    // With no file to refer to, the image takes the stream's four bytes into Data instead.
    ASSERT_TRUE(image.SetMetaDataFromStream(memory, MetaDataPngFile));
    EXPECT_TRUE(image.GetMetaData(MetaDataPngFile).File.IsNull());
    EXPECT_EQ(BlobText(image.GetMetaData(MetaDataPngFile).Data), "data");
}

// An undo record keeps the reference, not the bytes; the restored image finds
// the file as the first did.
TEST_F(KeptFileTest, AnArchivedImageKeepsTheReference)
{
    QV::Test::WriteText(folder.path / "photo.jpg", "the file as read");
    const Image image = Read("photo.jpg");
    Image restored;
    ImageArchive::RestoreImage(ImageArchive::StoreImage(image), restored);
    EXPECT_TRUE(restored.IsEqual(image));
    const MetaData kept = restored.GetMetaData(MetaDataJpegFile);
    ASSERT_FALSE(kept.File.IsNull());
    EXPECT_EQ(kept.File->GetPath(), folder.Wide("photo.jpg"));
    EXPECT_EQ(BlobText(kept.ReadBytes()), "the file as read");

    QV::Test::WriteText(folder.path / "other.jpg", "the file as read");
    // Equality goes by the file referred to, so equal bytes under another path are not enough.
    EXPECT_FALSE(Read("other.jpg").IsEqual(image)) << "another file with the same bytes";
}

// Before a save replaces the file, the image takes its bytes: afterwards it no
// longer needs the file.
TEST_F(KeptFileTest, ReadingTheKeptFilesInFreesTheImageFromTheFile)
{
    QV::Test::WriteText(folder.path / "photo.jpg", "the file as read");
    Image image = Read("photo.jpg");
    image.SetMetaData(MetaData(MetaDataExif, Blob()));
    // A second name for the same file: comparing paths would miss it, so KeepsFileAt has to
    // recognise the file itself.
    fs::create_hard_link(folder.path / "photo.jpg", folder.path / "link.jpg");
    EXPECT_TRUE(image.KeepsFileAt(folder.Wide("photo.jpg")));
    EXPECT_TRUE(image.KeepsFileAt(folder.Wide("link.jpg")));
    EXPECT_FALSE(image.KeepsFileAt(folder.Wide("elsewhere.jpg")));

    image.ReadKeptFiles();
    fs::remove(folder.path / "photo.jpg");
    const MetaData kept = image.GetMetaData(MetaDataJpegFile);
    EXPECT_TRUE(kept.File.IsNull());
    EXPECT_EQ(BlobText(kept.ReadBytes()), "the file as read");
    // link.jpg still exists here, so the false answer comes from the dropped reference and not
    // from a missing file.
    EXPECT_FALSE(image.KeepsFileAt(folder.Wide("link.jpg")));

    // A file no longer the one read leaves the image as it was.
    QV::Test::WriteText(folder.path / "photo.jpg", "the file as read");
    Image changed = Read("photo.jpg");
    fs::resize_file(folder.path / "photo.jpg", 3);
    EXPECT_THROW(changed.ReadKeptFiles(), kept_file_changed);
    // The failed read must keep the reference; without it the image would have neither the bytes
    // nor a way to notice the change.
    EXPECT_FALSE(changed.GetMetaData(MetaDataJpegFile).File.IsNull());
}

} // namespace
