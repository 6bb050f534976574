#include "mainframe/app/program_start.h"
#include "tests/mainframe/program_frame.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <wx/weakref.h>

#include "base/application.h"
#include "base/exceptions.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/recording_message_box_host.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "mainframe/app/server_module.h"
#include "platform/event.h"
#include "platform/kept_content.h"
#include "platform/running_threads.h"
#include "platform/text.h"
#include "support/before_open.h"
#include "support/test_labels.h"

namespace {

TEST(ProgramStart, AFailureInsideTheFramesCreationShowsTheCannotStartText)
{
    const std::wstring text = StartupFailureText(startup_exception("Failed to start up"));
    EXPECT_EQ(text.rfind(L"Quorvandale cannot be started. The following message may give the context of the failure:"
                         L"\r\n\r\nFailed to start up\r\n\r\nThis problem maybe caused by",
                         0),
              0u)
        << std::string(text.begin(), text.end());

    const std::wstring serious = SeriousErrorText(std::runtime_error(std::string(300, 'x')));
    // The exception's text is cut at 256 characters; no location is known.
    EXPECT_NE(serious.find(L"\n\n" + std::wstring(256, L'x') + L"\n\n"), std::wstring::npos);
    EXPECT_NE(serious.find(L"located at:\n\n:0\n"), std::wstring::npos);
}

TEST(ProgramStart, TheRegistrationSwitchesRunTheirHooksAndFailUnfilled)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunRegisterServer(), 1);
    EXPECT_EQ(RunUnregisterServer(), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("RegisterServer"), std::string::npos);

    InstallRegistrationHooks([] { return 0; }, [] { return 5; });
    EXPECT_EQ(RunRegisterServer(), 0);
    EXPECT_EQ(RunUnregisterServer(), 5);
    InstallRegistrationHooks(nullptr, nullptr);
}

TEST(ProgramStart, TheStoredPlacementIsAdjustedAndAMissingOneIsNone)
{
    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    EXPECT_FALSE(ReadStartPlacement(1280, 1024));

    WindowPlacement stored;
    stored.showCmd = WindowPlacement::kShowMinimized;
    stored.normalPosition = RECT{900, 600, 1700, 1200};
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        const WindowPlacement::Record record = stored.ToRecord();
        ASSERT_TRUE(archive.WriteBinary(L"WindowRect", record.data(), static_cast<DWORD>(record.size())));
    }
    const auto read = ReadStartPlacement(1280, 1024);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->showCmd, WindowPlacement::kShowDefault);
    EXPECT_EQ(read->normalPosition.right, 1280);
    EXPECT_EQ(read->normalPosition.bottom, 1024);
    EXPECT_EQ(read->normalPosition.left, 900);
}

// The program's start with the old content of a copy that an earlier run
// left part-way in a data folder of its own: the run was ended (by the
// file-size limit, in a child) once the old content was kept aside, as it
// reserved the room for the new one.
class ProgramStartRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const fs::path target = temp.path / "photo.jpg";
        QV::Test::WriteText(target, std::string(200000, 'o'));
        QV::Test::WriteText(temp.path / "new.jpg", std::string(300000, 'n'));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const struct rlimit noCore {0, 0};
            const struct rlimit fileSize {250000, 250000};
            std::signal(SIGXFSZ, SIG_DFL);
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
            QV::Platform::CopyFile(temp.Wide("new.jpg"), temp.Wide("photo.jpg"));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "ended during the copy";
        for (const auto& entry : fs::directory_iterator(kept))
            if (entry.path().extension() == ".note")
                note = entry.path().filename().string();
        ASSERT_FALSE(note.empty());
        // The user edited the file since: its old content is kept and told.
        QV::Test::WriteText(target, "the user's own edit");
    }

    void TearDown() override
    {
        hold->released.Set();
        EXPECT_TRUE(QV::Test::CloseFrame(frame));
    }

    // Holds the recovery where it opens the note, off the window's thread,
    // until released (at the latest when the test ends); shared with the
    // step, which may outlive the test's scope.
    struct Hold {
        QV::Platform::Event entered{true};
        QV::Platform::Event released{true};
        std::thread::id thread;
    };
    void HoldRecovery()
    {
        holdRecovery.emplace(note, [hold = hold, windowThread = std::this_thread::get_id()] {
            hold->thread = std::this_thread::get_id();
            hold->entered.Set();
            if (hold->thread != windowThread)
                hold->released.Wait(static_cast<uint32_t>(QV::Test::kWaitLimit.count()));
        });
    }

    // Makes the frame's window as the program's start does.
    void Start()
    {
        frame = QV::Test::NewProgramFrame(temp.Wide("cache.DB3"));
        CreateMainWindow(*frame, module);
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::ScopedEnv home{"HOME", temp.Native("home")};
    QV::Test::ScopedEnv data{"XDG_DATA_HOME", temp.Native("data")};
    const std::filesystem::path kept = temp.path / "data" / "Quorvandale" / "Kept while copying";
    std::string note;
    QV::Test::RecordingMessageBoxHost boxes;
    ToolkitGlobalsScope globals;
    ServerModule module;
    wxWeakRef<CMainFrame> frame;
    std::shared_ptr<Hold> hold = std::make_shared<Hold>();
    std::optional<QV::Test::BeforeOpenForWriting> holdRecovery;
};

QV_SUITE_STARTS_THREADS(ProgramStartRecoveryTest);

// The start does not wait for the recovery (a note may name a file on a
// network mount that no longer answers): the window is up while it is held,
// and its box comes once it has done.
TEST_F(ProgramStartRecoveryTest, TheWindowIsUpWhileTheRecoveryRunsAndItsBoxComesAfter)
{
    HoldRecovery();
    Start();
    ASSERT_TRUE(frame && frame->IsShown());
    ASSERT_TRUE(QV::Test::WaitFor([&] { return hold->entered.Wait(0); }));
    EXPECT_NE(hold->thread, std::this_thread::get_id()) << "the recovery runs off the window's thread";
    EXPECT_TRUE(boxes.shown.empty());
    hold->released.Set();

    ASSERT_TRUE(QV::Test::WaitFor([&] { return !boxes.shown.empty(); }));
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::wstring& text = boxes.shown[0].text;
    EXPECT_NE(text.find(temp.Wide("photo.jpg")), std::wstring::npos) << QV::Platform::WideToUtf8(text);
    const std::wstring keptAs = QV::Platform::FileNameToWide((kept / "photo (old content).jpg").string());
    EXPECT_NE(text.find(keptAs), std::wstring::npos) << QV::Platform::WideToUtf8(text);
    EXPECT_TRUE(QV::Test::ReadText(kept / "photo (old content).jpg") == std::string(200000, 'o'));
}

// Closing the window while the recovery runs: the recovery ends its work,
// and what it found reaches no window and shows no box.
TEST_F(ProgramStartRecoveryTest, AWindowClosedWhileTheRecoveryRunsGetsNoBox)
{
    HoldRecovery();
    Start();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return hold->entered.Wait(0); }));
    ASSERT_TRUE(QV::Test::CloseFrame(frame));
    hold->released.Set();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return std::filesystem::exists(kept / "photo (old content).jpg"); }));
    ASSERT_TRUE(QV::Platform::WaitForRunningThreads(static_cast<uint32_t>(QV::Test::kWaitLimit.count())));
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
