/*
 * Checks the parts that an upload is made of: the tag text, the settings with their stored options
 * and per-image texts, and UploadImage itself, which sends an image to a fake service and hands
 * back the photo id. The fixture for UploadImage owns the image, settings, status and id that its
 * Upload helper passes on, so a test changes those members and calls Upload, and what one call
 * leaves in them is there for the next. What was sent is read back from the requests that the
 * service recorded, down to decoding the JPEG.
 */
#include "flickr/flickr_upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/application.h"
#include "base/file.h"
#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "base/recording_status.h"
#include "base/stream_blob.h"
#include "flickr/flickr_service_settings.h"
#include "formats/format_services_install.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg_test_file.h"
#include "formats/load_any.h"
#include "formats/property_server_iptc.h"
#include "platform/text.h"
#include "platform/xmp_toolkit.h"
#include "tests/flickr/fake_flickr_service.h"
#include "support/test_labels.h"

namespace {

using QV::Platform::Utf8ToWide;
using QV::Platform::WideToUtf8;
using Names = std::vector<std::string>;

TEST(FormatUploadTagsTest, PiecesAreTrimmedJoinedBySpacesAndQuotedWhenTheyHoldOne)
{
    // In the first row the semicolons give four pieces. Trimming leaves "harbour at dawn",
    // "boats", an empty one and "fishing"; the empty one is dropped, and the first is quoted
    // because a space would otherwise split it into three tags.
    const struct {
        const wchar_t* tags;
        const wchar_t* sent;
    } cases[] = {
        {L"harbour at dawn;  boats ;;fishing", L"\"harbour at dawn\" boats fishing"},
        {L"", L""},
        {L" ; ;", L""},
        {L"one", L"one"},
        {L"a;b;", L"a b"},
        {L"\tNew York\t;Zürich", L"\"New York\" Zürich"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatUploadTags(c.tags), c.sent) << WideToUtf8(c.tags);
}

TEST(FlickrUploadSettingsTest, KeepsItsOptionsInTheSectionAndNeverThePerImageTexts)
{
    QV::Test::TempFolder home;
    FlickrUploadSettings defaults;
    {
        // Nothing was stored under this name, so loading finds no values and must leave the
        // defaults standing.
        CPropertyArchiveRegistry empty(Utf8ToWide(home.Native("none")), false);
        defaults.Load(empty);
    }
    EXPECT_FALSE(defaults.Resize);
    EXPECT_EQ(defaults.ResizeSize, 1024);
    EXPECT_TRUE(defaults.Public);
    EXPECT_FALSE(defaults.Private || defaults.Friends || defaults.Family);

    FlickrUploadSettings chosen;
    // Apart from Family, the options differ from their defaults, so one that is not stored or not
    // read back shows as a default below.
    chosen.Resize = true;
    chosen.ResizeSize = 1600;
    chosen.Private = true;
    chosen.Friends = true;
    chosen.Public = false;
    chosen.PhotoSetId = L"72157";
    chosen.Title = L"not kept";
    chosen.Save();
    // A fresh object, so its values can come only from what Save stored.
    FlickrUploadSettings read;
    read.Load();
    EXPECT_TRUE(read.Resize);
    EXPECT_EQ(read.ResizeSize, 1600);
    EXPECT_TRUE(read.Private);
    EXPECT_TRUE(read.Friends);
    EXPECT_FALSE(read.Family);
    EXPECT_FALSE(read.Public);
    EXPECT_EQ(read.PhotoSetId, L"72157");
    // The title belongs to one image. If it were kept, the next upload would start with the text
    // of another picture.
    EXPECT_EQ(read.Title, L"");
}

TEST(FlickrUploadSettingsTest, TextsOfAnImageComeFromItsMetadataOrItsFileName)
{
    // This test has no fixture to start the toolkit, which the metadata calls below need, so it
    // starts and ends it itself.
    QV::Platform::InitialiseXmpToolkit();
    QV::Image image;
    image.CreatePage(RECT{0, 0, 4, 3}, QV::PixelFormat24);
    FlickrUploadSettings settings;
    // The new image has no texts yet, so the title falls back to the file name without its folder
    // and extension.
    settings.FillFromImage(L"/photos/harbour.jpg", image);
    EXPECT_EQ(settings.Title, L"harbour");
    EXPECT_EQ(settings.FilePath, L"/photos/harbour.jpg");
    {
        CPropertyServerIPTC server(image);
        server.SetHeadline(L"Boats");
        server.SetSubject(L"sea; dawn");
        server.SetDescription(L"one\ntwo\rthree");
        // Hands the values set on the server over to the image, which is what FillFromImage reads
        // next.
        server.CopyToImage(image);
    }
    // The same settings object is filled again, so the headline also has to replace the title
    // "harbour" from the first call.
    settings.FillFromImage(L"/photos/harbour.jpg", image);
    EXPECT_EQ(settings.Title, L"Boats");
    EXPECT_EQ(settings.Tags, L"sea; dawn");
    // A lone line feed and a lone carriage return both become the pair of the two.
    EXPECT_EQ(settings.Description, L"one\r\ntwo\r\nthree");
    QV::Platform::TerminateXmpToolkit();
}

// The client against the fake service, with a stored token.
class UploadImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QV::Platform::InitialiseXmpToolkit();
        QV::InstallFormatServices();
    }
    static void TearDownTestSuite() { QV::Platform::TerminateXmpToolkit(); }

    UploadImageTest()
    {
        g_Application.ChangeSettings([](ApplicationSettings& s) { s.Flickr = FlickrAccount{L"1@N01", L"u", L"U", L"45-token"}; });
        settings = FlickrUploadSettings();
        settings.FilePath = L"/photos/harbour.jpg";
        // The size and its 4 to 3 shape are what the scaling test reckons with.
        image.CreatePage(RECT{0, 0, 40, 30}, QV::PixelFormat24);
    }
    ~UploadImageTest() override
    {
        // The account lives in the global application settings and would otherwise still be there
        // for tests that run later in the same process.
        g_Application.ChangeSettings([](ApplicationSettings& s) { s.Flickr = FlickrAccount(); });
    }

    // Sends the fixture's image with its current settings. The id comes back in photoId, and the
    // result tells whether the service took the photo.
    bool Upload()
    {
        CLoadAny loader(registry);
        return UploadImage(loader, image, settings, photoId, status);
    }
    QV::Test::ReceivedUpload OnlyUpload()
    {
        const auto uploads = service.Uploads();
        // An ASSERT cannot be used in a function that returns a value, so a wrong count is noted
        // here and an empty upload keeps the caller from reading past the end.
        EXPECT_EQ(uploads.size(), 1u);
        return uploads.empty() ? QV::Test::ReceivedUpload() : uploads[0];
    }
    // The size of the JPEG the upload carried.
    SIZE SentSize(const QV::Test::ReceivedUpload& upload)
    {
        const QV::Test::FormPart* photo = upload.Find("photo");
        if (photo == nullptr)
            return SIZE{0, 0};
        QV::Blob bytes;
        QV::StreamBlob stream(&bytes);
        DWORD written = 0;
        stream.Write(photo->value.data(), static_cast<DWORD>(photo->value.size()), &written);
        // The loader has to start at the first byte, and writing has moved the position to the
        // end.
        stream.Seek(FILE_BEGIN, 0);
        CLoadAny loader(registry);
        QV::Image sent;
        if (!loader.ReadImage(L"JPG", stream, sent, QV::g_NullStatus))
            return SIZE{0, 0};
        const RECT bounds = sent.GetBoundingRect();
        return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
    }

    const ImageLoaderRegistry registry;
    QV::Test::FakeFlickrService service;
    QV::Test::RecordingMessageBoxHost boxes;
    QV::Test::RecordingStatus status;
    FlickrUploadSettings settings;
    QV::Image image;
    std::wstring photoId;
};

QV_SUITE_STARTS_THREADS(UploadImageTest);

TEST_F(UploadImageTest, EmptyTextsAreNeitherSentNorSignedAndThePrivacyAlwaysIs)
{
    // Private has no form field of its own: it reaches the service as is_public being 0, with the
    // two exceptions for family and friends beside it.
    settings.Private = true;
    settings.Friends = true;
    settings.Family = true;
    settings.Public = false;
    ASSERT_TRUE(Upload()) << "the service checks the signature";
    EXPECT_EQ(photoId, L"1001");
    const auto upload = OnlyUpload();
    EXPECT_EQ(upload.request.method, "POST");
    // The order counts too: the signature follows the fields that it covers, and the photo comes
    // last. The empty title, description and tags are left out altogether.
    EXPECT_EQ(upload.Names(), (Names{"api_key", "auth_token", "is_public", "is_family", "is_friend", "api_sig", "photo"}));
    EXPECT_EQ(upload.Field("api_key"), QV::Test::kApiKey);
    EXPECT_EQ(upload.Field("auth_token"), "45-token");
    EXPECT_EQ(upload.Field("is_public"), "0");
    EXPECT_EQ(upload.Field("is_family"), "1");
    EXPECT_EQ(upload.Field("is_friend"), "1");
    EXPECT_EQ(upload.Find("photo")->filename, "/photos/harbour.jpg");
    EXPECT_NE(upload.Find("photo")->headers.find("Content-Type: image/jpeg"), std::string::npos);
    EXPECT_TRUE(boxes.shown.empty());
    // An upload carries no method parameter, so the service lists it under an empty name. One such
    // entry means that there was a single request.
    EXPECT_EQ(service.Methods(), (Names{""})) << "no set chosen, nothing added";
}

TEST_F(UploadImageTest, TheSignatureCoversEveryFieldAndASuccessAddsThePhotoToTheSet)
{
    settings.Title = L"Hafen & Boote";
    settings.Description = L"Früh am Morgen\r\nzweite Zeile";
    settings.Tags = L"harbour at dawn;  boats ;;fishing";
    settings.PhotoSetId = L"72157";
    service.Answer("flickr.photosets.addPhoto", "<rsp stat=\"ok\"></rsp>");
    ASSERT_TRUE(Upload()) << "the service checks the signature over every field";
    const auto upload = OnlyUpload();
    EXPECT_EQ(upload.Names(), (Names{"api_key", "auth_token", "title", "description", "tags", "is_public", "is_family",
                                     "is_friend", "api_sig", "photo"}));
    EXPECT_EQ(upload.Field("title"), "Hafen & Boote");
    EXPECT_EQ(upload.Field("description"), "Früh am Morgen\r\nzweite Zeile");
    EXPECT_EQ(upload.Field("tags"), "\"harbour at dawn\" boats fishing");
    EXPECT_EQ(upload.Field("is_public"), "1");
    // Reckoned again from the pairs that arrived, so a field that was sent but not signed, or
    // signed with other text, would give a different value.
    EXPECT_EQ(upload.Field("api_sig"), QV::Test::ExpectedSignature(upload.SignedPairs()));

    const auto calls = service.Calls();
    // The upload comes first, and the photo_id of the second call is the id that the upload's
    // answer brought.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].Param("method"), "flickr.photosets.addPhoto");
    EXPECT_EQ(calls[1].Param("photoset_id"), "72157");
    EXPECT_EQ(calls[1].Param("photo_id"), "1001");
    EXPECT_EQ(calls[1].Param("auth_token"), "45-token");
}

TEST_F(UploadImageTest, AQuoteOrLineBreakInThePathCannotBreakTheForm)
{
    // Unescaped, the quote would end the filename, and the two line breaks in a row would end the
    // part's headers, so the rest of the path would be read as the photo's content.
    settings.FilePath = L"/photos/a\"b\r\nContent-Type: text/html\r\n\r\n.jpg";
    ASSERT_TRUE(Upload());
    const auto upload = OnlyUpload();
    // The same seven parts as for an upload without texts, so the path has added none.
    ASSERT_EQ(upload.parts.size(), 7u);
    const QV::Test::FormPart& photo = upload.parts.back();
    // The quote becomes %22 and the line breaks become %0D%0A, while spaces, colons and slashes
    // stay readable.
    EXPECT_EQ(photo.filename, "/photos/a%22b%0D%0AContent-Type: text/html%0D%0A%0D%0A.jpg");
    EXPECT_EQ(photo.headers.find("text/html\r\n"), std::string::npos) << photo.headers;
    // The photo's bytes still begin where they should, as they decode to the full width of 40.
    EXPECT_EQ(SentSize(upload).cx, 40);
}

TEST_F(UploadImageTest, OnlyAnImageLargerThanTheSizeIsScaledDown)
{
    const struct {
        bool resize;
        int size;
        LONG width;
        // The size bounds the longer side. At 39 the width of 40 becomes 39 and the height 30 * 39
        // / 40 = 29.25, which is sent as 29. At 40 the image just fits and is left alone, and at
        // 100 it is not enlarged.
        LONG height;
    } cases[] = {
        {false, 20, 40, 30}, {true, 100, 40, 30}, {true, 40, 40, 30}, {true, 39, 39, 29}, {true, 20, 20, 15},
    };
    for (const auto& c : cases) {
        // A service of its own for each case receives that case's upload, so its list holds
        // exactly one entry.
        QV::Test::FakeFlickrService caseService;
        settings.Resize = c.resize;
        settings.ResizeSize = c.size;
        ASSERT_TRUE(Upload());
        const auto uploads = caseService.Uploads();
        ASSERT_EQ(uploads.size(), 1u);
        const SIZE sent = SentSize(uploads[0]);
        EXPECT_EQ(sent.cx, c.width) << "size " << c.size;
        EXPECT_EQ(sent.cy, c.height) << "size " << c.size;
    }
}

// A refusal shows the service's message, a request that brought no answer
// its reason, and a cancel nothing.
TEST_F(UploadImageTest, ARefusalOrAFailedRequestSaysWhyAndACancelNothing)
{
    service.AnswerUploads([](const QV::Test::ReceivedUpload&) { return QV::Test::Failure(3, "General upload failure"); });
    // A set is chosen on purpose: a client that went on after the refusal would show up with a
    // second call.
    settings.PhotoSetId = L"72157";
    EXPECT_FALSE(Upload());
    EXPECT_EQ(photoId, L"");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. General upload failure");
    EXPECT_EQ(service.Methods(), (Names{""})) << "nothing is added to the set";

    // Kept so that the fake's settings can be put back after the loop has replaced the address in
    // force.
    const FlickrServiceSettings working = GetFlickrServiceSettings();
    const struct {
        const char* name;
        std::wstring apiAddress;
        std::wstring reason;
    } failures[] = {
        {"nothing listens", QV::Test::ClosedAddress(), L"The host 127.0.0.1 cannot be reached (Connection refused)."},
        {"plain http elsewhere", L"http://192.0.2.1",
         L"The address is not an https address (plain http reaches only this computer)."},
        {"not set up", L"", L"The photo service is not set up: the settings section “FlickrService” has no ApiAddress."},
    };
    for (const auto& c : failures) {
        // Starts from the working settings, so the address is the one thing wrong in a case.
        FlickrServiceSettings broken = working;
        broken.ApiAddress = c.apiAddress;
        SetFlickrServiceSettings(broken);
        boxes.shown.clear();
        EXPECT_FALSE(Upload()) << c.name;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
        EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. " + c.reason) << c.name;
    }
    // The service must be reachable again before the cancel is tried, or the missing upload could
    // be put down to the last broken address.
    SetFlickrServiceSettings(working);
    // The one upload is the refused one; none of the three failures reached the service.
    EXPECT_EQ(service.Uploads().size(), 1u);

    boxes.shown.clear();
    status.cancelled = true;
    EXPECT_FALSE(Upload()) << "cancelled before the body went";
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(UploadImageTest, TheStoredIdIsReadByOtherProgramsFromXmpAndIptc)
{
    if (!QV::Test::ExifToolInstalled())
        GTEST_SKIP() << "exiftool is not installed";
    // Puts the id into the image's field and into its metadata, but not into a file: the id
    // reaches the disk with the write below.
    StoreFlickrId(image, L"5309");
    EXPECT_EQ(image.Flickr, L"5309");
    QV::Test::TempFolder folder;
    const std::string path = folder.Native("uploaded.jpg");
    {
        // The block closes the file and ends the loader before exiftool opens the same path.
        CLoadAny loader(registry);
        QV::CFile file;
        ASSERT_TRUE(file.OpenWrite(Utf8ToWide(path)));
        ASSERT_TRUE(loader.Write(L"JPG", file, image, QV::g_NullStatus));
        // Checked as well, since data may still be written when a file is closed and that can
        // fail.
        ASSERT_TRUE(file.Close(nullptr));
    }
    auto tags = QV::Test::ExifToolTags(path, {"-u", "-XMP-qv:Flickrid", "-IPTC:IPTC_ApplicationRecord_219"});
    EXPECT_EQ(tags["Flickrid"], "5309");
    EXPECT_EQ(tags["IPTC_ApplicationRecord_219"], "5309");
}

} // namespace
