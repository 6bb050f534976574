/*
 * Checks the reading of the desktop's background colour and the writing of its wallpaper settings,
 * without touching the user's own. The colour comes from a store in memory. The wallpaper tests
 * redirect writes to a key file in a temporary folder, call SetDesktopWallpaper, and then either
 * read the values back with the separate gsettings tool or make sure that no key file was created.
 */
#include "platform/desktop_background.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "base/tool_output.h"
#include "support/test_labels.h"

namespace {

using namespace QV::Platform;

TEST(DesktopBackground, ParsesHexColoursAndRefusesTheRest)
{
    // Accepted are a # and exactly three or six hex digits in either case. With three, each digit
    // is doubled: #abc is AA, BB, CC. Five digits, a missing # or a null pointer give no colour.
    const struct {
        const char* text;
        std::optional<COLORREF> color;
    } cases[] = {
        {"#023c88", RGB(0x02, 0x3C, 0x88)}, {"#FFfe00", RGB(0xFF, 0xFE, 0x00)}, {"#abc", RGB(0xAA, 0xBB, 0xCC)},
        {"023c88", std::nullopt},           {"#023c8", std::nullopt},           {"#023c8g", std::nullopt},
        {"#", std::nullopt},                {"", std::nullopt},                 {nullptr, std::nullopt},
        {"rgb(1,2,3)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHexColor(c.text), c.color) << (c.text ? c.text : "(null)");
}

// The desktop's own default, read from a settings store in memory.
TEST(DesktopBackground, ReadsTheDesktopsDefaultColour)
{
    // A store in memory starts out empty, so the value read is the schema's default and not what
    // the user has chosen.
    QV::Test::ScopedEnv backend("GSETTINGS_BACKEND", "memory");
    EXPECT_EQ(DesktopBackgroundColor(), RGB(0x02, 0x3C, 0x88));
}

// The background settings in a key file of a temporary configuration folder,
// laid out as GLib's key-file store keeps it, so that the gsettings tool reads
// them back from there.
class DesktopWallpaper : public ::testing::Test {
protected:
    // Only the folder is made. The key file itself must not exist yet, since two tests take its
    // absence as proof that nothing was written.
    DesktopWallpaper() { std::filesystem::create_directories(keyFile.parent_path()); }
    // The store is set for the whole process. This runs before the members are destroyed, so the
    // setting never points into a folder that is already gone.
    ~DesktopWallpaper() override { SetDesktopSettingsStore({}); }

    // What the gsettings tool reads for the key; nothing when the tool is missing.
    std::optional<std::string> Read(const char* key)
    {
        // The tool runs as a process of its own and finds the file through XDG_CONFIG_HOME. That
        // has to be the config folder above keyFile, or it would read a different store.
        return QV::Test::ToolOutput("GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME='" + temp.Native("config") +
                                    "' gsettings get org.gnome.desktop.background " + key);
    }

    QV::Test::TempFolder temp;
    // Built from temp, which therefore has to be declared first.
    std::filesystem::path keyFile = temp.path / "config" / "glib-2.0" / "settings" / "keyfile";
};

TEST_F(DesktopWallpaper, WritesBothPicturesAsAFileUriAndTheCentredPlacement)
{
    SetDesktopSettingsStore({keyFile.string(), {}});
    const std::wstring path = temp.Wide("Quorvandale ä.bmp");
    ASSERT_EQ(SetDesktopWallpaper(path, WallpaperStyle::Centred), WallpaperResult::Set);
    // The space becomes %20 and the ä its two UTF-8 bytes, %C3%A4. The single quotes belong to the
    // way gsettings prints a string.
    const std::string uri = "'file://" + temp.Native("Quorvandale%20%C3%A4.bmp") + "'";
    // Without the tool only the reading back is skipped; the write has already been checked to
    // succeed.
    if (!Read("picture-uri"))
        GTEST_SKIP() << "gsettings is not installed";
    EXPECT_EQ(Read("picture-uri"), uri);
    EXPECT_EQ(Read("picture-uri-dark"), uri);
    EXPECT_EQ(Read("picture-options"), "'centered'");

    ASSERT_EQ(SetDesktopWallpaper(path, WallpaperStyle::Stretched), WallpaperResult::Set);
    EXPECT_EQ(Read("picture-options"), "'stretched'");
}
QV_TEST_STARTS_THREADS(DesktopWallpaper, WritesBothPicturesAsAFileUriAndTheCentredPlacement);

TEST_F(DesktopWallpaper, WithoutTheSchemaNothingIsWrittenAndTheAnswerSaysSo)
{
    std::filesystem::create_directories(temp.path / "schemas");
    // Two ways to lack the schema: a folder that is there but empty, and one that does not exist.
    // Both have to give the same answer.
    for (const std::string& folder : {temp.Native("schemas"), temp.Native("no such folder")}) {
        SetDesktopSettingsStore({keyFile.string(), folder});
        EXPECT_EQ(SetDesktopWallpaper(temp.Wide("w.bmp"), WallpaperStyle::Centred), WallpaperResult::NoSettings)
            << folder;
    }
    EXPECT_FALSE(std::filesystem::exists(keyFile));
}

TEST_F(DesktopWallpaper, ARelativePathHasNoFileUri)
{
    SetDesktopSettingsStore({keyFile.string(), {}});
    // A file URI needs an absolute path. The answer is Failed and not NoSettings, because here the
    // path is at fault and not the schema.
    EXPECT_EQ(SetDesktopWallpaper(L"relative/w.bmp", WallpaperStyle::Centred), WallpaperResult::Failed);
    EXPECT_FALSE(std::filesystem::exists(keyFile));
}

} // namespace
