// The search for scanners on a worker: SANE's start in its helper and the
// backends' search for devices take seconds where a backend probes a bus or
// the network, while the user-interface thread keeps its windows answering.
#pragma once

#include <exception>
#include <functional>

#include "base/thread.h"

class DeviceSearchThread : public QV::Thread {
public:
    // `search` runs on the worker; `ended`, told on the worker as the last
    // thing, is the program's post of the end to the user-interface thread.
    DeviceSearchThread(std::function<void()> search, std::function<void()> ended);

    // Once the thread has ended: what the search let out, thrown again on the
    // caller's thread.
    void RethrowFailure() const;

protected:
    void Run() override;

private:
    std::function<void()> m_search;
    std::function<void()> m_ended;
    std::exception_ptr m_failure;
};
