// A re-entrant lock owned by an object that several threads touch, entered
// through QV::CAutoLock.
#pragma once

#include <mutex>

class CComAutoCriticalSection {
public:
    CComAutoCriticalSection() = default;
    CComAutoCriticalSection(const CComAutoCriticalSection&) = delete;
    CComAutoCriticalSection& operator=(const CComAutoCriticalSection&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};
