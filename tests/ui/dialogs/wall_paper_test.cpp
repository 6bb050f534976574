/*
 * Checks the geometry of setting a picture as wallpaper and the storage of its two options. The
 * first two tests are pure arithmetic on rectangles: the wallpaper size from the desktop and the
 * pages, then the place of that size in a small preview. The fixture tests write options through
 * one registry archive and read them back through another, with the configuration directory
 * pointed at a temporary folder.
 */
#include "ui/dialogs/wall_paper.h"

#include <gtest/gtest.h>

#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"

namespace {

using namespace QV;

TEST(WallPaperOptions, WallpaperSizeFitsScalesOrKeepsTheImage)
{
    const RECT desktop{0, 0, 1920, 1080};
    // In "fitted" the ratios are 1920 / 800 = 2.4 and 1080 / 600 = 1.8; the smaller one wins and
    // gives 1440 x 1080. In the last case the bounding size again gives 1.8, which turns the 400 x
    // 300 page into 720 x 540.
    const struct {
        const char* name;
        RECT page;
        RECT bounding;
        bool scale;
        bool keepAspect;
        SIZE size;
    } cases[] = {
        // f = min(9830, 7373): the height decides.
        {"fitted", {0, 0, 800, 600}, {0, 0, 800, 600}, true, true, {1440, 1080}},
        {"stretched", {0, 0, 800, 600}, {0, 0, 800, 600}, true, false, {1920, 1080}},
        {"own size", {0, 0, 800, 600}, {0, 0, 800, 600}, false, true, {800, 600}},
        {"own size, aspect off", {0, 0, 800, 600}, {0, 0, 800, 600}, false, false, {800, 600}},
        {"shrunk", {0, 0, 3840, 1080}, {0, 0, 3840, 1080}, true, true, {1920, 540}},
        // The factor comes from all pages together, the size from the first.
        {"first of larger pages", {0, 0, 400, 300}, {0, 0, 800, 600}, true, true, {720, 540}},
    };
    for (const auto& c : cases) {
        const SIZE size = WallpaperSize(desktop, c.page, c.bounding, {c.scale, c.keepAspect});
        EXPECT_EQ(size.cx, c.size.cx) << c.name;
        EXPECT_EQ(size.cy, c.size.cy) << c.name;
    }
}

TEST(WallPaperOptions, ThePreviewShowsTheDesktopsShareCentred)
{
    const RECT item{10, 20, 202, 128};  // 192 x 108
    const RECT desktop{0, 0, 1920, 1080};
    // The item is a tenth of the desktop in both directions. 800 x 600 becomes 80 x 60, leaving
    // margins of (192 - 80) / 2 = 56 and (108 - 60) / 2 = 24, hence left 10 + 56 = 66 and top 20 +
    // 24 = 44.
    const struct {
        SIZE size;
        RECT target;
    } cases[] = {
        {{1440, 1080}, {34, 20, 178, 128}},
        {{1920, 1080}, {10, 20, 202, 128}},
        {{800, 600}, {66, 44, 146, 104}},
    };
    for (const auto& c : cases) {
        const RECT target = WallPaperPreviewRect(item, desktop, c.size);
        EXPECT_EQ(target.left, c.target.left) << c.size.cx;
        EXPECT_EQ(target.top, c.target.top) << c.size.cx;
        EXPECT_EQ(target.right, c.target.right) << c.size.cx;
        EXPECT_EQ(target.bottom, c.target.bottom) << c.size.cx;
    }
    // A desktop without extent has no scale to divide by; the preview must come out with no width.
    const RECT none = WallPaperPreviewRect(item, RECT{0, 0, 0, 0}, {800, 600});
    EXPECT_EQ(none.right - none.left, 0);
}

class WallPaperOptionsSettingsTest : public ::testing::Test {
protected:
    // Gives the defaults when the key cannot be opened, which is the state before the first write.
    WallPaperOptions Read()
    {
        WallPaperOptions options;
        CPropertyArchiveRegistry archive(kSettingsKey, false);
        if (archive.IsOpen())
            options.Read(archive);
        return options;
    }

    const std::wstring kSettingsKey = L"Software\\Quorvandale\\Quorvandale231";
    QV::Test::TempFolder folder;
    // Must stay below folder: members are initialised in order of declaration, and this one takes
    // the folder's path.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(WallPaperOptionsSettingsTest, StoredValuesReplaceTheDefaultsOneByOne)
{
    EXPECT_TRUE(Read().Scale);
    EXPECT_TRUE(Read().KeepAspect);
    {
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        // The outer parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        ASSERT_TRUE((WallPaperOptions{false, true}.Write(archive)));
    }
    {
        CPropertyArchiveRegistry archive(kSettingsKey, false);
        ASSERT_TRUE(archive.StartReadSection(L"WallPaper"));
        // Starting at 7 shows that both reads really stored something, as neither expected value
        // is 7.
        DWORD scale = 7, keepAspect = 7;
        EXPECT_TRUE(archive.ReadDword(L"WallPaperScale", scale));
        EXPECT_TRUE(archive.ReadDword(L"WallPaperKeepAspect", keepAspect));
        EXPECT_EQ(scale, 0u);
        EXPECT_EQ(keepAspect, 1u);
    }
    EXPECT_FALSE(Read().Scale);
    EXPECT_TRUE(Read().KeepAspect);
    {
        // Only one value stored, and not as 0 or 1: the other keeps its default.
        CPropertyArchiveRegistry archive(L"Software\\Quorvandale\\Other", true);
        ASSERT_TRUE(archive.StartWriteSection(L"WallPaper"));
        ASSERT_TRUE(archive.WriteDword(L"WallPaperKeepAspect", 5));
    }
    // Both start as false, so a true KeepAspect can only come from the stored 5, and Scale shows
    // that a missing value leaves the member alone.
    WallPaperOptions options{false, false};
    CPropertyArchiveRegistry archive(L"Software\\Quorvandale\\Other", false);
    options.Read(archive);
    EXPECT_FALSE(options.Scale);
    EXPECT_TRUE(options.KeepAspect);
}

} // namespace
