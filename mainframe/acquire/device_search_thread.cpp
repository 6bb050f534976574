/*
 * Runs the search on the worker, keeps what it throws and tells the end either way, so that a
 * waiter is released before the failure is thrown again.
 */
#include "mainframe/acquire/device_search_thread.h"

DeviceSearchThread::DeviceSearchThread(std::function<void()> search, std::function<void()> ended)
    : m_search(std::move(search)), m_ended(std::move(ended))
{
    // The user waits for it.
    m_priority = QV::Platform::THREAD_PRIORITY_NORMAL;
}

void DeviceSearchThread::Run()
{
    try {
        m_search();
    } catch (...) {
        m_failure = std::current_exception();
    }
    m_ended();
}

void DeviceSearchThread::RethrowFailure() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}
