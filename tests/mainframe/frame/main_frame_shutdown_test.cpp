// The main window's shut-down with a worker that overruns its wait: the
// window goes, the worker ends later, and nothing it touches then is gone.
#include "mainframe/frame/main_frame.h"
#include "tests/mainframe/program_frame.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/weakref.h>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/scoped_env.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "browser/image_load.h"
#include "folder/test_picture_format.h"
#include "formats/image_loader_registry.h"
#include "platform/event.h"
#include "support/test_labels.h"

namespace {

namespace fs = std::filesystem;

QV::Platform::Event g_readEntered{true};
QV::Platform::Event g_readReleased{true};

// A picture read that waits until the test lets it go.
class HeldPictureLoader : public QV::Test::TestPictureLoader {
public:
    bool Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status) override
    {
        g_readEntered.Set();
        g_readReleased.Wait();
        return TestPictureLoader::Read(name, stream, sink, status);
    }
};

std::unique_ptr<ImageLoaderRegistry> MakeHeldRegistry()
{
    auto registry = std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty);
    registry->Register(std::make_unique<QV::Test::TestPictureFactoryOf<HeldPictureLoader, 0>>());
    registry->AddSignature(0x5651, QV::Test::TestPictureLoader::kKey);
    return registry;
}

class CMainFrameShutdownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The picture lies outside the open folder, so only the image worker reads it.
        fs::create_directories(temp.path / "photos");
        fs::create_directories(temp.path / "elsewhere");
        QV::Test::TestPicture().WriteTo(temp.path / "elsewhere" / "held.jpg");
        g_StopEvent.Reset();
        g_readEntered.Reset();
        g_readReleased.Reset();
    }
    void TearDown() override
    {
        g_readReleased.Set();
        g_StopEvent.Reset();
    }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::ScopedEnv home{"HOME", temp.Native("photos")};
    ToolkitGlobalsScope globals;
};

QV_SUITE_STARTS_THREADS(CMainFrameShutdownTest);

TEST_F(CMainFrameShutdownTest, AWorkerThatOverrunsItsWaitEndsAfterTheWindowWithoutTouchingIt)
{
    const std::wstring cache = temp.Wide("cache.DB3");
    wxWeakRef<CMainFrame> frame = new CMainFrame(L"", false, [cache](Coupling& owner) {
        return std::make_unique<ApplicationState>(owner, MakeHeldRegistry(), cache);
    });
    ASSERT_TRUE(frame->CreateMainWindow(nullptr));
    EXPECT_EQ(g_MainFrame, frame.get());
    std::weak_ptr<const void> workerShared = frame->GetState().GetWorkerKeepAlive();

    QV::RefPtr<CImageLoad> request(
        new QV::RefObj<CImageLoad>(temp.Wide("elsewhere/held.jpg"), false, false, 0, 0, 0, false));
    frame->DecodeAndScale(request.get());
    ASSERT_TRUE(g_readEntered.Wait(30000));
    EXPECT_TRUE(frame->GetState().IsImageLoading());

    // The image worker gets no wait at all; the folder workers end in theirs.
    frame->SetStopWaits(0, CMainFrame::kFolderWorkerStopWait);
    ASSERT_TRUE(QV::Test::CloseFrame(frame));
    EXPECT_EQ(g_ApplicationState, nullptr);
    // The application's exit finds no frame to read once the toolkit deleted it.
    EXPECT_EQ(g_MainFrame, nullptr);

    // Now the read ends: the worker clears the loading flag and posts the
    // finished load, which reaches no window and is released.
    g_readReleased.Set();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return request->RefCount() == 1; }));
    ASSERT_TRUE(QV::Test::WaitFor([&] { return workerShared.expired(); }));
}

} // namespace
