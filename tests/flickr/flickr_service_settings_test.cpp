/*
 * Checks that the service settings load empty when nothing is stored, and then come back from a
 * section written through the registry archive in a temporary configuration folder.
 */
#include "flickr/flickr_service_settings.h"

#include <gtest/gtest.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"

namespace {

TEST(FlickrServiceSettings, AreEmptyUntilInstalledThenReadFromTheirSection)
{
    // The folder is declared first, so it outlives the variable that points to it.
    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    EXPECT_EQ(FlickrServiceSettings::Load(), FlickrServiceSettings());
    {
        // The block destroys the archive before Load reads the settings back.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(L"FlickrService"));
        archive.WriteString(L"ApiKey", L"0123456789abcdef0123456789abcdef");
        archive.WriteString(L"SharedSecret", L"fedcba9876543210");
        // Stored with a slash at the end, which Load drops.
        archive.WriteString(L"ApiAddress", L"https://api.example/");
        archive.WriteString(L"WebAddress", L"https://www.example");
        archive.EndWriteSection();
    }
    const FlickrServiceSettings loaded = FlickrServiceSettings::Load();
    EXPECT_EQ(loaded.ApiKey, L"0123456789abcdef0123456789abcdef");
    EXPECT_EQ(loaded.SharedSecret, L"fedcba9876543210");
    EXPECT_EQ(loaded.ApiAddress, L"https://api.example") << "paths are added to it";
    EXPECT_EQ(loaded.WebAddress, L"https://www.example");
    // FarmAddress was never written, and a missing value reads as empty.
    EXPECT_EQ(loaded.FarmAddress, L"");
}

} // namespace
