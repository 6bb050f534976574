// The folder and image documents built over fakes of only the roles they
// take: no main window, no whole Coupling. A call to any operation of a role
// that a document does not use fails the test, so each role stays as narrow
// as the document's needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/coupling.h"
#include "base/search_criteria.h"
#include "browser/image_load.h"
#include "browser/image_state.h"
#include "folder/folder_state.h"
#include "folder/folder_worker_control.h"
#include "formats/image_loader_registry.h"
#include "imaging/image.h"
#include "imaging/pixel_format.h"
#include "platform/text.h"
#include "tests/base/file_fixtures.h"
#include "tests/base/scoped_env.h"
#include "tests/browser/image_state_fixture.h"

namespace {

using namespace QV;

class FakeWorkers final : public IFolderWorkerControl {
public:
    void StartDecodeThumbs(DWORD mode, const SearchCriteria&) override { calls.push_back("Start " + std::to_string(mode)); }
    void StopDecodeThumbs() override { calls.push_back("Stop"); }
    void WakeDecodeThumbs() override { calls.push_back("WakeThumbs"); }
    void WakeFolderWatch() override { calls.push_back("WakeWatch"); }
    void WakeShownFileWatch() override { calls.push_back("WakeFileWatch"); }
    std::vector<std::string> calls;
};

class FakeCommands final : public ICommandHost {
public:
    wxWindow* GetViewWindow() override { return nullptr; }
    void DecodeAndScale(CImageLoad* request) override { requested.push_back(request->m_path); }
    void ShowSlideShowView() override { ++slideShowViewShown; }

    bool SetFullScreen(bool) override { return Unexpected("SetFullScreen"), false; }
    void RefreshView(bool) override { Unexpected("RefreshView"); }
    void ExecuteCommand(UINT) override { Unexpected("ExecuteCommand"); }
    void ShowSlideShow(bool) override { Unexpected("ShowSlideShow"); }
    int TrackPopupMenu(wxMenu*, UINT, int, int) override { return Unexpected("TrackPopupMenu"), 0; }
    void UpdateBands() override { Unexpected("UpdateBands"); }

    std::vector<std::wstring> requested;
    int slideShowViewShown = 0;

private:
    static void Unexpected(const char* name) { ADD_FAILURE() << "the image document called " << name; }
};

class FakeStatus final : public IStatusHost {
public:
    void SetStatusText(const std::wstring& text) override { texts.push_back(text); }
    void SetProgress(int) override { ADD_FAILURE() << "the image document called SetProgress"; }
    void UpdateStatus() override { ADD_FAILURE() << "the image document called UpdateStatus"; }
    std::vector<std::wstring> texts;
};

// The worker's side: only the cancel of the load under way is the document's.
class FakePosts final : public IWorkerPosts {
public:
    void SetPendingFlag() override { ++pendingFlags; }
    void PostImageLoaded(CImageLoad*) override { Unexpected(); }
    void PostSearchProgress() override { Unexpected(); }
    void PostSearchEnded() override { Unexpected(); }
    void PostStatusItem(const std::wstring&) override { Unexpected(); }
    void PostThumbnailProgress() override { Unexpected(); }
    void PostThumbnailsEnded() override { Unexpected(); }
    void PostDatesTakenRead() override { Unexpected(); }
    int pendingFlags = 0;

private:
    static void Unexpected() { ADD_FAILURE() << "the image document posted as a worker"; }
};

class ImageStateRolesTest : public ::testing::Test {
protected:
    ImageStateRolesTest()
    {
        std::filesystem::create_directories(temp.path / "photos");
        for (const char* name : {"c.jpg", "a.jpg", "b.jpg"})
            QV::Test::WriteText(temp.path / "photos" / name, name);
        folder.AttachWorkers(&workers);
    }
    ~ImageStateRolesTest() override { folder.AttachWorkers(nullptr); }

    std::wstring Photo(const std::string& name) { return temp.Wide("photos/" + name); }

    QV::Test::TempFolder temp;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    QV::Test::FakeImageStateWindows windows;
    std::unique_ptr<ImageLoaderRegistry> registry = QV::Test::MakeSteerableRegistry();
    FakeWorkers workers;
    FakeCommands commands;
    FakeStatus status;
    FakePosts posts;
    FolderState folder;
    ImageState image{commands, status, posts, folder, *registry};
};

TEST_F(ImageStateRolesTest, TheDocumentsWorkOverTheirRolesOnly)
{
    // The folder document drives its workers through their control alone.
    ASSERT_TRUE(folder.OpenFolderPath(temp.Wide("photos")));
    EXPECT_EQ(workers.calls, (std::vector<std::string>{"Stop", "WakeThumbs", "WakeWatch"}));
    ASSERT_EQ(folder.GetItemCount(), 3);

    // The image document steps over the folder document's items, queues the
    // loads, cancels the one under way and says what it shows.
    image.LoadItem(1);
    folder.SetFocusItem(1, false);
    image.ShowNext();
    EXPECT_EQ(commands.requested, (std::vector<std::wstring>{Photo("b.jpg"), Photo("c.jpg")}));
    EXPECT_EQ(posts.pendingFlags, 1);
    Image shown;
    shown.CreatePage(RECT{0, 0, 2, 2}, PixelFormat8GrayScale);
    image.OpenImage(shown, Photo("c.jpg"));
    image.UpdateStatusText();
    ASSERT_FALSE(status.texts.empty());
    EXPECT_NE(status.texts.back().find(L"c.jpg"), std::wstring::npos);

    image.StartSlideShow();
    EXPECT_EQ(commands.slideShowViewShown, 1);
    EXPECT_TRUE(image.IsPlaying());
    image.StopSlideShow();
    EXPECT_FALSE(image.IsPlaying());
    EXPECT_EQ(posts.pendingFlags, 2);

    // A search goes to the workers' control, not through a window.
    folder.Search(FolderState::SearchOpenFolder, SearchCriteria(L"a"));
    EXPECT_EQ(workers.calls.back(), "Start 0");
}

} // namespace
