/*
 * Checks that one call to InstallFlickrClient loads the stored service settings and connects the
 * operations behind the ui functions. The test stores two addresses, installs the client with a
 * recording download callback, and then goes through those functions while a message box host
 * records what is shown.
 */
#include "flickr/flickr_services_install.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "flickr/flickr_service_settings.h"
#include "tests/base/recording_message_box_host.h"
#include "ui/flickr_services.h"

namespace {

// Lives outside the test, so the callback needs no capture of a local.
std::vector<std::wstring> g_downloads;

TEST(InstallFlickrClient, TakesTheServiceSettingsAndFillsTheClientsOperations)
{
    g_downloads.clear();
    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(L"FlickrService"));
        archive.WriteString(L"WebAddress", L"https://www.example");
        archive.WriteString(L"ApiAddress", L"http://192.0.2.1");  // never asked: plain http off this computer
        archive.EndWriteSection();
    }
    QV::Test::RecordingMessageBoxHost boxes;
    QV::InstallFlickrClient([](const std::wstring& photoId) { g_downloads.push_back(photoId); });
    EXPECT_EQ(GetFlickrServiceSettings().WebAddress, L"https://www.example");

    FlickrPhoto photo;
    photo.owner = L"me";
    photo.id = L"5";
    EXPECT_EQ(QV::FlickrPhotoPageAddress(photo), L"https://www.example/photos/me/5");
    // Returns true although the settings are incomplete: the failure is reported in the box.
    EXPECT_TRUE(QV::OpenFlickrPhotoPage(L"5"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Only the two addresses were stored, so the other three settings are listed as absent.
    EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. The photo service is not set up: the settings "
                                   L"section “FlickrService” has no ApiKey, SharedSecret, FarmAddress.")
        << "the client's own call, which asks nothing of a service that is not set up";
    EXPECT_TRUE(QV::DownloadFlickrPhoto(L"7"));
    EXPECT_EQ(g_downloads, std::vector<std::wstring>{L"7"});

    // The operations and the settings both outlive this test, so both are emptied for later ones.
    QV::InstallFlickrServices(QV::FlickrServices{});
    SetFlickrServiceSettings(FlickrServiceSettings());
}

} // namespace
