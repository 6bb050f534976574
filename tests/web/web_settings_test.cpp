/*
 * Checks that web settings survive being written out and read back, once through a section of the
 * settings archive and once through the text of a URL query. The archive tests share a fixture
 * that points XDG_CONFIG_HOME at a temporary folder, while the query tests work on CURLProperties
 * in memory and need no fixture. In the round trips one object is written, a default one reads the
 * result, and the two are compared as a whole.
 */
#include "web/web_settings.h"

#include <gtest/gtest.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "platform/text.h"
#include "web/url_properties.h"

namespace {

namespace fx = QV::Test;

class CWebSettingsTest : public ::testing::Test {
protected:
    // Must stay above configHome: members are built in this order and configHome takes its path
    // from the folder.
    fx::TempFolder folder;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(CWebSettingsTest, SavedSettingsReadBackUnderTheirNames)
{
    CWebSettings web;
    web.TemplateSelection = 2;
    web.Image = true;
    web.ImageColumns = 20;
    web.ImageBorderWidth = 3;
    web.Delay = -1;
    // The default list is 11 and 1, so Load has to replace it with nothing for the comparison to
    // hold.
    web.Annotations = {};
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(web.Save(archive));
    }
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    CWebSettings read;
    ASSERT_TRUE(read.Load(archive));
    EXPECT_EQ(read, web);

    // Looks at the raw entries as well, since the comparison above would also pass if Save and
    // Load agreed on a wrong name.
    ASSERT_TRUE(archive.StartReadSection(L"WebOptions"));
    int columns = 0;
    bool image = false;
    EXPECT_TRUE(archive.ReadInt(L"ImageColumns", columns));
    EXPECT_TRUE(archive.ReadBool(L"Image", image));
    EXPECT_EQ(columns, 20);
    EXPECT_TRUE(image);
}

TEST_F(CWebSettingsTest, WithoutTheSectionTheDefaultsStay)
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    CWebSettings web;
    EXPECT_FALSE(web.Load(archive));
    EXPECT_EQ(web, CWebSettings{});
}

} // namespace

namespace {

TEST(CWebSettingsQueryTest, DefaultsMakeTheQueryText)
{
    CURLProperties query;
    CWebSettings().Write(query);
    EXPECT_EQ(query.ToString(),
              L"Annotations=11-1-&BackGround=16777215&BreadCrumbs=True&Delay=2000&FitImages=True&Frame=True&Image=False&"
              L"ImageBorderWidth=0&ImageColumns=0&ImageRows=0&Shadow=True&StyleSheetSelection=1&TemplateSelection=6");
}

TEST(CWebSettingsQueryTest, EveryValueRoundTripsThroughAQuery)
{
    // Every field gets a value other than its default, such as 750 for a Delay of 2000, so one
    // lost on the way shows in the comparison.
    CWebSettings web;
    web.BackGround = 0x123456;
    web.Annotations = {3, 5, 7};
    web.ImageColumns = 4;
    web.ImageRows = 3;
    web.ImageBorderWidth = 2;
    web.TemplateSelection = 0;
    web.StyleSheetSelection = -1;
    web.Delay = 750;
    web.Frame = false;
    web.Shadow = false;
    web.Image = true;
    web.FitImages = false;
    web.BreadCrumbs = false;
    CURLProperties written;
    web.Write(written);
    CURLProperties query;
    query.FromString(written.ToString());
    CWebSettings read;
    read.Read(query);
    EXPECT_EQ(read, web);
}

TEST(CWebSettingsQueryTest, AbsentValuesKeepTheirValueButTheAnnotationsEmpty)
{
    CURLProperties empty;
    CWebSettings web;
    web.Delay = 1234;
    web.Read(empty);
    CWebSettings expected;
    expected.Delay = 1234;
    expected.Annotations = {};
    EXPECT_EQ(web, expected);

    const struct {
        const wchar_t* text;
        QV::CArrayDWORD list;
    } lists[] = {
        {L"3 5-7", {3, 5, 7}},
        {L"11-1-", {11, 1}},
        {L"", {}},
    };
    for (const auto& c : lists) {
        CURLProperties query;
        query.WriteString(L"Annotations", c.text);
        CWebSettings read;
        read.Read(query);
        EXPECT_EQ(read.Annotations, c.list) << QV::Platform::WideToUtf8(c.text);
    }
}

} // namespace
