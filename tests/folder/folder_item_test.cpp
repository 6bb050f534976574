#include "folder/folder_item.h"

#include <gtest/gtest.h>

#include "folder/folder_item_fixture.h"
#include "folder/folder_item_loader.h"

namespace {

using namespace QV;
using FolderItemTest = QV::Test::FolderItemFixture;

TEST_F(FolderItemTest, NamesPathsAndAbsoluteItemComeFromTheParentFolder)
{
    const RefPtr<FolderItem> item = ItemFor("photo.jpg");
    EXPECT_EQ(item->GetFilePath(), temp.Wide("photo.jpg"));
    EXPECT_EQ(item->GetFileName(), L"photo.jpg");
    CShellItem expected;
    ASSERT_TRUE(expected.ParseDisplayName(item->GetFilePath()));
    EXPECT_EQ(item->GetAbsoluteItem().Compare(expected), 0);

    const RefPtr<FolderItem> orphan(new RefObj<FolderItem>());
    EXPECT_TRUE(orphan->GetFilePath().empty());
    EXPECT_TRUE(orphan->GetFileName().empty());
}

TEST_F(FolderItemTest, BeginLoadCopiesAndMarksEndLoadFinishes)
{
    const RefPtr<FolderItem> item = ItemFor("photo.jpg");
    item->SetFlags(0, FolderItem::Selected);
    FolderItemLoader job(SIZE{160, 120});
    ASSERT_TRUE(item->BeginLoad(job));
    EXPECT_EQ(job.GetPath(), item->GetFilePath());
    EXPECT_EQ(job.m_item.m_serialNumber, item->m_serialNumber);
    EXPECT_EQ(item->GetFlags(), FolderItem::Selected | FolderItem::LoadPending);
    EXPECT_FALSE(item->NeedsLoading());

    job.m_imageLoaded = true;
    job.m_imageFileCount = 3;
    job.m_item.m_iconIndex = 12;
    EXPECT_TRUE(item->EndLoad(job));
    EXPECT_EQ(item->GetFlags(), FolderItem::Selected | FolderItem::Image | FolderItem::Loaded);
    EXPECT_EQ(item->m_iconIndex, 12);
    EXPECT_EQ(item->m_imageFileCount, 3);

    FolderItemLoader again(SIZE{160, 120});
    EXPECT_FALSE(item->BeginLoad(again));
    EXPECT_TRUE(again.GetPath().empty());
}

TEST_F(FolderItemTest, CopiesKeepTheSerialNumberButNotTheParentList)
{
    RefPtr<FolderItem> item = ItemFor("photo.jpg");
    item->m_parentId = item->m_relativeId;
    item->m_size = 4;
    RefPtr<FolderItem> copy(new RefObj<FolderItem>(*item));
    EXPECT_EQ(copy->m_serialNumber, item->m_serialNumber);
    EXPECT_EQ(copy->RefCount(), 1);
    EXPECT_TRUE(copy->m_parentId.IsNull());
    EXPECT_EQ(copy->m_size, 4u);
    EXPECT_EQ(copy->GetFileName(), L"photo.jpg");
    EXPECT_NE(RefPtr<FolderItem>(new RefObj<FolderItem>())->m_serialNumber, item->m_serialNumber);
}

} // namespace
