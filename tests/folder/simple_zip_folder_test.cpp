/*
 * Checks how single items and whole folder trees are written into a zip archive, and what is
 * reported to the status on the way. Each test builds files in a temporary folder, adds them
 * through AddFolderItem or AddFolder, and reads the finished archive back with ReadZip. The
 * archive must be closed, by Close or by the end of the zip object's life, before it is read. A
 * single item that cannot be opened throws, while the same trouble inside a tree comes back as a
 * false result.
 */
#include "folder/simple_zip_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "base/recording_status.h"
#include "base/stream_blob.h"
#include "base/zip_reader.h"
#include "folder/folder_item_fixture.h"
#include "folder/folder_tree.h"
#include "platform/dos_date_time.h"
#include "platform/file_time.h"
#include "support/test_labels.h"

namespace {

using CSimpleZip = QV::Test::FolderItemFixture;

// Sorted, because the order in which a folder lists its entries is not fixed.
std::vector<std::string> EntryNames(const std::string& archive)
{
    std::vector<std::string> names;
    for (const auto& entry : QV::Test::ReadZip(archive))
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Adds the folder, then a file after it, which must land at the top again.
bool ZipFolderThenFile(const std::wstring& archive, QV::Folder& folder, QV::IStatus& status)
{
    // The QV:: is needed, as the bare name means the test fixture here. The archive is finished
    // when this object goes out of scope at the return, so callers may read it straight
    // afterwards.
    QV::CSimpleZip zip;
    EXPECT_TRUE(zip.Open(archive));
    const bool added = QV::AddFolder(zip, folder, status);
    QV::Blob data;
    data.Assign(4, "last");
    QV::StreamConstBlob stream(data);
    EXPECT_TRUE(zip.AddStream(L"after.txt", {}, stream));
    return added;
}

// The expected time goes through the same local conversion as the entry's, so the test holds in
// any time zone. DOS times have steps of two seconds, so the odd second set here cannot be
// compared directly.
TEST_F(CSimpleZip, AFolderItemIsZippedUnderItsNameAndTime)
{
    const QV::RefPtr<QV::FolderItem> item = ItemFor("photo.jpg");
    item->m_lastWriteTime = QV::Platform::TimespecToFileTime({1623760497, 0});
    QV::Test::RecordingStatus status;
    {
        QV::CSimpleZip zip;
        ASSERT_TRUE(zip.Open(temp.Wide("out.zip")));
        EXPECT_TRUE(QV::AddFolderItem(zip, *item, status));
    }
    EXPECT_EQ(status.calls, (std::vector<std::wstring>{L"SetItemText: Zipped"}));
    const auto entries = QV::Test::ReadZip(temp.Native("out.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "photo.jpg");
    EXPECT_EQ(entries[0].data, "jpeg");
    EXPECT_EQ(entries[0].dosDate, QV::Platform::FileTimeToLocalDosDateTime(item->m_lastWriteTime));
}

TEST_F(CSimpleZip, AFolderItemThatCannotBeOpenedThrows)
{
    const QV::RefPtr<QV::FolderItem> item = ItemFor("photo.jpg");
    // Removed only after the item was made, so that the failure comes from opening the file and
    // not from building the item.
    std::filesystem::remove(temp.path / "photo.jpg");
    QV::Test::RecordingStatus status;
    QV::CSimpleZip zip;
    ASSERT_TRUE(zip.Open(temp.Wide("out.zip")));
    EXPECT_THROW(QV::AddFolderItem(zip, *item, status), std::exception);
    EXPECT_TRUE(status.calls.empty());
}

TEST_F(CSimpleZip, AFolderTreeKeepsItsStructureUnderTheFolderName)
{
    QV::Test::MakeTree(temp);
    const QV::RefPtr<QV::Folder> folder = QV::Test::OpenFolder(temp.Wide("A"));
    ASSERT_FALSE(folder.IsNull());
    QV::Test::RecordingStatus status;

    EXPECT_TRUE(ZipFolderThenFile(temp.Wide("out.zip"), *folder, status));

    // Upper case sorts before lower case, so "after.txt" comes after all the "A/" names. Its lack
    // of a prefix shows that AddFolder went back to the top level.
    EXPECT_EQ(EntryNames(temp.Native("out.zip")), (std::vector<std::string>{"A/B/y.jpg", "A/x.jpg", "after.txt"}));
    const auto entries = QV::Test::ReadZip(temp.Native("out.zip"));
    const auto nested = std::find_if(entries.begin(), entries.end(), [](const auto& entry) { return entry.name == "A/B/y.jpg"; });
    ASSERT_NE(nested, entries.end());
    EXPECT_EQ(nested->data, "y-data");
    // Not sorted, unlike the lists below: A is always announced before the B inside it.
    EXPECT_EQ(status.Of(L"SetMessageText"), (std::vector<std::wstring>{L"Processing Folder A", L"Processing Folder B"}));
    auto added = status.Of(L"AddItem");
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::wstring>{L"x.jpg", L"y.jpg"}));
    auto progress = status.Of(L"ItemProgress");
    std::sort(progress.begin(), progress.end());
    // Progress counts from zero within each folder: A holds two items (0/2, 1/2) and B one (0/1).
    EXPECT_EQ(progress, (std::vector<std::wstring>{L"0/1", L"0/2", L"1/2"}));
    EXPECT_TRUE(status.Of(L"SetItemError").empty());
}

TEST_F(CSimpleZip, CancellingStopsTheFolderAndReportsIt)
{
    QV::Test::MakeTree(temp);
    const QV::RefPtr<QV::Folder> folder = QV::Test::OpenFolder(temp.Wide("A"));
    ASSERT_FALSE(folder.IsNull());
    QV::Test::RecordingStatus status;
    // Set before the start, so the cancel is noticed at the first chance. One item is still added,
    // and the result is false.
    status.cancelled = true;

    EXPECT_FALSE(ZipFolderThenFile(temp.Wide("out.zip"), *folder, status));

    EXPECT_EQ(status.Of(L"SetItemError"), (std::vector<std::wstring>{L"Canceled!"}));
    // The first item of A (a file, or B with its file) and nothing after it.
    EXPECT_EQ(status.Of(L"ItemProgress").size(), 1u);
    const auto names = EntryNames(temp.Native("out.zip"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names.back(), "after.txt");
}

QV_TEST_STARTS_THREADS(CSimpleZip, LinksBackToAFolderBeingAddedAreNotFollowed);

// Following either link would lead back into A again and again. The links are left out without an
// error: the result stays true and the names are those of the plain tree.
TEST_F(CSimpleZip, LinksBackToAFolderBeingAddedAreNotFollowed)
{
    QV::Test::MakeTree(temp);
    // The target "." is relative to the link's own folder, so this one leads to A itself. The next
    // one leads from B to its parent by an absolute path.
    std::filesystem::create_directory_symlink(".", temp.path / "A" / "self");
    std::filesystem::create_directory_symlink(temp.path / "A", temp.path / "A" / "B" / "up");
    const QV::RefPtr<QV::Folder> folder = QV::Test::OpenFolder(temp.Wide("A"));
    ASSERT_FALSE(folder.IsNull());
    QV::Test::RecordingStatus status;

    EXPECT_TRUE(ZipFolderThenFile(temp.Wide("out.zip"), *folder, status));

    EXPECT_EQ(EntryNames(temp.Native("out.zip")), (std::vector<std::string>{"A/B/y.jpg", "A/x.jpg", "after.txt"}));
}

QV_TEST_STARTS_THREADS(CSimpleZip, AnEntryThatCannotBeOpenedFailsTheFolderWithoutThrowing);

// A file that cannot be opened inside the tree fails the folder as a result,
// reported as the item's error, and never throws out of AddFolder.
TEST_F(CSimpleZip, AnEntryThatCannotBeOpenedFailsTheFolderWithoutThrowing)
{
    // An ordinary open of a FIFO for reading waits until a writer comes, so that case also shows
    // that AddFolder does not hang. The link's target "gone" does not exist.
    const struct {
        const char* name;
        void (*make)(const std::filesystem::path& at);
    } cases[] = {
        {"FIFO", [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"dangling link", [](const std::filesystem::path& at) { std::filesystem::create_symlink(at.parent_path() / "gone", at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, so that the broken entry of one is not met in the next.
        QV::Test::TempFolder tree;
        QV::Test::MakeTree(tree);
        // Placed in B and not in A, so the failure has to pass up through a nested folder to reach
        // the result.
        c.make(tree.path / "A" / "B" / "broken.jpg");
        const QV::RefPtr<QV::Folder> folder = QV::Test::OpenFolder(tree.Wide("A"));
        ASSERT_FALSE(folder.IsNull());
        QV::Test::RecordingStatus status;
        QV::CSimpleZip zip;
        ASSERT_TRUE(zip.Open(tree.Wide("out.zip")));
        // Starts as true, so that the false expected below can only come from AddFolder's return.
        bool added = true;
        EXPECT_NO_THROW(added = QV::AddFolder(zip, *folder, status));
        EXPECT_FALSE(added);
        // One error and no more, although the failure passes through both B and A on its way up.
        ASSERT_EQ(status.Of(L"SetItemError").size(), 1u);
        EXPECT_NE(status.Of(L"SetItemError")[0].find(L"broken.jpg"), std::wstring::npos);
        QV::Blob data;
        data.Assign(4, "last");
        QV::StreamConstBlob stream(data);
        EXPECT_TRUE(zip.AddStream(L"after.txt", {}, stream)) << "the archive stays usable at the top level";
        // Closed by hand, as the zip object is still alive when the archive is read below.
        EXPECT_TRUE(zip.Close());
        const auto names = EntryNames(tree.Native("out.zip"));
        EXPECT_EQ(names.back(), "after.txt");
    }
}

} // namespace
