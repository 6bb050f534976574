#include "folder/folder_stream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "folder/folder_item_fixture.h"

namespace {

using namespace QV;
using FolderStream = QV::Test::FolderItemFixture;

TEST_F(FolderStream, InReadsTheItemsFile)
{
    FolderStreamIn stream(*ItemFor("photo.jpg"));
    char buffer[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(stream.Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "jpeg");
    std::wstring name;
    stream.GetFileName(name);
    EXPECT_EQ(name, temp.Wide("photo.jpg"));
}

TEST_F(FolderStream, OutWritesATemporaryFileThatReplacesTheItemsFileOnCommit)
{
    const RefPtr<FolderItem> item = ItemFor("photo.jpg");
    FolderStreamOut stream(*item);
    std::wstring name;
    stream.GetFileName(name);
    EXPECT_NE(name, item->GetFilePath());
    EXPECT_TRUE(stream.Write("new", 3, nullptr));
    EXPECT_EQ(QV::Test::ReadText(temp.path / "photo.jpg"), "jpeg");
    EXPECT_TRUE(stream.Close(&g_NullStatus));
    EXPECT_EQ(QV::Test::ReadText(temp.path / "photo.jpg"), "new");
}

TEST_F(FolderStream, ConstructorsThrowWhenTheFileCannotBeOpened)
{
    const RefPtr<FolderItem> item = ItemFor("photo.jpg");
    std::filesystem::remove(temp.path / "photo.jpg");
    EXPECT_THROW(FolderStreamIn{*item}, std::exception);

    const RefPtr<FolderItem> orphan(new RefObj<FolderItem>());
    EXPECT_THROW(FolderStreamIn{*orphan}, std::exception);
    EXPECT_THROW(FolderStreamOut{*orphan}, std::exception);

    std::filesystem::create_directory(temp.path / "folder");
    const RefPtr<FolderItem> folder = ItemFor("folder");
    EXPECT_THROW(FolderStreamIn{*folder}, std::exception);
}

} // namespace
