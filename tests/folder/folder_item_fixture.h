// A temporary folder with a photo in it, and folder items made for its files
// the way enumeration makes them (relative ID under the parent folder).
#pragma once

#include <gtest/gtest.h>

#include "base/file_fixtures.h"
#include "folder/folder_item.h"

namespace QV::Test {

class FolderItemFixture : public ::testing::Test {
protected:
    void SetUp() override { WriteText(temp.path / "photo.jpg", "jpeg"); }

    RefPtr<FolderItem> ItemFor(const std::string& name)
    {
        CShellItem absolute;
        EXPECT_TRUE(absolute.ParseDisplayName(temp.Wide(name)));
        RefPtr<FolderItem> item(new RefObj<FolderItem>());
        CShellItem parent(absolute);
        parent.RemoveLastId();
        EXPECT_EQ(item->m_parentFolder.Open(parent, true), S_OK);
        item->m_relativeId = absolute;
        item->m_relativeId.KeepLastId();
        return item;
    }

    TempFolder temp;
};

} // namespace QV::Test
