// What the tests of the image viewer's document and its loading worker share:
// a main window that keeps the load requests and hands them on to a worker
// when there is one, a folder of test pictures, windows that record the
// questions asked and answer as told, and a picture format whose reads and
// writes the tests can steer (slow, failing or throwing reads).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/application.h"
#include "base/coupling.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "browser/content_checksum_thread.h"
#include "browser/decode_and_scale_thread.h"
#include "browser/image_load.h"
#include "browser/image_state.h"
#include "browser/image_state_windows.h"
#include "folder/folder_item.h"
#include "tests/base/file_fixtures.h"
#include "tests/base/recording_coupling.h"
#include "tests/base/recording_message_box_host.h"
#include "tests/base/scoped_env.h"
#include "tests/folder/test_picture_format.h"

namespace QV::Test {

// Runs inside every read of the steerable format, with the file's first
// line; false makes the read fail. Set before a worker starts.
inline std::function<bool(const std::string& text, IStatus& status)> g_OnPictureRead;

class SteerablePictureLoader : public TestPictureLoader {
public:
    bool Read(const std::wstring& name, IStreamIn& stream, IImageStream& sink, IStatus& status) override
    {
        if (g_OnPictureRead) {
            char buffer[128] = {};
            DWORD read = 0;
            stream.Read(buffer, sizeof(buffer) - 1, &read);
            stream.Seek(FILE_BEGIN, 0);
            if (!g_OnPictureRead(buffer, status))
                return false;
        }
        return TestPictureLoader::Read(name, stream, sink, status);
    }
    // Writes the first page's size as a picture of this format.
    bool Write(const std::wstring&, IStreamOut& stream, const Image& image, IStatus&) override
    {
        const Page page = image.GetFirstPage();
        TestPicture picture;
        picture.width = page.GetWidth();
        picture.height = page.GetHeight();
        const std::string text = picture.Text();
        DWORD written = 0;
        return stream.Write(text.data(), static_cast<DWORD>(text.size()), &written) && written == text.size();
    }
};

inline std::unique_ptr<ImageLoaderRegistry> MakeSteerableRegistry()
{
    auto registry = std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty);
    registry->Register(std::make_unique<TestPictureFactoryOf<
                           SteerablePictureLoader, IImageLoaderFactory::FlagCanWrite | IImageLoaderFactory::FlagWebFormat>>());
    registry->AddSignature(0x5651, TestPictureLoader::kKey);
    return registry;
}

// A main window for the image state: requests are kept (and handed to the
// worker when one is attached), the folder list is made of the item paths,
// and posts are timed by the test's clock.
class ImageStateCoupling : public RecordingCoupling {
public:
    std::vector<RefPtr<CImageLoad>> requests;
    DecodeAndScaleThread* worker = nullptr;
    std::function<DWORD()> clock;
    // ScaleViews throws, as a view that fails to lay out would.
    bool failScaling = false;
    // The observed state's events are recorded as "ScaleViews n" and
    // "UpdateViewOverlays n", as the main window's views receive them.
    void Observe(ImageState& state)
    {
        m_observed = &state;
        state.ImageChanged.Add(this, &ImageStateCoupling::OnImageChanged);
        state.PlayingChanged.Add(this, &ImageStateCoupling::OnPlayingChanged);
    }
    // The active view's window.
    wxWindow* view = nullptr;

    wxWindow* GetViewWindow() override { return view; }

    // What the main window's views do when the image changed (tests with windows).
    std::function<void(bool)> onScaleViews;

    void ScaleViews(bool scale)
    {
        RecordingCoupling::ScaleViews(scale);
        if (onScaleViews)
            onScaleViews(scale);
        if (failScaling)
            throw std::runtime_error("the view cannot lay out");
    }

    void DecodeAndScale(CImageLoad* request) override
    {
        RecordingCoupling::DecodeAndScale(request);
        requests.push_back(request);
        if (worker != nullptr)
            worker->Request(request);
    }
    void SetPendingFlag() override
    {
        RecordingCoupling::SetPendingFlag();
        if (worker != nullptr)
            worker->SetPendingFlag();
    }
    void PostImageLoaded(CImageLoad* request) override
    {
        {
            std::lock_guard lock(m_postLock);
            postTimes.push_back(clock ? clock() : 0);
            RecordingCoupling::PostImageLoaded(request);
        }
        m_posted.notify_all();
    }
    std::vector<RefPtr<FolderItem>>& CopyFolderList(std::vector<RefPtr<FolderItem>>& list) override
    {
        RecordingCoupling::CopyFolderList(list);
        for (const std::wstring& path : itemPaths) {
            RefPtr<FolderItem> item(new RefObj<FolderItem>());
            if (item->InitFromPath(path))
                list.push_back(item);
        }
        return list;
    }
    void SetFocusItem(int index, bool notify) override
    {
        RecordingCoupling::SetFocusItem(index, notify);
        focusItem = index;
    }

    // Waits (up to a generous limit) until `count` results are queued.
    bool WaitForPosts(std::size_t count)
    {
        std::unique_lock lock(m_postLock);
        return m_posted.wait_for(lock, std::chrono::seconds(30), [&] { return PendingCount() >= count; });
    }
    // The queued results, oldest first, each with the poster's reference taken over.
    std::vector<RefPtr<CImageLoad>> TakePosted()
    {
        std::vector<RefPtr<CImageLoad>> posted;
        Deliver([&](const PostedMessage& message) {
            if (message.message == CouplingMessage::ImageLoaded)
                posted.push_back(RefPtr<CImageLoad>::Attach(message.request));
        });
        return posted;
    }
    std::vector<DWORD> PostTimes()
    {
        std::lock_guard lock(m_postLock);
        return postTimes;
    }
    // The calls recorded whose name starts with `prefix`.
    std::vector<std::string> CallsStartingWith(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& call : Calls())
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

private:
    void OnImageChanged() { ScaleViews(m_observed->IsScaleWanted()); }
    void OnPlayingChanged() { UpdateViewOverlays(m_observed->IsPlaying()); }

    ImageState* m_observed = nullptr;
    std::mutex m_postLock;
    std::condition_variable m_posted;
    std::vector<DWORD> postTimes;
};

class FakeImageStateWindows final : public IImageStateWindows {
public:
    FakeImageStateWindows() { InstallImageStateWindows(this); }
    ~FakeImageStateWindows() { InstallImageStateWindows(nullptr); }
    FakeImageStateWindows(const FakeImageStateWindows&) = delete;
    FakeImageStateWindows& operator=(const FakeImageStateWindows&) = delete;

    int AskSaveChanges(const Image&, const std::wstring& text) override
    {
        questions.push_back(text);
        return answer;
    }
    bool ChooseSaveFile(const ImageLoaderRegistry&, const Image&, std::wstring& path, std::wstring& formatKey,
                        bool& optionsConfirmed) override
    {
        ++saveDialogs;
        if (chosenPath.empty())
            return false;
        path = chosenPath;
        formatKey = chosenKey;
        optionsConfirmed = confirmOptions;
        return true;
    }
    bool CopyImageToClipboard(const Image& image) override
    {
        clipboard = image;
        return true;
    }
    void ShowChange(wxWindow*, bool fade, const std::function<void()>& change) override
    {
        fades.push_back(fade);
        change();
    }
    void KeepFocus(const std::function<void()>& body) override
    {
        ++focusKept;
        body();
    }
    std::unique_ptr<Progress> ShowProgress(unsigned titleId) override
    {
        progressTitles.push_back(titleId);
        return std::make_unique<NullProgress>();
    }

    std::vector<std::wstring> questions;
    int answer = IDNO;
    int saveDialogs = 0;
    std::wstring chosenPath;  // empty: the dialog is cancelled
    std::wstring chosenKey;
    bool confirmOptions = false;
    Image clipboard;
    std::vector<bool> fades;
    int focusKept = 0;
    std::vector<unsigned> progressTitles;

private:
    struct NullProgress final : Progress {
        IStatus& GetStatus() override { return status; }
        CNullStatus status;
    };
};

// The window thread's queue for the checksum worker's answers: posted from
// the worker, run on the test's thread when the test says. Installed while
// `Install` is held; a test that installs it starts the worker.
class WindowThreadPosts final : public IContentChecksumPosts {
public:
    void PostToWindowThread(std::function<void()> call) override
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    // Runs what was posted until now, in order.
    void RunPosted()
    {
        std::vector<std::function<void()>> calls;
        {
            const std::lock_guard lock(m_mutex);
            calls.swap(m_calls);
        }
        for (const auto& call : calls)
            call();
    }
    // Runs the answers as they come until the state waits for none.
    bool WaitForChecksums(const ImageState& state)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            RunPosted();
            if (!state.IsReadingChecksum())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    struct Install {
        explicit Install(WindowThreadPosts& posts) { InstallContentChecksumPosts(&posts); }
        ~Install() { InstallContentChecksumPosts(nullptr); }
        Install(const Install&) = delete;
        Install& operator=(const Install&) = delete;
    };

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_calls;
};

// A folder of pictures, the settings put back afterwards, and the image state
// over the steerable format.
class ImageStateFixture : public ::testing::Test {
protected:
    ImageStateFixture() : m_savedSettings(g_Application.Settings()) {}
    ~ImageStateFixture() override
    {
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_savedSettings; });
        g_OnPictureRead = nullptr;
    }

    // A picture file `name` in the folder (shade chooses its pixels; width 0
    // writes a file that does not decode); its path.
    std::wstring AddPicture(const std::string& name, int shade = 0x40, int width = 40)
    {
        TestPicture picture;
        picture.shade = shade;
        picture.width = width;
        picture.WriteTo(temp.path / name);
        return temp.Wide(name);
    }
    // The open folder's items, in order: their paths go to the coupling.
    void SetFolder(const std::vector<std::wstring>& paths) { coupling.itemPaths = paths; }

    // Loads the request on this thread as the worker would and hands it to
    // the state as the main window would.
    void Complete(CImageLoad& request)
    {
        {
            CLoadAny loader(*registry);
            request.Load(loader, g_NullStatus);
        }
        state.OnImageLoaded(request);
    }
    // Completes the newest request; false when there is none left to complete.
    bool CompleteNewest()
    {
        if (coupling.requests.size() <= m_completed)
            return false;
        m_completed = coupling.requests.size();
        const RefPtr<CImageLoad> request = coupling.requests.back();
        Complete(*request);
        return true;
    }
    // Completes requests one after the other until no new one comes (at most `limit`).
    int RunChain(int limit = 100)
    {
        int completed = 0;
        while (completed < limit && CompleteNewest())
            ++completed;
        return completed;
    }
    std::wstring NewestPath() const { return coupling.requests.empty() ? L"" : coupling.requests.back()->m_path; }

    TempFolder temp;
    ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    std::unique_ptr<ImageLoaderRegistry> registry = MakeSteerableRegistry();
    ImageStateCoupling coupling;
    FakeImageStateWindows windows;
    RecordingMessageBoxHost boxes;
    // Outlives the state, whose worker may post until the state has gone;
    // installed only by the tests that want the worker.
    WindowThreadPosts posts;
    ImageState state{coupling, coupling, coupling, coupling, *registry};
    const bool m_observing = (coupling.Observe(state), true);

private:
    ApplicationSettings m_savedSettings;
    std::size_t m_completed = 0;
};

} // namespace QV::Test
