#include "tools/print_folder.h"

#include <gtest/gtest.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"

namespace {

namespace fx = QV::Test;

class CPrintFolderTest : public ::testing::Test {
protected:
    fx::TempFolder folder;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(CPrintFolderTest, SavedSettingsReadBackUnderTheirNames)
{
    CPrintFolder print;
    print.Columns = 5;
    print.Rows = 20;
    print.PrintRotateBest = CPrintFolder::RotateRight;
    print.PrintOnePerPage = true;
    print.ShowFooter = false;
    print.Header = L"Holiday — 2026";
    print.Annotations = {3, 0, 3};
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(print.Save(archive));
    }
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    CPrintFolder read;
    ASSERT_TRUE(read.Load(archive));
    EXPECT_EQ(read, print);

    ASSERT_TRUE(archive.StartReadSection(L"PrintOptions"));
    int rows = 0;
    std::wstring annotations;
    EXPECT_TRUE(archive.ReadInt(L"Rows", rows));
    EXPECT_TRUE(archive.ReadString(L"Annotations", annotations));
    EXPECT_EQ(rows, 20);
    EXPECT_EQ(annotations, L"3-0-3-");
}

TEST_F(CPrintFolderTest, WithoutTheSectionTheDefaultsStay)
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    CPrintFolder print;
    EXPECT_FALSE(print.Load(archive));
    EXPECT_EQ(print, CPrintFolder{});
    ASSERT_TRUE(archive.StartWriteSection(L"PrintOptions"));
    ASSERT_TRUE(archive.WriteInt(L"Columns", 7));
    archive.EndWriteSection();
    EXPECT_TRUE(print.Load(archive));
    EXPECT_EQ(print.Columns, 7);
    EXPECT_EQ(print.Rows, CPrintFolder{}.Rows) << "a missing value keeps its default";
}

} // namespace
