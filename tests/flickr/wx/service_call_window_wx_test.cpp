// The waiting of the user-interface thread for a call of the photo service
// made for the user, against a loopback service that stalls until the test
// ends: the windows keep handling their events, the progress window shows,
// and its Cancel ends the call without a word. A call that did not end on
// Cancel would end at its transfer limit instead, with an error box that fails
// the test.
#include "flickr/wx/service_call_window_wx.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/app.h>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/recording_message_box_host.h"
#include "base/wx/progress_dlg.h"
#include "base/wx/when_shown.h"
#include "flickr/flickr_methods.h"
#include "flickr/flickr_thread.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg_fixture.h"
#include "support/test_labels.h"
#include "tests/flickr/fake_flickr_service.h"
#include "tests/ui/wx/dialogs/folder_dialog_steps.h"

namespace {

namespace fs = std::filesystem;
namespace fx = QV::Test;
using Ending = fx::HttpReply::Ending;

class ServiceCallWindowWxTest : public ::testing::Test {
protected:
    ServiceCallWindowWxTest()
    {
        InstallServiceCallWindow(&window);
        g_Application.ChangeSettings(
            [](ApplicationSettings& s) { s.Flickr = FlickrAccount{L"1@N01", L"walker", L"A Walker", L"45-token"}; });
    }
    ~ServiceCallWindowWxTest() override
    {
        InstallServiceCallWindow(nullptr);
        g_Application.ChangeSettings([](ApplicationSettings& s) { s.Flickr = FlickrAccount(); });
    }

    // Presses Cancel in the progress window `find` looks for once it has
    // painted, an event posted before the call has been handled while the
    // call waits, and the server holds the request for `path`.
    std::shared_ptr<fx::DialogStep> CancelWhenShown(fx::DialogStep::Find find, const std::string& path)
    {
        handledMeanwhile = false;
        wxTheApp->CallAfter([this] { handledMeanwhile = true; });
        const std::size_t before = service.Calls().size();
        return fx::DialogStep::Start(
            std::move(find),
            [this, before, path] {
                const auto calls = service.Calls();
                return handledMeanwhile && calls.size() > before && calls.back().path == path;
            },
            [](wxDialog& progress) { fx::Press(progress, CProgressDlg::IDC_CANCEL); },
            "the events handled and the request held by the server");
    }
    static wxDialog* FindProgressWindow()
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* progress = dynamic_cast<CProgressDlg*>(top); progress != nullptr && progress->IsShown())
                return progress;
        return nullptr;
    }

    fx::TempFolder temp;
    fx::FakeFlickrService service;
    fx::RecordingMessageBoxHost boxes;
    ServiceCallWindowWx window;
    bool handledMeanwhile = false;
};

// The loopback service and each call's own thread.
QV_SUITE_STARTS_THREADS(ServiceCallWindowWxTest);

// A method whose server never answers, and one that stalls inside its
// answer, each under the window of the waiting's own.
TEST_F(ServiceCallWindowWxTest, AStalledCallLeavesTheWindowsAnsweringAndCancelEndsIt)
{
    const struct {
        const char* name;
        fx::HttpReply reply;
    } cases[] = {
        {"no answer at all", {200, "", true, Ending::Silent}},
        {"an answer that stops", {200, "<rsp stat=\"ok\"><user>", false, Ending::Stall, 15}},
    };
    for (const auto& c : cases) {
        service.AnswerReply("flickr.people.getUploadStatus", c.reply);
        boxes.shown.clear();
        const auto step = CancelWhenShown(&FindProgressWindow, "/services/rest/");
        std::wstring text = L"before";
        EXPECT_FALSE(GetUploadStatus(text)) << c.name;
        EXPECT_TRUE(step->HasRun()) << c.name;
        step->Cancel();
        EXPECT_EQ(text, L"before") << c.name;
        EXPECT_TRUE(boxes.shown.empty()) << c.name << ": a cancelled call needs no word";
        EXPECT_EQ(FindProgressWindow(), nullptr) << c.name;
    }
}

// A photo's transfer that stalls under the caller's own progress window: its
// Cancel ends the transfer, and the file already there stays as it was.
TEST_F(ServiceCallWindowWxTest, CancelEndsAStalledDownloadUnderTheCallersProgressWindow)
{
    const fx::Bytes jpeg = fx::BuildJpeg(fx::JpegFixture{.width = 200, .height = 150});
    const std::string photo(jpeg.begin(), jpeg.end());
    FlickrServiceSettings settings = GetFlickrServiceSettings();
    settings.FarmAddress = service.Address() + L"/farm%s";
    SetFlickrServiceSettings(settings);
    service.Answer("flickr.photos.getInfo",
                   "<rsp stat=\"ok\"><photo id=\"123\" secret=\"abc\" server=\"2\" farm=\"1\"></photo></rsp>");
    service.ServeReply("/farm1/2/123_abc.jpg", {200, photo, true, Ending::Stall, photo.size() / 2});
    fs::create_directories(temp.path / "folder");
    fx::WriteText(temp.path / "folder" / "123_abc.jpg", "the user's own file");

    ImageLoaderRegistry registry;
    QV::RefPtr<QV::RefObj<FlickrThread>> thread{new QV::RefObj<FlickrThread>(registry, nullptr, nullptr)};
    CProgressDlg progress(CProgressDlg::IDD_PROGRESS_SHORT);
    ASSERT_TRUE(progress.Create(nullptr, L"Downloading"));
    const auto step = CancelWhenShown([&progress]() -> wxDialog* { return &progress; }, "/farm1/2/123_abc.jpg");
    EXPECT_EQ(thread->DownloadPhotoById(L"123", temp.Wide("folder"), progress), L"");
    EXPECT_TRUE(step->HasRun());
    step->Cancel();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(fx::ReadText(temp.path / "folder" / "123_abc.jpg"), "the user's own file");
}

} // namespace
