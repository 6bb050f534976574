/*
 * Drives the two upload calls of FlickrThread, one for the open image and one for the selected
 * files of a folder, against a fake photo service. A recording fake takes the place of the
 * dialogs, the progress window and the browser. The fixture stores an account and scripts the
 * service's answers, then a test sets what the dialog changes or how the service replies, runs the
 * upload and looks at what was left behind: the requests, the image or file, the message boxes and
 * the opened addresses. The expected ids follow the order of acceptance: 1001 for the first
 * upload, 1002 for the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/recording_status.h"
#include "base/scoped_env.h"
#include "browser/image_state.h"
#include "flickr/flickr_thread.h"
#include "flickr/flickr_upload.h"
#include "flickr/flickr_upload_windows.h"
#include "folder/folder.h"
#include "formats/fixture_bytes.h"
#include "formats/format_services_install.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg_test_file.h"
#include "formats/load_any.h"
#include "formats/property_server_iptc.h"
#include "formats/tiff_fixture.h"
#include "platform/text.h"
#include "platform/xmp_toolkit.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/flickr/fake_flickr_service.h"
#include "support/test_labels.h"
#include "tests/base/tool_output.h"

namespace {

using QV::Platform::Utf8ToWide;
using QV::Platform::WideToUtf8;

// The user name here has to turn up in the status text that the dialog is given, as "Uploading for
// user: walker".
const char kUploadStatus[] = "<rsp stat=\"ok\"><user id=\"1@N01\"><username>walker</username>"
                             "<bandwidth max=\"3000\" used=\"1000\" /><filesize max=\"5242880\" /></user></rsp>";
// The id 72157 travels twice: to the dialog in the list of sets, and back as the PhotoSetId that
// the dialog chose.
const char kSets[] = R"(<rsp stat="ok"><photosets><photoset id="72157"><title>Trip</title></photoset></photosets></rsp>)";

// The dialogs confirm with what `edit` sets; the progress reports into a
// status the test can cancel; the browser records the pages and visits them
// with `visit` when there is one.
class FakeUploadWindows final : public IFlickrUploadWindows {
public:
    bool RunUploadDialog(FlickrUploadSettings& settings, const std::wstring& uploadStatus,
                         const ImageState& imageState) override
    {
        // This dialog can take the path from the image state. The multi dialog below is given no
        // image, so it leaves FilePath to the caller.
        settings.FilePath = imageState.GetFilePath();
        return Run(settings, uploadStatus);
    }
    bool RunMultiUploadDialog(FlickrUploadSettings& settings, const std::wstring& uploadStatus) override
    {
        return Run(settings, uploadStatus);
    }
    std::unique_ptr<IImageStateWindows::Progress> ShowProgress() override
    {
        // Counted so that a test can show that a cancelled dialog opens no progress: after one
        // confirmed and one cancelled run it is still 1.
        ++progressShown;
        // Successive runs report into the same status, so their records add up unless a test
        // replaces it in between.
        return std::make_unique<Progress>(status);
    }
    bool OpenInBrowser(const std::wstring& address) override
    {
        // Recorded before the visit, so an address shows up in the list even if visiting it fails.
        // Without a visit function the browser counts as having opened.
        opened.push_back(address);
        return !visit || visit(address);
    }

    std::function<void(FlickrUploadSettings&)> edit;
    std::function<bool(const std::wstring&)> visit;
    // What both dialogs return. With false the edit function has still run, as in a dialog that
    // was filled in and then cancelled.
    bool confirm = true;
    std::vector<std::wstring> uploadStatuses;
    std::vector<std::wstring> setIds;
    int progressShown = 0;
    QV::Test::RecordingStatus status;
    std::vector<std::wstring> opened;

private:
    // Holds a reference to the fake's status, not a copy, so the fake windows must outlive the
    // progress they hand out.
    struct Progress final : IImageStateWindows::Progress {
        explicit Progress(QV::IStatus& status) : status(status) {}
        QV::IStatus& GetStatus() override { return status; }
        QV::IStatus& status;
    };

    bool Run(FlickrUploadSettings& settings, const std::wstring& uploadStatus)
    {
        // Recorded before edit runs, so the lists show what the upload code handed to the dialog
        // and not what the test put in. Both lists grow with each dialog and are not cleared here.
        uploadStatuses.push_back(uploadStatus);
        for (const FlickrPhotoSet& set : settings.PhotoSets)
            setIds.push_back(set.id);
        if (edit)
            edit(settings);
        return confirm;
    }
};

class FlickrThreadUploadTest : public QV::Test::ImageStateFixture {
protected:
    static void SetUpTestSuite()
    {
        // The toolkit and the format services are set up once for the suite, and the toolkit is
        // ended after its last test, so single tests need not start either before they touch
        // metadata.
        QV::Platform::InitialiseXmpToolkit();
        QV::InstallFormatServices();
    }
    static void TearDownTestSuite() { QV::Platform::TerminateXmpToolkit(); }

    FlickrThreadUploadTest()
    {
        // The stored token is the one that the checkToken answer below confirms, so uploads go out
        // without a visit to the authorisation page. A test of the authorisation has to clear this
        // account first.
        g_Application.ChangeSettings(
            [](ApplicationSettings& s) { s.Flickr = FlickrAccount{L"1@N01", L"walker", L"A Walker", L"45-token"}; });
        service.Answer("flickr.auth.checkToken", R"(<rsp stat="ok"><auth><token>45-token</token></auth></rsp>)");
        service.Answer("flickr.people.getUploadStatus", kUploadStatus);
        service.Answer("flickr.photosets.getList", kSets);
        service.Answer("flickr.photosets.addPhoto", "<rsp stat=\"ok\"></rsp>");
    }

    // A JPEG file of another program in the folder; its path.
    std::wstring AddJpeg(const std::string& name)
    {
        // The arguments are the same for each name, so the files start out with equal bytes. The
        // read-only test relies on this when it compares b.jpg with the bytes saved from a.jpg.
        QV::Test::WriteBytes(temp.path / name, QV::Test::WriteTestJpeg({}, 1));
        return temp.Wide(name);
    }
    QV::RefPtr<QV::Folder> OpenFolder(const std::vector<std::string>& selected)
    {
        QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
        EXPECT_TRUE(folder->OpenPath(temp.Wide("")));
        // The order of the items decides which file is sent first and so which id it gets: a.jpg
        // is expected to take 1001 and c.jpg 1002.
        folder->Sort(0, true);
        for (const auto& name : selected)
            folder->SetItemFlags(folder->FindItem(Utf8ToWide(name)), 0, QV::FolderItem::Selected);
        return folder;
    }
    std::wstring EditPage(const std::wstring& ids) const
    {
        // The ids are joined on as they are, so this suits digits and commas only. With an empty
        // list the address ends in "ids=", which is what a run without a success is expected to
        // open.
        return service.Address() + L"/tools/uploader_edit.gne?ids=" + ids;
    }

    // Must stay above the thread: members are built in the order of their declaration, and the
    // thread's initialiser takes this registry.
    const ImageLoaderRegistry formats;
    QV::Test::FakeFlickrService service;
    FakeUploadWindows windows;
    FlickrThread thread{formats, nullptr, nullptr};
};

QV_SUITE_STARTS_THREADS(FlickrThreadUploadTest);

TEST_F(FlickrThreadUploadTest, TheOpenImageIsSentWithTheDialogsTextsAndThenCarriesItsId)
{
    QV::Image image;
    image.CreatePage(RECT{0, 0, 40, 30}, QV::PixelFormat24);
    // The test writes no file of this name, so the JPEG that reaches the service has to be encoded
    // from the image in memory.
    state.OpenImage(image, temp.Wide("harbour.jpg"));
    // These texts must go three ways: into the form fields, into the metadata of the sent JPEG,
    // and back into the open image after the success.
    windows.edit = [](FlickrUploadSettings& settings) {
        settings.Title = L"Harbour";
        settings.Tags = L"sea; dawn";
        settings.Description = L"Boats\r\nat rest";
        settings.PhotoSetId = L"72157";
    };
    thread.UploadCurrentImage(state, windows);

    ASSERT_EQ(windows.uploadStatuses.size(), 1u);
    EXPECT_NE(windows.uploadStatuses[0].find(L"Uploading for user: walker"), std::wstring::npos);
    EXPECT_EQ(windows.setIds, std::vector<std::wstring>{L"72157"});
    const auto uploads = service.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].Field("title"), "Harbour");
    // The list "sea; dawn" is split at the semicolon, trimmed and joined with a space. Neither
    // piece holds a space, so neither is quoted.
    EXPECT_EQ(uploads[0].Field("tags"), "sea dawn");
    EXPECT_EQ(uploads[0].Find("photo")->filename, WideToUtf8(temp.Wide("harbour.jpg")));

    // The JPEG itself carries the texts.
    QV::Blob bytes;
    QV::StreamBlob stream(&bytes);
    const std::string& jpeg = uploads[0].Find("photo")->value;
    DWORD written = 0;
    stream.Write(jpeg.data(), static_cast<DWORD>(jpeg.size()), &written);
    // Writing left the position behind the last byte; without the rewind the loader would start
    // reading there and find no JPEG.
    stream.Seek(FILE_BEGIN, 0);
    CLoadAny loader(formats);
    QV::Image sent;
    ASSERT_TRUE(loader.ReadImage(L"JPG", stream, sent, QV::g_NullStatus));
    EXPECT_EQ(sent.Title, L"Harbour");
    EXPECT_EQ(sent.Description, L"Boats\r\nat rest");

    // The id is kept twice, in the image's own field and in its IPTC data, and both have to agree.
    EXPECT_EQ(state.GetImage().Flickr, L"1001");
    EXPECT_EQ(CPropertyServerIPTC(state.GetImage()).GetFlickrId(), L"1001");
    EXPECT_EQ(state.GetImage().Title, L"Harbour");
    // The open image now differs from what is on disk, so it counts as edited. The id and the
    // texts together make one entry in the change list.
    EXPECT_TRUE(state.IsEdited());
    EXPECT_EQ(state.GetChangeList(), L"Flicker PhotoId");
    EXPECT_EQ(windows.opened, std::vector<std::wstring>{EditPage(L"1001")});
    // The photo can join the set only once the upload has returned its id, so this call comes
    // last.
    EXPECT_EQ(service.Methods().back(), "flickr.photosets.addPhoto");

    // Loaded into a fresh object, so the set id can come only from the stored settings: the
    // dialog's choice is kept for the next upload.
    FlickrUploadSettings saved;
    saved.Load();
    EXPECT_EQ(saved.PhotoSetId, L"72157");
}

// The upload's record is made once the authorisation has stored the token.
TEST_F(FlickrThreadUploadTest, TheFirstUploadAfterAuthorisingCarriesTheNewToken)
{
    // Undoes the account stored by the fixture, so the upload has to authorise before it can send.
    g_Application.ChangeSettings([](ApplicationSettings& s) { s.Flickr = FlickrAccount(); });
    service.Answer("flickr.auth.getFrob", "<rsp stat=\"ok\"><frob>321-frob</frob></rsp>");
    service.Answer("flickr.auth.getToken", R"(<rsp stat="ok"><auth><token>77-fresh</token><perms>write</perms>
<user nsid="1@N01" username="walker" fullname="A Walker" /></auth></rsp>)");
    // The authorisation page and the edit page go through the same OpenInBrowser, so this function
    // is called for both. That is why the last check looks at the back of the opened list instead
    // of the whole list.
    windows.visit = [this](const std::wstring& address) { return service.VisitAuthorizationPage(WideToUtf8(address)); };
    QV::Image image;
    image.CreatePage(RECT{0, 0, 40, 30}, QV::PixelFormat24);
    state.OpenImage(image, temp.Wide("harbour.jpg"));
    thread.UploadCurrentImage(state, windows);

    EXPECT_EQ(g_Application.SettingValue(&ApplicationSettings::Flickr).Token, L"77-fresh");
    const auto uploads = service.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].Field("auth_token"), "77-fresh");
    EXPECT_EQ(state.GetImage().Flickr, L"1001") << "the service took it";
    EXPECT_EQ(windows.opened.back(), EditPage(L"1001"));
}

TEST_F(FlickrThreadUploadTest, ARefusedOrCancelledUploadLeavesTheOpenImageAsItWas)
{
    QV::Image image;
    image.CreatePage(RECT{0, 0, 40, 30}, QV::PixelFormat24);
    state.OpenImage(image, temp.Wide("harbour.jpg"));
    // The upload still arrives and is counted by the service; it is the answer that refuses it.
    // The box is expected to show the message but not the code 5.
    service.AnswerUploads([](const QV::Test::ReceivedUpload&) { return QV::Test::Failure(5, "Filetype was not recognised"); });
    windows.edit = [](FlickrUploadSettings& settings) { settings.Title = L"Harbour"; };
    thread.UploadCurrentImage(state, windows);
    EXPECT_EQ(service.Uploads().size(), 1u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. Filetype was not recognised");

    // The dialog's edit still sets the title in this second run, so the unchanged title below
    // covers a cancel as well as a refusal.
    windows.confirm = false;
    thread.UploadCurrentImage(state, windows);
    EXPECT_EQ(service.Uploads().size(), 1u) << "a cancelled dialog sends nothing";
    // The one progress belongs to the refused run.
    EXPECT_EQ(windows.progressShown, 1);

    EXPECT_FALSE(state.IsEdited());
    EXPECT_EQ(state.GetImage().Title, L"");
    EXPECT_EQ(state.GetImage().Flickr, L"");
    EXPECT_TRUE(windows.opened.empty());
}

TEST_F(FlickrThreadUploadTest, SelectedImagesAreSentAndTheirFilesGetTheIdButFoldersAreNot)
{
    AddJpeg("a.jpg");
    AddJpeg("b.jpg");
    AddJpeg("c.jpg");
    std::filesystem::create_directory(temp.path / "sub");
    AddJpeg("sub/d.jpg");
    // The folder "sub" is selected as well, but neither it nor the d.jpg inside may be sent.
    const QV::RefPtr<QV::Folder> folder = OpenFolder({"a.jpg", "c.jpg", "sub"});
    thread.UploadSelectedImages(*folder, windows);

    const auto uploads = service.Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // The test JPEGs bring no title, so the file name without its extension is sent.
    EXPECT_EQ(uploads[0].Field("title"), "a");
    EXPECT_EQ(uploads[1].Field("title"), "c");
    EXPECT_EQ(windows.opened, std::vector<std::wstring>{EditPage(L"1001,1002")});
    // The count is reported as an item begins, so three items give 0/3 to 2/3 and 3/3 does not
    // appear.
    EXPECT_EQ(windows.status.Of(L"ItemProgress"), (std::vector<std::wstring>{L"0/3", L"1/3", L"2/3"}))
        << "the folder counts in the progress";
    // The checks above need no tool and have run by now; what is skipped is reading the ids back
    // from the files.
    if (!QV::Test::ExifToolInstalled())
        GTEST_SKIP() << "exiftool is not installed";
    // An empty id means that the file has no such tag: b.jpg was not selected, and sub/d.jpg lies
    // in a folder that was passed over.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a.jpg", "1001"}, {"b.jpg", ""}, {"c.jpg", "1002"}, {"sub/d.jpg", ""}};
    for (const auto& [name, id] : expected) {
        // The option -u makes exiftool list tags that it has no name for, such as the numbered
        // IPTC record here.
        auto tags = QV::Test::ExifToolTags(temp.Native(name), {"-u", "-XMP-qv:Flickrid", "-IPTC:IPTC_ApplicationRecord_219"});
        EXPECT_EQ(tags["Flickrid"], id) << name;
        EXPECT_EQ(tags["IPTC_ApplicationRecord_219"], id) << name;
    }
}

TEST_F(FlickrThreadUploadTest, ARefusedImageKeepsItsFileAndACancelBeforeASuccessOpensAnEmptyList)
{
    const std::wstring path = AddJpeg("a.jpg");
    AddJpeg("b.jpg");
    const QV::Test::Bytes before = QV::Test::ReadBytes(temp.path / "a.jpg");
    service.AnswerUploads([](const QV::Test::ReceivedUpload&) { return QV::Test::Failure(5, "Filetype was not recognised"); });
    const QV::RefPtr<QV::Folder> folder = OpenFolder({"a.jpg", "b.jpg"});
    thread.UploadSelectedImages(*folder, windows);
    EXPECT_EQ(service.Uploads().size(), 2u);
    EXPECT_EQ(boxes.shown.size(), 2u) << "one error box per refused image";
    EXPECT_EQ(QV::Test::ReadBytes(temp.path / "a.jpg"), before);
    // The edit page is opened even when no upload succeeded, with nothing after "ids=".
    EXPECT_EQ(windows.opened, std::vector<std::wstring>{EditPage(L"")});

    windows.opened.clear();
    // A fresh status drops the records of the first run, so the progress list below belongs to the
    // cancelled run alone. The service's count is not reset and stays at 2.
    windows.status = QV::Test::RecordingStatus();
    windows.status.cancelled = true;
    thread.UploadSelectedImages(*folder, windows);
    EXPECT_EQ(service.Uploads().size(), 2u) << "nothing more was sent";
    ASSERT_FALSE(windows.status.Of(L"SetItemError").empty());
    EXPECT_EQ(windows.status.Of(L"SetItemError").back(), L"Canceled!");
    // The cancel is noticed during the first item, so the run ends before 1/2 could be reported.
    EXPECT_EQ(windows.status.Of(L"ItemProgress"), std::vector<std::wstring>{L"0/2"});
    EXPECT_EQ(windows.opened, std::vector<std::wstring>{EditPage(L"")});
    EXPECT_EQ(QV::Test::ReadBytes(temp.path / "a.jpg"), before);
}

// An upload whose answer breaks off is not taken, though it began with the
// service's "ok" and a part of the id: the file keeps its bytes, no id is
// listed, and the box says why. Without a length, the answer's own end is
// what is missing; a chunked one breaks off in its transfer.
TEST_F(FlickrThreadUploadTest, AnUploadAnswerCutShortWritesNoIdIntoTheFile)
{
    using Ending = QV::Test::HttpReply::Ending;
    AddJpeg("a.jpg");
    const QV::Test::Bytes before = QV::Test::ReadBytes(temp.path / "a.jpg");
    const std::string answer = QV::Test::UploadAccepted("7203461987");
    // Lets four of the ten digits through. The client receives "7203", which looks like an id, so
    // a reader that ignored the broken end would write it into the file.
    const std::size_t cut = answer.find("7203461987") + 4;
    const struct {
        const char* name;
        bool chunked;
        std::wstring reason;
    } cases[] = {
        {"closed early without a length", false, L"The server's answer broke off or is damaged."},
        {"a chunked answer cut short", true, L"The answer broke off before its end."},
    };
    // One opened folder serves both cases, since a failed upload must leave the file and its
    // selection as they were.
    const QV::RefPtr<QV::Folder> folder = OpenFolder({"a.jpg"});
    for (const auto& c : cases) {
        service.AnswerUploadsWith([&](const QV::Test::ReceivedUpload&) {
            // The first false leaves out the Content-Length, so the client cannot notice the loss
            // by counting bytes.
            return QV::Test::HttpReply{200, answer, false, Ending::Cut, cut, c.chunked};
        });
        boxes.shown.clear();
        windows.opened.clear();
        thread.UploadSelectedImages(*folder, windows);
        EXPECT_EQ(QV::Test::ReadBytes(temp.path / "a.jpg"), before) << c.name;
        EXPECT_EQ(windows.opened, std::vector<std::wstring>{EditPage(L"")}) << c.name;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
        EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. " + c.reason) << c.name;
    }
}

// A file that cannot take its photo id (here a read-only file in a folder
// that takes no new file) is that item's error; the run goes on, and the
// other file, which may be written, takes its id through a copy.
TEST_F(FlickrThreadUploadTest, AFileThatCannotTakeItsIdIsReportedAndTheRunGoesOn)
{
    AddJpeg("a.jpg");
    AddJpeg("b.jpg");
    const QV::Test::Bytes before = QV::Test::ReadBytes(temp.path / "a.jpg");
    // Copies made on the way go to a folder of the test's own, where one left behind would show in
    // the last check.
    const QV::Test::TempFolder temporaryFolder;
    const QV::Test::ScopedEnv temporary("TMPDIR", temporaryFolder.Native(""));
    const QV::RefPtr<QV::Folder> folder = OpenFolder({"a.jpg", "b.jpg"});
    std::filesystem::permissions(temp.path / "a.jpg", std::filesystem::perms(0444));
    // Without write permission on the folder no file can be created in it or renamed into it. So
    // a.jpg can be neither written nor replaced, while b.jpg can still be overwritten in place.
    std::filesystem::permissions(temp.path, std::filesystem::perms(0555));
    {
        // The block limits this object to the upload call and ends it before the permissions are
        // given back.
        const QV::Test::PermissionsApply permissions;
        thread.UploadSelectedImages(*folder, windows);
    }
    // Deleting the files later needs write permission on the folder that holds them.
    std::filesystem::permissions(temp.path, std::filesystem::perms(0755));

    EXPECT_EQ(service.Uploads().size(), 2u);
    // Both ids are listed: a.jpg did reach the service, and failing to note the id in the file
    // does not undo that.
    EXPECT_EQ(windows.opened, std::vector<std::wstring>{EditPage(L"1001,1002")});
    const std::vector<std::wstring> errors = windows.status.Of(L"SetItemError");
    ASSERT_EQ(errors.size(), 1u);
    // A search from position 0 that must match at 0 tests the beginning alone. What follows is the
    // reason, which the test leaves open.
    EXPECT_EQ(errors[0].rfind(L"Could not save 'a.jpg' as an image. ", 0), 0u) << WideToUtf8(errors[0]);
    EXPECT_EQ(QV::Test::ReadBytes(temp.path / "a.jpg"), before);
    EXPECT_NE(QV::Test::ReadBytes(temp.path / "b.jpg"), before) << "b.jpg, the same file at first, took its id";
    EXPECT_TRUE(std::filesystem::is_empty(temporaryFolder.path));
}

// The photo id is written back into a 16-bit LZW TIFF as the file was
// encoded, as another reader reads it; that its samples were held at 8 bits
// a channel on the way is said once the run is done.
TEST_F(FlickrThreadUploadTest, AFileTakesItsIdInItsOwnEncodingAndWhatIsLostIsSaid)
{
    if (!QV::Test::ToolInstalled("tiffinfo"))
        GTEST_SKIP() << "tiffinfo (libtiff-tools) is not installed: the written file cannot be read back";
    QV::Test::TiffPage page;
    // These three values are the ones looked for in the tiffinfo output below. If the file were
    // written back with default settings, at least one of the lines should be missing.
    page.bitsPerSample = 16;
    page.compression = COMPRESSION_LZW;
    page.predictor = PREDICTOR_HORIZONTAL;
    QV::Test::WriteBytes(temp.path / "a.tif", QV::Test::BuildTiff(page));
    const QV::RefPtr<QV::Folder> folder = OpenFolder({"a.tif"});
    thread.UploadSelectedImages(*folder, windows);

    EXPECT_EQ(windows.opened, std::vector<std::wstring>{EditPage(L"1001")});
    // The loss of precision is not an item error: the file took its id, and the loss is told in a
    // message box after the run.
    EXPECT_TRUE(windows.status.Of(L"SetItemError").empty());
    const std::optional<std::string> info = QV::Test::ToolOutput("tiffinfo '" + temp.Native("a.tif") + "'");
    ASSERT_TRUE(info);
    for (const char* line : {"Bits/Sample: 16", "Compression Scheme: LZW", "Predictor: horizontal differencing"})
        EXPECT_NE(info->find(line), std::string::npos) << line << " in\n" << *info;
    CLoadAny loader(formats);
    QV::Image written;
    ASSERT_TRUE(loader.LoadImageFile(temp.Wide("a.tif"), written, QV::g_NullStatus));
    EXPECT_EQ(written.Flickr, L"1001");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              L"'a.tif' was changed at 8 bits a channel: the finer steps of its 16-bit samples are lost.");
}

QV_SUITE_STARTS_THREADS(UploaderEditAddressTest);

TEST(UploaderEditAddressTest, IdsFromTheServiceCannotChangeTheAddress)
{
    // UploaderEditAddress is not given the service, yet is expected to use its address: creating
    // the fake makes its address the one in force.
    QV::Test::FakeFlickrService service;
    EXPECT_EQ(UploaderEditAddress(L"1001,1002"), service.Address() + L"/tools/uploader_edit.gne?ids=1001,1002");
    // The characters that could end the parameter or change the path are percent-encoded: &
    // becomes %26, = becomes %3D and / becomes %2F. Dots and the commas between ids stay as they
    // are.
    EXPECT_EQ(UploaderEditAddress(L"7&x=/../y"), service.Address() + L"/tools/uploader_edit.gne?ids=7%26x%3D%2F..%2Fy");
}

} // namespace
