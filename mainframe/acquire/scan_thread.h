// One scan's work with the device on a worker thread, while the user-interface
// thread waits for it with the scan's progress on show (CTwain's transfers):
// the work starts the scan and reads its rows through this thread's calls,
// which report how far the scan has come and see a stop the user asked for
// between two reads. The worker then cancels the device itself, so that a
// device is never cancelled from another thread in the middle of a read; a
// device that does not answer a read or a cancel soon after the stop is
// given up (its helper process killed: SaneDevice::SetStopProbe), so that a
// stop always ends the work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

#include "base/thread.h"
#include "platform/sane_scanner.h"

class ScanThread : public QV::Thread {
public:
    // What the waiting side hears, told on the worker; the program's posts
    // them to the user-interface thread.
    class IPosts {
    public:
        virtual ~IPosts() = default;
        // The scan is so many percent read; told each time it grows.
        virtual void PostProgress(int percent) = 0;
        // The work has returned: the last thing told.
        virtual void PostEnded() = 0;
    };
    // The transfer's work, run on the worker; the device and whatever the
    // work touches are left alone by the waiting thread until the end.
    using Work = std::function<void(ScanThread& scan)>;

    ScanThread(QV::Platform::SaneDevice& device, Work work);

    // Before Start; the posts outlive the thread's run.
    void SetPosts(IPosts& posts) { m_posts = &posts; }

    // For the work: the device's Start and ReadRows, reporting progress and
    // answering Cancelled once a stop was asked for (the scan under way is
    // cancelled then).
    QV::Platform::SaneStatus StartScan();
    QV::Platform::SaneStatus ReadRows(uint8_t* buffer, int maxRows, int& rows);

    // Once the thread has ended: what the work let out, thrown again on the
    // caller's thread.
    void RethrowFailure() const;

protected:
    void Run() override;

private:
    // Tells the posts the share read when it grew.
    void Report(std::size_t done, std::size_t total);

    QV::Platform::SaneDevice& m_device;
    Work m_work;
    IPosts* m_posts = nullptr;
    int m_percent = 0;
    int m_rowsRead = 0;
    std::exception_ptr m_failure;
};
