#include "base/thread.h"

#include <chrono>
#include <exception>
#include <stdexcept>

#include "base/process_globals.h"
#include "platform/running_threads.h"
#include "platform/text.h"

namespace QV {
namespace {

// Lets the owner's construction and the window's start-up finish first.
constexpr auto kStartDelay = std::chrono::milliseconds(100);

} // namespace

void Thread::Start()
{
    if (m_started)
        throw std::logic_error("Thread::Start called twice");
    AddRef();  // released by ThreadProc after Run
    Platform::CountThreadStart();
    try {
        m_thread = std::thread(&Thread::ThreadProc, this);
    } catch (...) {
        Platform::CountThreadEnd();
        Release();
        throw;
    }
    m_started = true;
}

bool Thread::WaitForEnd(uint32_t milliseconds)
{
    if (!m_started)
        return true;
    if (!m_ended.Wait(milliseconds))
        return false;
    // The thread is past Run; joining it here means nothing of it is left
    // running once the owner has seen it end.
    std::lock_guard lock(m_joinMutex);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    return true;
}

Thread::~Thread()
{
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void Thread::ThreadProc(Thread* self)
{
    {
        RefPtr<Thread> keepAlive = RefPtr<Thread>::Attach(self);
        Platform::SetCurrentThreadPriority(self->m_priority);
        std::this_thread::sleep_for(kStartDelay);
        // What a Run lets out ends its thread with a trace line; it never takes
        // the process down (an exception leaving a thread ends the program).
        try {
            self->Run();
        } catch (const std::exception& e) {
            g_Application.Log(L"Worker thread ended by an error: " + Platform::Utf8ToWide(e.what()));
        } catch (...) {
            g_Application.Log(L"Worker thread ended by an unknown error");
        }
        self->m_ended.Set();
    }
    // After the last reference has gone, which may destroy the worker and
    // what it holds: the process's end waits for this.
    Platform::CountThreadEnd();
}

} // namespace QV
