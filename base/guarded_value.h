// A value that any thread may read and replace under a lock of its own:
// the process-wide records that start-up installs (or a test swaps) and that
// requests on other threads read. Readers get a copy, so that a replacement
// never changes a record someone is using.
#pragma once

#include <mutex>
#include <utility>

namespace QV {

template <class T>
class GuardedValue {
public:
    void Set(T value)
    {
        std::lock_guard lock(m_lock);
        m_value = std::move(value);
    }
    T Get() const
    {
        std::lock_guard lock(m_lock);
        return m_value;
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};

} // namespace QV
