// The folder document with its two real worker threads, for tests: a main
// window that records its calls and hands the worker operations on to the
// application state (as the main frame does), the test picture format behind a
// gate that holds every decode until the test opens it, and a fixture that
// builds the application state over a private cache and stops it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file_fixtures.h"
#include "base/process_globals.h"
#include "base/recording_coupling.h"
#include "base/scoped_env.h"
#include "folder/folder_workers.h"
#include "folder/test_picture_format.h"
#include "platform/text.h"

namespace QV::Test {

// The main window's side of the workers: their posts, queued until delivered.
class WorkerCoupling : public RecordingCoupling {
public:
    FolderWorkers* state = nullptr;
};

// Holds every decode of the test picture format while closed; counts the
// decodes that began and notes their file names in the order they began.
class DecodeGate {
public:
    void Reset()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_started = 0;
        m_names.clear();
    }
    void Close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_condition.notify_all();
    }
    void Pass(const std::string& name)
    {
        std::unique_lock lock(m_mutex);
        ++m_started;
        m_names.push_back(name);
        m_condition.notify_all();
        m_condition.wait(lock, [this] { return m_open; });
    }
    int Started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    std::vector<std::string> StartedNames()
    {
        std::lock_guard lock(m_mutex);
        return m_names;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = true;
    int m_started = 0;
    std::vector<std::string> m_names;
};

inline DecodeGate g_DecodeGate;

// A decode that never ends by itself: it runs until its status says cancelled
// (or, should that never come, for two minutes, far past every stop's wait).
// Counts the slow decodes that saw their cancel.
inline std::atomic<int> g_SlowDecodesSawCancel{0};

// Files named "slow..." decode slowly; files named "throws..." throw what no
// decode handles (not a standard exception).
class GatedPictureLoader : public TestPictureLoader {
public:
    bool Read(const std::wstring& name, IStreamIn& stream, IImageStream& sink, IStatus& status) override
    {
        std::wstring path;
        stream.GetFileName(path);
        const std::wstring file = path.substr(path.rfind(L'/') + 1);
        g_DecodeGate.Pass(Platform::WideToFileName(file));
        if (file.starts_with(L"throws"))
            throw 42;
        if (file.starts_with(L"slow")) {
            const auto cap = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!status.IsCancelled()) {
                if (std::chrono::steady_clock::now() > cap)
                    return false;
                std::this_thread::yield();
            }
            ++g_SlowDecodesSawCancel;
            return false;
        }
        return TestPictureLoader::Read(name, stream, sink, status);
    }
};

using GatedPictureFactory = TestPictureFactoryOf<GatedPictureLoader, 0>;

// True once `done` answers true, false after `seconds`: generous, so that only
// what never comes fails, however busy the machine.
inline bool WaitUntil(const std::function<bool()>& done, double seconds = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class FolderWorkersTest : public ::testing::Test {
protected:
    FolderWorkersTest()
    {
        g_DecodeGate.Reset();
        g_SlowDecodesSawCancel = 0;
        auto registry = std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty);
        registry->Register(std::make_unique<GatedPictureFactory>());
        state = std::make_unique<FolderWorkers>(coupling, std::move(registry), temp.Wide("cache.DB3"));
        coupling.state = state.get();
        std::filesystem::create_directory(temp.path / "photos");
    }
    ~FolderWorkersTest() override
    {
        g_DecodeGate.Open();
        state.reset();
        // The stop event is the process's; the next test in this process starts afresh.
        g_StopEvent.Reset();
    }

    // The folder's loaded items, counted under its lock as every reader of
    // item flags beside the worker must.
    static int CountLoaded(Folder& folder)
    {
        CAutoLock lock(folder.GetLock());
        int loaded = 0;
        for (const RefPtr<FolderItem>& item : folder.CopyItems())
            loaded += item->IsLoaded() ? 1 : 0;
        return loaded;
    }

    FolderState& Document() { return state->GetFolderState(); }
    RefPtr<Folder> Open() { return Document().GetFolder(); }

    // Opens a folder of the temporary tree and starts the workers on it.
    void StartIn(const std::string& folder)
    {
        ASSERT_TRUE(Document().OpenFolderPath(temp.Wide(folder)));
        state->StartWorkers();
    }

    // The posted messages so far, delivered (and so taken off the queue).
    std::vector<PostedMessage> TakeMessages()
    {
        std::vector<PostedMessage> messages;
        coupling.Deliver([&messages](const PostedMessage& message) { messages.push_back(message); });
        return messages;
    }

    static void WritePictures(const std::filesystem::path& folder, int count)
    {
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i)
            TestPicture{}.WriteTo(folder / ("p" + std::to_string(100 + i) + ".jpg"));
    }

    TempFolder temp;
    ScopedEnv configHome{"XDG_CONFIG_HOME", temp.Native("config")};
    WorkerCoupling coupling;
    std::unique_ptr<FolderWorkers> state;
};

} // namespace QV::Test
