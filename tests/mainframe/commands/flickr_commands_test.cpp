// The photo-service commands: their enabled and checked rules, the picture
// of interest's option waking the thread, and the downloads into the open
// folder, against the client's loopback service.
#include "mainframe/commands/flickr_commands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/recording_coupling.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/when_shown.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg_fixture.h"
#include "mainframe/app/application_state.h"
#include "platform/xmp_toolkit.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "support/test_labels.h"
#include "tests/flickr/fake_flickr_service.h"
#include "tests/ui/wx/dialogs/folder_dialog_steps.h"
#include "ui/wx/dialogs/flickr_download_dlg.h"

namespace {

namespace fs = std::filesystem;
namespace fx = QV::Test;

// The pictures the thread handed over, by photo id; a test waits for the n-th.
class Posts {
public:
    // The callback given to StartFlickrThread calls this while the test may be blocked in WaitFor,
    // so the list changes only under the mutex.
    void Record(const std::wstring& id)
    {
        std::lock_guard lock(m_mutex);
        m_ids.push_back(id);
        m_changed.notify_all();
    }
    // Blocks without a time limit until at least count entries are there, then returns a copy of
    // the whole list taken under the lock. Entries are not removed, so a test waiting for one more
    // picture after the first asks for 2, not 1.
    std::vector<std::wstring> WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is tested before sleeping and after each wake, so an entry recorded before
        // the wait began is not missed.
        m_changed.wait(lock, [&] { return m_ids.size() >= count; });
        return m_ids;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::wstring> m_ids;
};

// Joins the commands to a real ApplicationState, with the photo service, message coupling and
// image windows replaced by fakes. The picture thread is not started here; a test that needs it
// calls StartFlickrThread itself, after setting its conditions.
class FlickrCommandsTest : public ::testing::Test {
protected:
    // The downloads write XMP through the toolkit, which the program starts
    // with the Application and an earlier suite may have ended.
    static void SetUpTestSuite() { QV::Platform::InitialiseXmpToolkit(); }
    static void TearDownTestSuite() { QV::Platform::TerminateXmpToolkit(); }

    FlickrCommandsTest()
    {
        fs::create_directories(temp.path / "photos");
        fx::WriteText(temp.path / "photos" / "a.jpg", "not looked at");
        FlickrServiceSettings settings = GetFlickrServiceSettings();
        // The %s takes the farm number of a photo, so farm 1 becomes /farm1, the prefix under
        // which ServePhoto puts its image.
        settings.FarmAddress = service.Address() + L"/farm%s";
        SetFlickrServiceSettings(settings);
        SetPicOfInterest(false);
        FlickrThread::Environment environment;
        // Reads the member at the time of the call, so a test can go on line or off line after the
        // constructor has run.
        environment.isConnected = [this] { return connected; };
        environment.isEnabled = [] {
            return g_Application.SettingValue(&ApplicationSettings::ShowFlickrPicOfInterest);
        };
        // A constant in place of chance, so the picture chosen is the same in each run.
        environment.random = [] { return 0; };
        // With no period running out, a further picture comes only when a command wakes the
        // thread, which lets the tests expect exact lists of posts.
        environment.period = QV::Platform::INFINITE_WAIT;
        state.GetFlickrThread().SetEnvironment(environment);
        RegisterFlickrImageCommands(map, state);
        RegisterFlickrBrowserCommands(map, state);
    }
    ~FlickrCommandsTest() override
    {
        // The thread must have ended before the members go, because its environment reads
        // connected through this fixture.
        state.StopFlickrThread(QV::Platform::INFINITE_WAIT);
        // The settings are global to the process, so the copy taken before the test goes back for
        // the suites that follow.
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; });
    }

    static void SetPicOfInterest(bool on)
    {
        g_Application.ChangeSettings([on](ApplicationSettings& settings) { settings.ShowFlickrPicOfInterest = on; });
    }
    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value; the
    // failure message carries the id that was not found.
    QV::ICommand& Command(UINT id)
    {
        QV::ICommand* command = map.Find(id);
        EXPECT_NE(command, nullptr) << id;
        return *command;
    }
    // A photo of the service: its information and its image.
    void ServePhoto(const std::string& id)
    {
        // The values given here decide the address of the image: farm 1, server 2, id 42 and
        // secret s make /farm1/2/42_s.jpg. Change one of them and the path served below must
        // change too.
        service.Answer("flickr.photos.getInfo", "<rsp stat=\"ok\"><photo id=\"" + id +
                                                    "\" secret=\"s\" server=\"2\" farm=\"1\"><title>Lake</title>"
                                                    "</photo></rsp>");
        const fx::Bytes jpeg = fx::BuildJpeg(fx::JpegFixture{.width = 20, .height = 10});
        service.ServeFile("/farm1/2/" + id + "_s.jpg", std::string(jpeg.begin(), jpeg.end()));
    }

    // The order of these members matters. The temporary folder comes first because later
    // initialisers take paths from it, and coupling precedes state, which receives it. Destruction
    // runs in reverse, so the map goes before the state its commands were registered with.
    fx::TempFolder temp;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    ToolkitGlobalsScope globals;
    fx::FakeImageStateWindows windows;
    fx::RecordingCoupling coupling;
    fx::FakeFlickrService service;
    ApplicationState state{coupling, std::make_unique<ImageLoaderRegistry>(), temp.Wide("cache.DB3")};
    CommandMap map;
    bool connected = false;

private:
    // This initialiser runs before the constructor's body, so the copy holds the settings as they
    // were before SetPicOfInterest(false) changed them.
    ApplicationSettings m_saved = g_Application.Settings();
};

// The loopback service and the picture-of-interest thread.
QV_SUITE_STARTS_THREADS(FlickrCommandsTest);

TEST_F(FlickrCommandsTest, EachCommandIsEnabledAndCheckedByItsRule)
{
    // Bits, so that a row can join conditions: kImage | kFlickrId is 3 and passes both tests in
    // the loop.
    enum Condition { kImage = 1, kFlickrId = 2, kConnected = 4, kSelection = 8, kPicOfInterest = 16 };
    // The enabled ids are gathered in this order and compared as a vector, so each row of the
    // table must list its ids in the same order.
    const UINT ids[] = {40334, 40383, 40335, 40252, 40362, 40313, 40386, 40388};
    const struct {
        const char* name;
        int conditions;
        std::vector<UINT> enabled;
        bool checked; // 40313
    } cases[] = {
        {"nothing", 0, {40313}, false},
        {"an image without a photo id", kImage, {40335, 40313}, false},
        {"an image with its photo id", kImage | kFlickrId, {40334, 40335, 40313}, false},
        {"on line", kConnected, {40383, 40313}, false},
        {"the picture of interest on", kPicOfInterest, {40313, 40386, 40388}, true},
        // Last: the folder keeps its selection.
        {"a selection", kSelection, {40252, 40362, 40313}, false},
    };
    FolderState& folder = state.GetFolderState();
    ASSERT_TRUE(folder.OpenFolderPath(temp.Wide("photos")));
    for (const auto& c : cases) {
        if (c.conditions & kImage) {
            QV::Image image = fx::Landscape(32, 24);
            if (c.conditions & kFlickrId)
                image.Flickr = L"123";
            state.GetImageState().OpenImage(image, temp.Wide("photos/a.jpg"));
        } else {
            // An empty image clears what an earlier row opened; otherwise the "on line" row would
            // still have the picture with its photo id.
            state.GetImageState().OpenImage(QV::Image(), std::wstring());
        }
        // Connection, image and option are set afresh for each row. The selection is only ever
        // added, which is why its row has to stay at the end.
        connected = (c.conditions & kConnected) != 0;
        if (c.conditions & kSelection) {
            ASSERT_TRUE(folder.SelectItemByName(L"a.jpg"));
        }
        SetPicOfInterest((c.conditions & kPicOfInterest) != 0);
        std::vector<UINT> enabled;
        for (UINT id : ids) {
            if (Command(id).IsEnabled())
                enabled.push_back(id);
            // Of these commands only the option's toggle may show a check mark; its own state is
            // compared after the loop.
            if (id != 40313) {
                EXPECT_FALSE(Command(id).IsChecked()) << c.name << " " << id;
            }
        }
        EXPECT_EQ(enabled, c.enabled) << c.name;
        EXPECT_EQ(Command(40313).IsChecked(), c.checked) << c.name;
    }
}

// The option is asked at the thread's first step, which finds it off and
// asks the service nothing; turning it on brings the first picture at once.
TEST_F(FlickrCommandsTest, TurningThePictureOfInterestOnWakesTheThread)
{
    service.Answer("flickr.interestingness.getList",
                   "<rsp stat=\"ok\"><photos><photo id=\"7\" owner=\"o\" secret=\"s\" server=\"2\" farm=\"1\" "
                   "title=\"Lake\" /></photos></rsp>");
    QV::Platform::Event asked{false, false};
    FlickrThread::Environment environment;
    environment.isConnected = [] { return true; };
    // The option is read before the event is set. When the test's wait returns, the thread has
    // already seen "off", so the later switch to "on" cannot be mistaken for its first reading.
    environment.isEnabled = [&asked] {
        const bool on = g_Application.SettingValue(&ApplicationSettings::ShowFlickrPicOfInterest);
        asked.Set();
        return on;
    };
    environment.random = [] { return 0; };
    environment.period = QV::Platform::INFINITE_WAIT;
    // Replaces the environment from the fixture's constructor, and does so before the thread
    // starts.
    state.GetFlickrThread().SetEnvironment(environment);
    Posts posts;
    int changes = 0;
    struct Counter {
        int& count;
        void Changed() { ++count; }
    } counter{changes};
    state.m_changeEvent.Add(&counter, &Counter::Changed);
    state.StartFlickrThread([&](Delegate::Event&) { posts.Record(state.GetPictureOfInterest().GetPhoto().id); });
    asked.Wait();
    // The wait above makes this check meaningful: the thread has passed its first question by now.
    EXPECT_TRUE(service.Calls().empty());

    Command(40313).Invoke();
    EXPECT_TRUE(g_Application.Settings().ShowFlickrPicOfInterest);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(posts.WaitFor(1), std::vector<std::wstring>{L"7"});
    // "Next image of Interest" wakes it again; the walk wraps on one photo.
    Command(40386).Invoke();
    // The count runs from the start of the test, so the first picture is still in the list.
    EXPECT_EQ(posts.WaitFor(2), (std::vector<std::wstring>{L"7", L"7"}));
    Command(40313).Invoke();
    EXPECT_FALSE(g_Application.Settings().ShowFlickrPicOfInterest);
    // The count goes from 1 to 2 over both commands, so "Next" in between raised no change event;
    // only the toggle does.
    EXPECT_EQ(changes, 2);
    // The counter is a local of this test while state lives on in the fixture, so it has to be
    // taken off the event before it goes out of scope.
    state.m_changeEvent.Remove(&counter);
}

TEST_F(FlickrCommandsTest, TheDownloadsWriteIntoTheOpenFolder)
{
    ASSERT_TRUE(state.GetFolderState().OpenFolderPath(temp.Wide("photos")));
    // By id, from the dialog.
    ServePhoto("42");
    // Set up before Invoke, which does not return until the modal dialog closes; the lambda types
    // the id and presses OK from inside that wait.
    fx::WhenShown typed([&] {
        for (auto* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CFlickrDownloadDlg*>(top); dialog != nullptr && dialog->IsModal()) {
                dialog->GetEdit(CFlickrDownloadDlg::IDC_IMAGE_ID)->SetValue("42");
                fx::Press(*dialog, CFlickrDownloadDlg::IDOK);
            }
    });
    // The download by id is enabled only on line, as the table of rules above shows.
    connected = true;
    ASSERT_TRUE(Command(40383).IsEnabled());
    Command(40383).Invoke();
    // Shows that the dialog did open, and that the file below does not come from some path around
    // it.
    EXPECT_TRUE(typed.HasRun());
    EXPECT_TRUE(fs::exists(temp.path / "photos" / "42_s.jpg"));

    // The picture of interest shown, with its secret.
    ServePhoto("43");
    FlickrPhoto photo;
    photo.id = L"43";
    photo.secret = L"s";
    // The photo has just an id and a secret; the farm and server for the image address come from
    // the service's getInfo answer.
    state.GetPictureOfInterest().SetPicture(photo, QV::Image());
    SetPicOfInterest(true);
    Command(40388).Invoke();
    // The list still holds the requests of the first download, so the request is found by counting
    // back from the end.
    EXPECT_EQ(service.Calls()[service.Calls().size() - 2].Param("secret"), "s");
    EXPECT_TRUE(fs::exists(temp.path / "photos" / "43_s.jpg"));
}

// With no picture of interest, "Next" and "Download" say why instead of
// doing nothing.
TEST_F(FlickrCommandsTest, ThePictureOfInterestCommandsSayWhyThereIsNone)
{
    fx::RecordingMessageBoxHost boxes;
    SetPicOfInterest(true);
    // No thread has been started yet, so the reason given is that nothing has arrived, not that
    // the computer was off line.
    Command(40388).Invoke();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"No picture of interest has arrived yet.");

    // Off line at the start, the thread ends at once.
    state.StartFlickrThread([](Delegate::Event&) {});
    // The commands choose their message by the thread's state, so the test waits until it has
    // really ended.
    ASSERT_TRUE(state.GetFlickrThread().WaitForEnd(QV::Platform::INFINITE_WAIT));
    Command(40386).Invoke();
    Command(40388).Invoke();
    ASSERT_EQ(boxes.shown.size(), 3u);
    // Entry 0 is the earlier message; entries 1 and 2 come from "Next" and "Download".
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_EQ(boxes.shown[i].text, L"The computer was not connected to the internet when Quorvandale started.");
    EXPECT_TRUE(service.Calls().empty());
}

// While the service cannot give a picture, "Next" says why, and tries again.
TEST_F(FlickrCommandsTest, NextSaysWhyWhileTheServiceGivesNoPicture)
{
    fx::RecordingMessageBoxHost boxes;
    connected = true;
    SetPicOfInterest(true);
    service.Answer("flickr.interestingness.getList", fx::Failure(105, "Service currently unavailable"));
    Posts posts;
    // Here Posts collects problem texts instead of photo ids, as a failed request is also handed
    // over through the callback.
    state.StartFlickrThread(
        [&](Delegate::Event&) { posts.Record(state.GetPictureOfInterest().GetProblem()); });
    // The fixed first sentence is followed by the message from the service's failure answer.
    const std::wstring problem = L"Request to Flicker server failed. Service currently unavailable";
    EXPECT_EQ(posts.WaitFor(1), std::vector<std::wstring>{problem});
    Command(40386).Invoke();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, problem);
    EXPECT_EQ(posts.WaitFor(2), (std::vector<std::wstring>{problem, problem}));
    // Exactly two requests: one when the thread started and one when "Next" woke it.
    EXPECT_EQ(service.Methods(),
              (std::vector<std::string>{"flickr.interestingness.getList", "flickr.interestingness.getList"}));
}

// Each upload runs its flow up to its dialog over the active window; Cancel
// there sends nothing.
TEST_F(FlickrCommandsTest, TheUploadsOpenTheirDialogsAndCancelSendsNothing)
{
    // A stored account whose token matches the checkToken answer below lets the flow reach its
    // upload dialog.
    g_Application.ChangeSettings(
        [](ApplicationSettings& s) { s.Flickr = FlickrAccount{L"1@N01", L"walker", L"A Walker", L"45-token"}; });
    service.Answer("flickr.auth.checkToken", R"(<rsp stat="ok"><auth><token>45-token</token></auth></rsp>)");
    service.Answer("flickr.people.getUploadStatus",
                   "<rsp stat=\"ok\"><user id=\"1@N01\"><username>walker</username><bandwidth max=\"3000\" "
                   "used=\"1000\" /><filesize max=\"5242880\" /></user></rsp>");
    service.Answer("flickr.photosets.getList", R"(<rsp stat="ok"><photosets></photosets></rsp>)");
    FolderState& folder = state.GetFolderState();
    ASSERT_TRUE(folder.OpenFolderPath(temp.Wide("photos")));
    state.GetImageState().OpenImage(fx::Landscape(32, 24), temp.Wide("photos/a.jpg"));
    ASSERT_TRUE(folder.SelectItemByName(L"a.jpg"));
    // Each command is paired with the id of the dialog it should open. The first works on the open
    // image and the second on the selection, so both are prepared above.
    for (const auto& [command, dialogId] : {std::pair{40335u, 185}, std::pair{40252u, 2016}}) {
        // Made anew for each command, so a dialog that does not appear leaves an empty title and
        // 0, which fails the comparison.
        std::pair<std::string, int> shown;
        fx::WhenShown cancel([&] {
            wxDialog* dialog = fx::DialogStep::NewModalDialog({});
            ASSERT_NE(dialog, nullptr);
            shown = {dialog->GetTitle().utf8_string(), dialog->GetId()};
            // Cancel ends the modal dialog, which lets the Invoke below return.
            fx::Press(*dialog, IDCANCEL);
        });
        Command(command).Invoke();
        EXPECT_TRUE(cancel.HasRun()) << command;
        EXPECT_EQ(shown, std::make_pair(std::string("Flickr Upload"), dialogId)) << command;
    }
    EXPECT_TRUE(service.Uploads().empty());
}

} // namespace
