/*
 * Checks the link between the interface and a photo service client that is installed at run time,
 * and the object that holds the picture of interest. Without a client the calls fail with a
 * message box; once handlers are installed, the same calls reach them. The last test covers the
 * two steps of a picture change: storing it, then firing the event.
 */
#include "ui/flickr_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/base/recording_message_box_host.h"

namespace {

// Filled by the handlers below, which capture nothing and so need storage outside the test body.
std::vector<std::wstring> g_opened;
std::vector<std::wstring> g_downloaded;

TEST(FlickrServicesTest, UntilTheClientInstallsThemTheUserHearsTheServiceIsNotAvailable)
{
    // Collects message boxes, so that the test can count them and read their text.
    QV::Test::RecordingMessageBoxHost boxes;
    EXPECT_FALSE(QV::OpenFlickrPhotoPage(L"123"));
    EXPECT_FALSE(QV::DownloadFlickrPhoto(L"123"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, L"The photo service is not available.");
    FlickrPhoto photo;
    photo.owner = L"o";
    photo.id = L"9";
    // Asking for an address fails silently: the count of boxes is still 2 at the end.
    EXPECT_EQ(QV::FlickrPhotoPageAddress(photo), L"") << "no page without the client";

    QV::FlickrServices services;
    services.OpenFlickrPhotoPage = [](const std::wstring& id) { g_opened.push_back(id); };
    services.DownloadFlickrPhoto = [](const std::wstring& id) { g_downloaded.push_back(id); };
    services.PhotoPageAddress = [](const FlickrPhoto& photo) { return L"page of " + photo.id; };
    QV::InstallFlickrServices(services);
    EXPECT_TRUE(QV::OpenFlickrPhotoPage(L"7"));
    EXPECT_TRUE(QV::DownloadFlickrPhoto(L"8"));
    EXPECT_EQ(QV::FlickrPhotoPageAddress(photo), L"page of 9");
    // Takes the handlers out again, since an installed set would otherwise stay in place for later
    // tests in the same process.
    QV::InstallFlickrServices(QV::FlickrServices{});
    EXPECT_EQ(g_opened, (std::vector<std::wstring>{L"7"}));
    EXPECT_EQ(g_downloaded, (std::vector<std::wstring>{L"8"}));
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST(FlickrServicesTest, APhotoIdIsANumberOfAtMostTwentyDigits)
{
    // Twenty digits pass and twenty-one do not. Signs, blanks and digits outside ASCII are refused
    // too, even where a Unicode-aware test would call them digits.
    const struct {
        const wchar_t* text;
        bool id;
    } cases[] = {
        {L"192063443", true}, {L"0", true},   {L"12345678901234567890", true}, {L"123456789012345678901", false},
        {L"", false},         {L"12a", false}, {L" 12", false},                {L"-12", false},
        {L"1\u0663", false},  // an Arabic-Indic digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::IsFlickrPhotoId(c.text), c.id) << testing::PrintToString(std::wstring(c.text));
}

struct Panel {
    int changes = 0;
    std::wstring title;
    PictureOfInterest* source = nullptr;
    // Reads through source because the event carries no photo; the new one must be stored before
    // the event fires.
    void OnChange()
    {
        ++changes;
        title = source->GetPhoto().title;
    }
};

TEST(PictureOfInterestTest, SubscribersReadTheNewPhotoWhenTheEventFires)
{
    PictureOfInterest interest;
    Panel panel{0, L"", &interest};
    interest.m_changeEvent.Add(&panel, &Panel::OnChange);
    FlickrPhoto photo;
    photo.id = L"42";
    photo.title = L"Harbour";
    QV::Image picture;
    picture.CreatePage(RECT{0, 0, 3, 2}, QV::PixelFormat24);
    interest.SetPicture(photo, picture);
    EXPECT_EQ(panel.changes, 0) << "the main window fires the event on its own thread";
    interest.m_changeEvent.Invoke();
    EXPECT_EQ(panel.changes, 1);
    EXPECT_EQ(panel.title, L"Harbour");
    EXPECT_EQ(interest.GetPicture().GetFirstPage().GetWidth(), 3);
}

} // namespace
