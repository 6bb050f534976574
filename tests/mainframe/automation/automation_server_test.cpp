#include "mainframe/automation/automation_server.h"
#include "tests/mainframe/program_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <wx/weakref.h>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "browser/image_state.h"
#include "mainframe/app/program_start.h"
#include "mainframe/app/server_module.h"
#include "platform/text.h"
#include "tests/mainframe/automation/automation_client.h"
#include "tests/platform/private_session_bus.h"

namespace {

namespace fs = std::filesystem;

class AutomationServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp.path / "photos" / "inner");
        fs::create_directories(temp.path / "other");
        for (const char* name : {"a.txt", "B.txt", "c.txt"})
            QV::Test::WriteText(temp.path / "photos" / name, "text");
        QV::Test::WriteText(temp.path / "other" / "x.txt", "text");
        g_StopEvent.Reset();
        // A frame as a client's start makes it: no window yet.
        frame = QV::Test::NewProgramFrame(temp.Wide("cache.DB3"));
        windowless.reset(frame.get());
        server = std::make_unique<AutomationServer>(module, [this] {
            CreateMainWindow(*windowless, module);
            windowless.release();
        });
        ASSERT_TRUE(QV::Test::WaitFor([&] { return server->OwnsName(); }));
    }
    void TearDown() override
    {
        server.reset();
        windowless.reset();
        QV::Test::CloseFrame(frame);
        g_StopEvent.Reset();
    }

    std::wstring OpenFolderPath() { return frame->GetState().GetFolderState().GetFolderPath(); }
    std::wstring FocusName()
    {
        FolderState& folder = frame->GetState().GetFolderState();
        const int focus = folder.GetFocusItem();
        if (focus < 0)
            return {};
        const std::wstring path = folder.GetItemPath(focus);
        return path.substr(path.find_last_of(L'/') + 1);
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::ScopedEnv home{"HOME", temp.Native("photos")};
    QV::Test::PrivateSessionBus bus;
    ToolkitGlobalsScope globals;
    ServerModule module;
    wxWeakRef<CMainFrame> frame;
    std::unique_ptr<CMainFrame> windowless;
    std::unique_ptr<AutomationServer> server;
    QV::Test::AutomationClient client{bus.Address(), false};
};

TEST_F(AutomationServerTest, TheFirstCallMakesTheWindowAndOpensFoldersAndFiles)
{
    EXPECT_EQ(frame->GetHandle(), nullptr);
    EXPECT_EQ(client.CallWithPath("OpenFolder", temp.Native("other")), "");
    ASSERT_NE(frame->GetHandle(), nullptr);
    EXPECT_EQ(OpenFolderPath(), temp.Wide("other"));
    // The call's lock is gone; the window's stays.
    EXPECT_EQ(module.GetLockCount(), 1);

    // A file: its folder opens with the file selected.
    EXPECT_EQ(client.CallWithPath("OpenFolder", temp.Native("photos/B.txt")), "");
    EXPECT_EQ(OpenFolderPath(), temp.Wide("photos"));
    EXPECT_EQ(FocusName(), L"B.txt");

    // Nothing there, or nothing at all: the call fails with the reason, and
    // the window is left as it was.
    const struct {
        std::string path;
        std::string reason;
    } nothings[] = {
        {"", "No path was given."},
        {temp.Native("photos/gone.txt"), temp.Native("photos/gone.txt") + ": No such file or directory"},
        {temp.Native("gone/inner"), temp.Native("gone/inner") + ": No such file or directory"},
        {temp.Native("photos/B.txt/x"), temp.Native("photos/B.txt/x") + ": Not a directory"},
        {"relative", "relative is not an absolute path."},
        {"smb://server/share", "smb://server/share is not an absolute path."},
    };
    for (const auto& nothing : nothings) {
        const std::string error = client.CallWithPath("OpenFolder", nothing.path);
        EXPECT_NE(error.find(nothing.reason), std::string::npos) << nothing.path << ": " << error;
        EXPECT_EQ(OpenFolderPath(), temp.Wide("photos")) << nothing.path;
        EXPECT_EQ(FocusName(), L"B.txt") << nothing.path;
    }
    EXPECT_EQ(module.GetLockCount(), 1);
}

TEST_F(AutomationServerTest, APathThatIsNotUtf8ComesAsAFileUri)
{
    const std::string name = "caf\xE9.txt";
    QV::Test::WriteText(temp.path / "other" / name, "text");
    gchar* uri = g_filename_to_uri((temp.Native("other") + "/" + name).c_str(), nullptr, nullptr);
    EXPECT_EQ(client.CallWithPath("OpenFolder", uri), "");
    g_free(uri);
    EXPECT_EQ(OpenFolderPath(), temp.Wide("other"));
    EXPECT_EQ(QV::Platform::WideToFileName(FocusName()), name);
}

// Counts the starts of the slide show (a show of files that do not load
// stops again once it has gone round them).
class ShowStarts {
public:
    explicit ShowStarts(ImageState& state) : m_state(state) { m_state.PlayingChanged.Add(this, &ShowStarts::OnChange); }
    ~ShowStarts() { m_state.PlayingChanged.Remove(this); }
    ShowStarts(const ShowStarts&) = delete;
    ShowStarts& operator=(const ShowStarts&) = delete;

    int count = 0;

private:
    void OnChange()
    {
        if (m_state.IsPlaying())
            ++count;
    }

    ImageState& m_state;
};

// Both switch to the slide-show view; only SlideShow starts the show.
TEST_F(AutomationServerTest, FullScreenAndSlideShowSwitchToTheSlideShowViewEvenOnAnUnusablePath)
{
    ShowStarts starts(frame->GetState().GetImageState());
    EXPECT_EQ(client.CallWithPath("OpenFolder", temp.Native("photos")), "");
    EXPECT_EQ(client.CallWithPath("ShowFullScreen", "/no/such/place"), "");
    EXPECT_EQ(frame->GetActiveView(), &frame->GetSlideShowView());
    EXPECT_EQ(OpenFolderPath(), temp.Wide("photos"));
    EXPECT_EQ(starts.count, 0);

    frame->ActivateView(frame->GetNormalView());
    EXPECT_EQ(client.CallWithPath("SlideShow", temp.Native("other")), "");
    EXPECT_EQ(frame->GetActiveView(), &frame->GetSlideShowView());
    EXPECT_EQ(OpenFolderPath(), temp.Wide("other"));
    EXPECT_EQ(starts.count, 1);
}

TEST_F(AutomationServerTest, ACallWhenTheWindowCannotBeMadeFailsWithTheReason)
{
    server.reset();
    server = std::make_unique<AutomationServer>(module, [] { throw std::runtime_error("Failed to start up"); });
    ASSERT_TRUE(QV::Test::WaitFor([&] { return server->OwnsName(); }));
    EXPECT_NE(client.CallWithPath("OpenFolder", temp.Native("photos")).find("Failed to start up"), std::string::npos);
    EXPECT_EQ(frame->GetHandle(), nullptr);
    EXPECT_EQ(module.GetLockCount(), 0);
}

TEST_F(AutomationServerTest, TheTestDriverOpensSelectsAndCountsThroughItsProperties)
{
    // A property read is a first call too: it makes the window.
    EXPECT_FALSE(client.Get("FolderPath").empty());
    ASSERT_NE(frame->GetHandle(), nullptr);

    EXPECT_EQ(client.Set("FolderPath", temp.Native("photos")), "");
    EXPECT_EQ(client.Get("FolderPath"), temp.Native("photos"));
    EXPECT_EQ(client.Get("ItemCount"), "4");
    // A path that is not there fails the write with the reason; the folder stays.
    EXPECT_NE(client.Set("FolderPath", temp.Native("gone")).find(temp.Native("gone") + ": No such file or directory"),
              std::string::npos);
    EXPECT_EQ(client.Get("FolderPath"), temp.Native("photos"));
    // By name in any case; a missing name fails the call and changes nothing.
    EXPECT_EQ(client.Drive("Select", "b.TXT"), "");
    EXPECT_EQ(FocusName(), L"B.txt");
    EXPECT_NE(client.Drive("Select", "none.txt")
                  .find("The open folder " + temp.Native("photos") + " has no item named none.txt."),
              std::string::npos);
    EXPECT_EQ(FocusName(), L"B.txt");
    // The image pane of these tests loads nothing.
    EXPECT_EQ(client.Get("ImageFileName"), "");

    // A folder whose name is not UTF-8 comes and goes as its file:// URI.
    const std::string odd = temp.Native("caf\xE9");
    fs::create_directories(odd);
    gchar* uri = g_filename_to_uri(odd.c_str(), nullptr, nullptr);
    EXPECT_EQ(client.Set("FolderPath", uri), "");
    EXPECT_EQ(client.Get("FolderPath"), uri);
    g_free(uri);
    EXPECT_EQ(client.Get("ItemCount"), "0");
    EXPECT_EQ(module.GetLockCount(), 1);
}

TEST_F(AutomationServerTest, TextSearchAnswersOnceTheSearchHasEnded)
{
    QV::Test::WriteText(temp.path / "photos" / "inner" / "apricot.txt", "text");
    QV::Test::WriteText(temp.path / "photos" / "apple.txt", "text");
    EXPECT_EQ(client.Set("FolderPath", temp.Native("photos")), "");
    EXPECT_EQ(client.Drive("TextSearch", "ap"), "");
    EXPECT_FALSE(frame->GetState().IsSearchRunning());
    EXPECT_EQ(client.Get("ItemCount"), "2");

    // Nothing runs: the answer comes at once.
    EXPECT_EQ(client.Drive("WaitForIdle"), "");
    EXPECT_EQ(client.Drive("RefreshFolder"), "");
    EXPECT_EQ(client.Get("ItemCount"), "5");
    EXPECT_EQ(module.GetLockCount(), 1);
}

TEST_F(AutomationServerTest, ExecCommandPostsTheCommandOfAnExactMenuName)
{
    EXPECT_EQ(client.Set("FolderPath", temp.Native("photos")), "");
    EXPECT_EQ(client.CallWithPath("ShowFullScreen", ""), "");
    EXPECT_EQ(frame->GetActiveView(), &frame->GetSlideShowView());
    // Another case names no command; the next command posted runs after it.
    // (A view switch that starts no web view: the web view's module and
    // process would stay for the rest of the test program.)
    EXPECT_EQ(client.Drive("ExecCommand", "exit"), "");
    EXPECT_EQ(client.Drive("ExecCommand", "Normal Mode"), "");
    ASSERT_TRUE(QV::Test::WaitFor([&] { return frame->GetActiveView() == &frame->GetNormalView(); }));
    EXPECT_TRUE(frame);

    // The call is answered; the window closes after it.
    EXPECT_EQ(client.Drive("ExecCommand", "Exit"), "");
    EXPECT_TRUE(QV::Test::WaitFor([&] { return !frame; }));
    EXPECT_EQ(module.GetLockCount(), 0);
    // No window is made again for a call that comes as the program closes.
    EXPECT_NE(client.Drive("WaitForIdle"), "");
}

} // namespace
