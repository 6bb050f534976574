/*
 * Checks the addresses built from a photo's fields and the installed service settings: the image,
 * the thumbnail and the photo's web page. The settings outlive a test, so each one installs its
 * example addresses before it asks for an address and puts default settings back at its end.
 */
#include "flickr/response.h"

#include <gtest/gtest.h>

#include "flickr/flickr_service_settings.h"

namespace {

TEST(PhotoInfoResponse, TheImageAddressUsesTheOriginalSecretWhenThereIsOne)
{
    FlickrServiceSettings settings;
    settings.FarmAddress = L"https://farm%s.images.example";
    SetFlickrServiceSettings(settings);
    PhotoInfoResponse info;
    info.id = L"2733";
    info.secret = L"123456";
    info.server = L"12";
    info.farm = L"3";
    info.originalsecret = L"1bc09ce34a";
    EXPECT_EQ(info.GetImageUrl(), L"https://farm3.images.example/12/2733_1bc09ce34a_o.jpg");
    info.originalsecret.clear();
    EXPECT_EQ(info.GetImageUrl(), L"https://farm3.images.example/12/2733_123456.jpg");

    FlickrPhoto photo;
    photo.id = L"99";
    photo.secret = L"ab";
    photo.server = L"7";
    photo.farm = L"1";
    EXPECT_EQ(GetThumbnailUrl(photo), L"https://farm1.images.example/7/99_ab_t.jpg");
    // The answer decides the path, never the host.
    photo.farm = L"1.elsewhere.example/";
    EXPECT_EQ(GetThumbnailUrl(photo), L"/7/99_ab_t.jpg");
    photo.farm = L"1";
    photo.id = L"../../x";
    // Each slash of the id becomes %2F, so the id stays one path segment and cannot climb out of
    // /7/.
    EXPECT_EQ(GetThumbnailUrl(photo), L"https://farm1.images.example/7/..%2F..%2Fx_ab_t.jpg");
    SetFlickrServiceSettings(FlickrServiceSettings());
}

TEST(GetPhotoPageAddress, IsThePhotosPathOfTheOwnerOnTheWebSite)
{
    FlickrServiceSettings settings;
    settings.WebAddress = L"https://www.example";
    SetFlickrServiceSettings(settings);
    FlickrPhoto photo;
    photo.owner = L"owner@N00";
    photo.id = L"123";
    EXPECT_EQ(GetPhotoPageAddress(photo), L"https://www.example/photos/owner@N00/123");
    photo.owner = L"a/b?c";
    // The slash and the question mark are escaped, while the @ of owner@N00 above passes
    // unchanged.
    EXPECT_EQ(GetPhotoPageAddress(photo), L"https://www.example/photos/a%2Fb%3Fc/123");
    SetFlickrServiceSettings(FlickrServiceSettings());
}

} // namespace
