#include "mainframe/acquire/scan_thread.h"

#include <algorithm>

using QV::Platform::SaneStatus;

ScanThread::ScanThread(QV::Platform::SaneDevice& device, Work work) : m_device(device), m_work(std::move(work))
{
    // A scanner sends at its own pace: its rows are taken as they come.
    m_priority = QV::Platform::THREAD_PRIORITY_NORMAL;
}

void ScanThread::Run()
{
    // A device that stalls is given up once the user stops the scan.
    m_device.SetStopProbe([this] { return IsStopRequested(); });
    try {
        m_work(*this);
    } catch (...) {
        m_failure = std::current_exception();
    }
    m_device.SetStopProbe({});
    if (m_posts != nullptr)
        m_posts->PostEnded();
}

void ScanThread::RethrowFailure() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void ScanThread::Report(std::size_t done, std::size_t total)
{
    if (total == 0 || m_posts == nullptr)
        return;
    const int percent = static_cast<int>(std::min<std::size_t>(done, total) * 100 / total);
    if (percent <= m_percent)
        return;
    m_percent = percent;
    m_posts->PostProgress(percent);
}

SaneStatus ScanThread::StartScan()
{
    m_percent = 0;
    m_rowsRead = 0;
    if (IsStopRequested())
        return SaneStatus::Cancelled;
    // A scan the device hands over whole (three passes, a height unknown) is
    // read inside the start: its reads report and stop there.
    return m_device.Start([this](std::size_t read, std::size_t expected) {
        Report(read, expected);
        return !IsStopRequested();
    });
}

SaneStatus ScanThread::ReadRows(uint8_t* buffer, int maxRows, int& rows)
{
    rows = 0;
    if (IsStopRequested()) {
        m_device.Cancel();
        return SaneStatus::Cancelled;
    }
    const SaneStatus status = m_device.ReadRows(buffer, maxRows, rows);
    m_rowsRead += rows;
    const int height = m_device.Layout().height;
    Report(static_cast<std::size_t>(m_rowsRead), static_cast<std::size_t>(std::max(height, 0)));
    return status;
}
