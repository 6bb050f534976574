/*
 * Runs the download code of FlickrThread against a fake photo service and checks three things
 * afterwards: what lies in the target folder, which requests the service recorded, and which
 * message boxes were shown. A test first sets the answer to flickr.photos.getInfo and the image's
 * reply, then starts a download, which asks for the photo's information and then for the image at
 * the address built from it. Service settings and transfer limits are set through free functions
 * rather than on the thread object, so they must be in place before the download starts. Calls and
 * boxes pile up in the fixture's recorders, which is why loops clear the boxes and count calls
 * from a remembered size.
 */
#include "flickr/photo_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/full_file_system.h"
#include "base/recording_message_box_host.h"
#include "base/recording_status.h"
#include "flickr/flickr_thread.h"
#include "flickr/internet_stream.h"
#include "formats/image_loader_registry.h"
#include "formats/fixture_bytes.h"
#include "formats/jpeg_fixture.h"
#include "formats/jpeg_test_file.h"
#include "formats/xmp_toolkit_fixture.h"
#include "platform/text.h"
#include "tests/flickr/fake_flickr_service.h"
#include "support/test_labels.h"

namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// The service's information on photo 123, whose image is
// "/farm1/2/<id>_abc.jpg".
std::string PhotoInfo(const std::string& id, const std::string& title, const std::string& description)
{
    // Farm, server and secret are fixed, so the id alone decides the image's path: "123" leads to
    // "/farm1/2/123_abc.jpg", and "../x" to "/farm1/2/..%2Fx_abc.jpg". The texts go into the XML
    // unescaped, so a caller must pass none with "<" or "&".
    return "<rsp stat=\"ok\"><photo id=\"" + id + "\" secret=\"abc\" server=\"2\" farm=\"1\"><title>" + title +
           "</title><description>" + description +
           "</description><tags><tag id=\"1\">sea</tag><tag "
           "id=\"2\">boats</tag></tags></photo></rsp>";
}

// An empty name stands for a refused address. The checks have to apply to the decoded segment:
// "..%2Fx.jpg" holds no slash as written, but decodes to "../x.jpg". The query and fragment must
// go before the last slash is looked for, or "a%20b.jpg?size=/x#/y" would give "y" instead of "a
// b.jpg".
TEST(DownloadPhoto, TheFileNameIsTheAddresssLastSegmentWhenItIsAPlainName)
{
    const struct {
        const wchar_t* address;
        const wchar_t* name;
    } cases[] = {
        {L"https://farm1.example/2/123_abc.jpg", L"123_abc.jpg"},
        {L"https://farm1.example/2/a%20b.jpg?size=/x#/y", L"a b.jpg"},
        {L"https://farm1.example/2/..%2Fx.jpg", L""},
        {L"https://farm1.example/2/..%5Cx.jpg", L""},
        {L"https://farm1.example/2/%2E%2E", L""},
        {L"https://farm1.example/2/.", L""},
        {L"https://farm1.example/2/", L""},
        {L"https://farm1.example/2/c%3A.jpg", L""},
        {L"https://farm1.example/2/x.jpg%3Astream", L""},
        {L"https://farm1.example/2/a%00.jpg", L""},
        {L"https://farm1.example/2/a%3F.jpg", L""},
    };
    // EXPECT rather than ASSERT lets the remaining addresses run after a mismatch, and the address
    // in the message tells which one it was.
    for (const auto& c : cases)
        EXPECT_EQ(DownloadFileName(c.address), c.name) << QV::Platform::WideToUtf8(c.address);
}

// Gives each test its own temporary folder, fake service, box recorder and thread object, as
// GoogleTest builds a new fixture per test. Downloads go to the subfolder "folder", one level
// below the temporary root, so that a name that climbs out with "../" would land where a test can
// still look for it.
class FlickrThreadDownloadTest : public QV::Test::XmpToolkitTest {
protected:
    FlickrThreadDownloadTest()
    {
        // The members are built before this body runs, so the service already has its address. The
        // current settings are read first and just the farm address is changed, which keeps the
        // others. The "%s" takes the farm from the photo's information: farm "1" gives "/farm1".
        FlickrServiceSettings settings = GetFlickrServiceSettings();
        settings.FarmAddress = service.Address() + L"/farm%s";
        SetFlickrServiceSettings(settings);
        fs::create_directories(temp.path / "folder");
    }

    // A photo written by another program, with its own headline, caption and
    // keyword.
    std::string PhotoFromAnotherProgram()
    {
        // Needs exiftool, so a test must check that it is installed before calling this. The file
        // is made beside "folder", not in it, so that it does not turn up in FolderNames().
        const QV::Test::Bytes jpeg = QV::Test::BuildJpeg(QV::Test::JpegFixture{.width = 20, .height = 10});
        const std::string path = temp.Native("source.jpg");
        QV::Test::WriteText(path, std::string(jpeg.begin(), jpeg.end()));
        // Each text is written to both IPTC and XMP, so a download that updates one set and
        // forgets the other is noticed. "-overwrite_original" keeps exiftool from leaving a backup
        // copy of the source.
        QV::Test::ExifToolTags(path, {"-q", "-overwrite_original", "-IPTC:Headline=The harbour at dawn, from the pier",
                                      "-XMP-photoshop:Headline=The harbour at dawn, from the pier",
                                      "-IPTC:Caption-Abstract=Boats", "-XMP-dc:Description=Boats", "-IPTC:Keywords=sea",
                                      "-XMP-dc:Subject=sea"});
        return QV::Test::ReadText(path);
    }
    // The directory's order is unspecified, so a comparison with a fixed list holds for at most
    // one name. Stray partial or temporary files would show up here too.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path / "folder"))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // exiftool's reading of the file's texts, IPTC's and XMP's apart (both
    // have a "Headline", and without "-a" exiftool shows only one); the photo id
    // is IPTC's "IPTC_ApplicationRecord_219" and XMP's "Flickrid".
    struct Texts {
        std::map<std::string, std::string> iptc;
        std::map<std::string, std::string> xmp;
    };
    Texts Read(const std::string& path)
    {
        // "-sep |" joins a list tag's values, so the keywords sea and boats read as "sea|boats".
        // "-u" makes exiftool show tags it has no name for, without which the photo id in IPTC
        // would be missing.
        return {QV::Test::ExifToolTags(path, {"-a", "-sep", "|", "-u", "-IPTC:all"}),
                QV::Test::ExifToolTags(path, {"-a", "-sep", "|", "-XMP:all"})};
    }

    QV::Test::TempFolder temp;
    QV::Test::FakeFlickrService service;
    // Records each box and gives `answer` as the user's reply, so a test must set it before a
    // download that may ask.
    QV::Test::RecordingMessageBoxHost boxes;
    ImageLoaderRegistry registry;
    // Stands after `registry` because members are initialised in the order of their declaration
    // and this one's initialiser uses it.
    QV::RefPtr<QV::RefObj<FlickrThread>> thread{new QV::RefObj<FlickrThread>(registry, nullptr, nullptr)};
    QV::Test::RecordingStatus status;
};

QV_SUITE_STARTS_THREADS(FlickrThreadDownloadTest);

// A shorter service text keeps the file's own, a longer or equally long one
// replaces it, the photo id is always written; a second download of the photo
// replaces the file once the user agrees.
TEST_F(FlickrThreadDownloadTest, LongerServiceTextsReplaceTheFilesTheIdIsAlwaysWrittenAndASecondDownloadAsks)
{
    if (!QV::Test::ExifToolInstalled())
        GTEST_SKIP() << "exiftool is not installed (libimage-exiftool-perl)";
    // The image carries a headline of 34 characters and a caption of 5. The service's title
    // "Harbour" has 7 and loses; its description has 28 and wins.
    service.ServeFile("/farm1/2/123_abc.jpg", PhotoFromAnotherProgram());
    service.Answer("flickr.photos.getInfo", PhotoInfo("123", "Harbour", "Fishing boats in the morning"));

    const std::wstring written = thread->DownloadPhotoById(L"123", temp.Wide("folder"), status);
    EXPECT_EQ(written, temp.Wide("folder/123_abc.jpg"));
    // The first call is the request for the information, before the image's. The signature comes
    // last, after the parameters in alphabetical order.
    EXPECT_EQ(service.Calls().front().Names(), (Names{"api_key", "auth_token", "method", "photo_id", "api_sig"}));
    EXPECT_FALSE(status.Of(L"Progress").empty());
    Texts texts = Read(temp.Native("folder/123_abc.jpg"));
    EXPECT_EQ(texts.iptc["Headline"], "The harbour at dawn, from the pier");
    EXPECT_EQ(texts.xmp["Headline"], "The harbour at dawn, from the pier");
    EXPECT_EQ(texts.iptc["Caption-Abstract"], "Fishing boats in the morning");
    EXPECT_EQ(texts.xmp["Description"], "Fishing boats in the morning");
    // The file's keyword and the service's tags are merged: "sea" is in both and appears once,
    // "boats" is added.
    EXPECT_EQ(texts.iptc["Keywords"], "sea|boats");
    EXPECT_EQ(texts.xmp["Subject"], "sea|boats");
    EXPECT_EQ(texts.iptc["IPTC_ApplicationRecord_219"], "123");
    EXPECT_EQ(texts.xmp["Flickrid"], "123");
    EXPECT_EQ(QV::Test::ExifToolTags(temp.Native("folder/123_abc.jpg"), {"-ImageWidth"})["ImageWidth"], "20");

    // The picture of interest comes with its secret.
    EXPECT_TRUE(boxes.shown.empty());
    // This title has 38 characters against the file's 34, so now the headline has to change as
    // well.
    service.Answer("flickr.photos.getInfo",
                   PhotoInfo("123", "The harbour at dawn, from the old pier", "Fishing boats in the morning"));
    boxes.answer = IDYES;
    EXPECT_EQ(thread->DownloadCurrentPhoto(L"123", L"abc", temp.Wide("folder"), status), written);
    // ASSERT, because the next lines index the first box. One box also means that no error
    // followed the question.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"A file named “123_abc.jpg” already exists in “" + temp.Wide("folder") +
                                       L"”. Do you want to replace it?");
    // The mask leaves just the button set, so the icon and default button may differ without
    // failing the test.
    EXPECT_EQ(boxes.shown[0].style & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    // The image is the last request, so the information request that belongs to it is the one
    // before, which is read next.
    EXPECT_EQ(service.Calls().back().path, "/farm1/2/123_abc.jpg");
    const QV::Test::HttpRequest info = service.Calls()[service.Calls().size() - 2];
    EXPECT_EQ(info.Names(), (Names{"api_key", "auth_token", "method", "photo_id", "secret", "api_sig"}));
    EXPECT_EQ(info.Param("secret"), "abc");
    texts = Read(temp.Native("folder/123_abc.jpg"));
    EXPECT_EQ(texts.iptc["Headline"], "The harbour at dawn, from the old pier");
    EXPECT_EQ(texts.xmp["Headline"], "The harbour at dawn, from the old pier");
    EXPECT_EQ(texts.iptc["IPTC_ApplicationRecord_219"], "123");
    // The replacement took the old name, with no second copy or temporary file left beside it.
    EXPECT_EQ(FolderNames(), Names{"123_abc.jpg"});
}

// Nothing is written for an answer without a photo, an image that cannot be
// fetched or decoded, a transfer cancelled before its first block, a name
// that leaves the folder, or without a folder; each but the cancel says why.
TEST_F(FlickrThreadDownloadTest, AFailedOrUnsafeDownloadWritesNothingAndSaysWhy)
{
    const QV::Test::Bytes jpeg = QV::Test::BuildJpeg(QV::Test::JpegFixture{.width = 20, .height = 10});
    const std::string image(jpeg.begin(), jpeg.end());
    service.ServeFile("/farm1/2/123_abc.jpg", image);
    service.ServeFile("/farm1/2/9_abc.jpg", "not an image");
    // A valid image is served under this path so that the download gets past fetching and
    // decoding, and the name is the one thing left to refuse.
    service.ServeFile("/farm1/2/..%2Fx_abc.jpg", image);
    const std::wstring cannot = L"The photo could not be downloaded: ";
    const struct {
        const char* name;
        std::string answer;
        bool cancel;
        std::string folder;
        // Null means that the download stops after the information request, so one call is
        // expected instead of two. The cases with a bad name or no folder do have a path here,
        // since those refusals come after the image was requested.
        const char* fetched; // the image's path, when it is requested
        std::wstring box;    // the error box's text, when one is shown
    } cases[] = {
        {"refused", QV::Test::Failure(1, "Photo not found"), false, "folder", nullptr,
         L"Request to Flicker server failed. Photo not found"},
        {"missing image", PhotoInfo("404", "t", "d"), false, "folder", "/farm1/2/404_abc.jpg",
         L"Request to Flicker server failed. The server answered with HTTP status 404."},
        {"no image", PhotoInfo("9", "t", "d"), false, "folder", "/farm1/2/9_abc.jpg",
         cannot + L"what the service sent is not an image."},
        {"cancelled", PhotoInfo("123", "t", "d"), true, "folder", "/farm1/2/123_abc.jpg", L""},
        {"leaves the folder", PhotoInfo("../x", "t", "d"), false, "folder", "/farm1/2/..%2Fx_abc.jpg",
         cannot + L"the service's address does not end in a plain file name."},
        {"no folder", PhotoInfo("123", "t", "d"), false, "", "/farm1/2/123_abc.jpg",
         cannot + L"no folder is open to take it."},
    };
    for (const auto& c : cases) {
        service.Answer("flickr.photos.getInfo", c.answer);
        // Set anew for each case, or the cancelled one would also stop those after it.
        status.cancelled = c.cancel;
        boxes.shown.clear();
        // The service's list keeps growing over the cases, so each one counts from here.
        const std::size_t before = service.Calls().size();
        const std::wstring folder = c.folder.empty() ? std::wstring() : temp.Wide(c.folder);
        EXPECT_EQ(thread->DownloadPhotoById(L"123", folder, status), L"") << c.name;
        const std::vector<QV::Test::HttpRequest> calls = service.Calls();
        ASSERT_EQ(calls.size() - before, c.fetched ? 2u : 1u) << c.name;
        if (c.fetched) {
            EXPECT_EQ(calls.back().path, c.fetched) << c.name;
        }
        EXPECT_TRUE(FolderNames().empty()) << c.name;
        std::vector<std::wstring> shown;
        for (const auto& box : boxes.shown)
            shown.push_back(box.text);
        // Comparing whole lists also catches a second box, and for the cancelled case any box at
        // all.
        EXPECT_EQ(shown, c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.box}) << c.name;
    }
    // "../x_abc.jpg" taken from "folder" would end up here, outside what FolderNames() sees.
    EXPECT_FALSE(fs::exists(temp.path / "x_abc.jpg"));
    EXPECT_FALSE(fs::exists(temp.path / "123_abc.jpg"));

    // Without its settings the service is not asked at all.
    SetFlickrServiceSettings(FlickrServiceSettings());
    status.cancelled = false;
    boxes.shown.clear();
    const std::size_t before = service.Calls().size();
    EXPECT_EQ(thread->DownloadPhotoById(L"123", temp.Wide("folder"), status), L"");
    // An unchanged count shows that the missing settings were noticed before any request went out.
    EXPECT_EQ(service.Calls().size(), before);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. The photo service is not set up: the settings "
                                   L"section “FlickrService” has no ApiKey, SharedSecret, ApiAddress, WebAddress, "
                                   L"FarmAddress.");
}

// A transfer that breaks off, or that a limit cuts off, writes nothing: the
// file already there keeps every byte, and the box says why. The user is not
// asked about the file, as there is nothing to put in its place. Without a
// Content-Length, a chunked body cut short fails in its transfer, and one that
// the server closed early fails as a picture that does not reach its end.
TEST_F(FlickrThreadDownloadTest, ABrokenTransferLeavesTheExistingFileAsItWas)
{
    using Ending = QV::Test::HttpReply::Ending;
    // The file in place is 30 by 20 and the served one 200 by 150, so their bytes differ and a
    // replacement cannot pass unnoticed.
    const QV::Test::Bytes earlier = QV::Test::BuildJpeg(QV::Test::JpegFixture{.width = 30, .height = 20});
    QV::Test::WriteBytes(temp.path / "folder" / "123_abc.jpg", earlier);
    const QV::Test::Bytes jpeg = QV::Test::BuildJpeg(QV::Test::JpegFixture{.width = 200, .height = 150});
    const std::string photo(jpeg.begin(), jpeg.end());
    const QV::Platform::InternetLimits kUsual = FlickrTransferLimits().photo;
    const std::wstring failed = L"Request to Flicker server failed. ";
    const struct {
        const char* name;
        // The values are status, body, whether a Content-Length is sent, ending, cut position and
        // chunking. "cut off" announces the full size and sends half, so the box can name both
        // numbers; the cases without a length have no total to name.
        QV::Test::HttpReply reply;
        // Milliseconds, then bytes. Each limit case tightens one and leaves the other as usual, so
        // it is clear which one struck. The trickling answer sends a byte about every 20 ms after
        // its first half, so 300 ms pass while data still arrives: the limit covers the whole
        // transfer, not a pause. The endless one repeats the photo and passes twice its size in
        // the third copy.
        QV::Platform::InternetLimits limits;
        std::wstring box;
    } cases[] = {
        {"cut off", {200, photo, true, Ending::Cut, photo.size() / 2}, kUsual,
         failed + L"The answer broke off after " + std::to_wstring(photo.size() / 2) + L" of " +
             std::to_wstring(photo.size()) + L" bytes."},
        {"chunked, cut off", {200, photo, false, Ending::Cut, photo.size() / 2, true}, kUsual,
         failed + L"The answer broke off before its end."},
        {"closed early without a length", {200, photo, false, Ending::Cut, photo.size() / 2}, kUsual,
         L"The photo could not be downloaded: the picture the service sent breaks off before its end."},
        {"trickles", {200, photo, false, Ending::Trickle, photo.size() / 2}, {300, kUsual.bytes},
         failed + L"The answer did not arrive in full within 300 milliseconds."},
        {"never ends", {200, photo, false, Ending::Endless}, {kUsual.milliseconds, 2 * photo.size()},
         failed + L"The answer is larger than " + std::to_wstring(2 * photo.size()) + L" bytes."},
    };
    service.Answer("flickr.photos.getInfo", PhotoInfo("123", "Harbour", "Boats"));
    // With a yes ready, a question asked by mistake would let the file be replaced, and the byte
    // comparison would fail.
    boxes.answer = IDYES;
    for (const auto& c : cases) {
        FlickrTransferLimits limits;
        limits.photo = c.limits;
        SetFlickrTransferLimits(limits);
        service.ServeReply("/farm1/2/123_abc.jpg", c.reply);
        boxes.shown.clear();
        EXPECT_EQ(thread->DownloadPhotoById(L"123", temp.Wide("folder"), status), L"") << c.name;
        EXPECT_EQ(QV::Test::ReadBytes(temp.path / "folder" / "123_abc.jpg"), earlier) << c.name;
        EXPECT_EQ(FolderNames(), Names{"123_abc.jpg"}) << c.name;
        // One box, which is then shown to be the error, so the question about the existing file
        // was not asked.
        ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
        EXPECT_EQ(boxes.shown[0].text, c.box) << c.name;
    }
    // The same picture whole, chunked and without a length, is written.
    FlickrTransferLimits usual;
    // The last case left a byte limit of twice the photo's size in force; the default limits
    // return before the good transfers.
    SetFlickrTransferLimits(usual);
    for (const bool chunked : {true, false}) {
        service.ServeReply("/farm1/2/123_abc.jpg", {200, photo, false, Ending::Whole, 0, chunked});
        boxes.shown.clear();
        EXPECT_EQ(thread->DownloadPhotoById(L"123", temp.Wide("folder"), status), temp.Wide("folder/123_abc.jpg"));
        EXPECT_EQ(boxes.shown.size(), 1u) << "only the question";
        EXPECT_NE(QV::Test::ReadBytes(temp.path / "folder" / "123_abc.jpg"), earlier);
        // Puts the earlier file back, so that the second round meets the same existing file and
        // its comparison means something.
        QV::Test::WriteBytes(temp.path / "folder" / "123_abc.jpg", earlier);
    }
    SetFlickrTransferLimits(FlickrTransferLimits());
}

TEST_F(FlickrThreadDownloadTest, AnExistingFileStaysWhenTheUserKeepsIt)
{
    const QV::Test::Bytes earlier = QV::Test::BuildJpeg(QV::Test::JpegFixture{.width = 30, .height = 20});
    QV::Test::WriteBytes(temp.path / "folder" / "123_abc.jpg", earlier);
    const QV::Test::Bytes jpeg = QV::Test::BuildJpeg(QV::Test::JpegFixture{.width = 20, .height = 10});
    service.ServeFile("/farm1/2/123_abc.jpg", std::string(jpeg.begin(), jpeg.end()));
    service.Answer("flickr.photos.getInfo", PhotoInfo("123", "Harbour", "Boats"));
    boxes.answer = IDNO;
    // A refusal returns an empty path just as a failure does; what sets it apart is the single
    // yes/no box with no error after it.
    EXPECT_EQ(thread->DownloadPhotoById(L"123", temp.Wide("folder"), status), L"");
    ASSERT_EQ(boxes.shown.size(), 1u) << "the question, and no error";
    EXPECT_EQ(boxes.shown[0].style & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(QV::Test::ReadBytes(temp.path / "folder" / "123_abc.jpg"), earlier);
    EXPECT_EQ(FolderNames(), Names{"123_abc.jpg"});
}

// A download onto a full disk writes nothing, and the box gives the system's
// reason rather than what the JPEG writer made of the refused write.
TEST_F(FlickrThreadDownloadTest, ADownloadOntoAFullDiskWritesNothingAndSaysWhy)
{
    // Mounting a file system needs rights that a test run may lack, hence the skip.
    const QV::Test::FullFileSystem full;
    if (!full.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const QV::Test::Bytes jpeg = QV::Test::BuildJpeg(QV::Test::JpegFixture{.width = 20, .height = 10});
    service.ServeFile("/farm1/2/123_abc.jpg", std::string(jpeg.begin(), jpeg.end()));
    service.Answer("flickr.photos.getInfo", PhotoInfo("123", "Harbour", "Boats"));
    // The empty name gives the small file system's own folder as the target.
    EXPECT_EQ(thread->DownloadPhotoById(L"123", full.folder.Wide(""), status), L"");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"The photo could not be downloaded: “" + full.folder.Wide("123_abc.jpg") +
                                       L"” cannot be written (No space left on device).");
    // "filler" is what takes up the space. Finding it alone shows that the failed write left no
    // empty or partial photo behind.
    EXPECT_EQ(full.Names(), Names{"filler"});
}

} // namespace
