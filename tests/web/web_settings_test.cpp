#include "web/web_settings.h"

#include <gtest/gtest.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"

namespace {

namespace fx = QV::Test;

class CWebSettingsTest : public ::testing::Test {
protected:
    fx::TempFolder folder;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(CWebSettingsTest, SavedSettingsReadBackUnderTheirNames)
{
    CWebSettings web;
    web.TemplateSelection = 2;
    web.Image = false;
    web.ImageColumns = 20;
    web.ImageBorderWidth = 0;
    web.Delay = -1;
    web.Annotations = {};
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(web.Save(archive));
    }
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    CWebSettings read;
    ASSERT_TRUE(read.Load(archive));
    EXPECT_EQ(read, web);

    ASSERT_TRUE(archive.StartReadSection(L"WebOptions"));
    int columns = 0;
    bool image = true;
    EXPECT_TRUE(archive.ReadInt(L"ImageColumns", columns));
    EXPECT_TRUE(archive.ReadBool(L"Image", image));
    EXPECT_EQ(columns, 20);
    EXPECT_FALSE(image);
}

TEST_F(CWebSettingsTest, WithoutTheSectionTheDefaultsStay)
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    CWebSettings web;
    EXPECT_FALSE(web.Load(archive));
    EXPECT_EQ(web, CWebSettings{});
}

} // namespace
