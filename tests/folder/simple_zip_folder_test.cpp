#include "base/simple_zip.h"

#include <gtest/gtest.h>


#include "base/recording_status.h"
#include "base/zip_reader.h"
#include "folder/folder_item_fixture.h"
#include "platform/dos_date_time.h"
#include "platform/file_time.h"

namespace {

using CSimpleZip = QV::Test::FolderItemFixture;

TEST_F(CSimpleZip, AFolderItemIsZippedUnderItsNameAndTime)
{
    const QV::RefPtr<QV::FolderItem> item = ItemFor("photo.jpg");
    item->m_lastWriteTime = QV::Platform::TimespecToFileTime({1623760497, 0});
    QV::Test::RecordingStatus status;
    {
        QV::CSimpleZip zip;
        ASSERT_TRUE(zip.Open(temp.Wide("out.zip")));
        EXPECT_TRUE(zip.AddFolderItem(*item, status));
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
    std::filesystem::remove(temp.path / "photo.jpg");
    QV::Test::RecordingStatus status;
    QV::CSimpleZip zip;
    ASSERT_TRUE(zip.Open(temp.Wide("out.zip")));
    EXPECT_THROW(zip.AddFolderItem(*item, status), std::exception);
    EXPECT_TRUE(status.calls.empty());
}

} // namespace
