// A seam: a service of a lower library that an upper one provides at start-up
// (a dialog, a host window, a reader the lower library cannot include). The
// lower library declares one Seam object per service and asks it for the
// service; the program's start-up routine installs every one, in the order of
// the libraries. A seam asked while nothing is installed writes one trace line
// naming it to the standard error stream and answers the empty value, which
// the caller treats as "not available". Every seam is listed by name, so that
// a test can ask whether start-up filled them all. Tests fill one for a scope
// with Seam<T>::Scoped. Thread safe.
#pragma once

#include <cstdio>
#include <functional>
#include <type_traits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QV {

class SeamBase {
public:
    SeamBase(const SeamBase&) = delete;
    SeamBase& operator=(const SeamBase&) = delete;

    const char* GetName() const { return m_name; }
    virtual bool IsInstalled() const = 0;

    // Every seam of the libraries linked into the program, in the order of
    // their making.
    static std::vector<const SeamBase*> All();
    // The seam of that name, null when there is none.
    static const SeamBase* Find(const std::string& name);

protected:
    explicit SeamBase(const char* name);
    ~SeamBase();
    // Writes the trace line of a seam asked before it was filled (once).
    void ReportUnfilled() const;

private:
    const char* m_name;
    mutable bool m_reported = false;
};

template <class T>
class Seam final : public SeamBase {
public:
    explicit Seam(const char* name, T empty = T()) : SeamBase(name), m_empty(empty), m_value(std::move(empty)) {}

    // A value equal to the empty one empties the seam.
    void Install(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
        m_installed = !IsEmptyValue(m_value);
    }
    void Reset()
    {
        std::lock_guard lock(m_mutex);
        m_value = m_empty;
        m_installed = false;
    }

    bool IsInstalled() const override
    {
        std::lock_guard lock(m_mutex);
        return m_installed;
    }
    // The installed value; the empty one, with a trace line, when none is.
    T Get() const
    {
        std::unique_lock lock(m_mutex);
        if (!m_installed) {
            lock.unlock();
            ReportUnfilled();
            return m_empty;
        }
        return m_value;
    }
    // The same without the trace line, for seams that have a fallback of their own.
    T Peek() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    // Installs a value for its lifetime and puts back what was there.
    class Scoped {
    public:
        Scoped(Seam& seam, T value) : m_seam(seam), m_previous(seam.Peek()), m_wasInstalled(seam.IsInstalled())
        {
            seam.Install(std::move(value));
        }
        ~Scoped()
        {
            if (m_wasInstalled)
                m_seam.Install(m_previous);
            else
                m_seam.Reset();
        }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        Seam& m_seam;
        T m_previous;
        bool m_wasInstalled;
    };

private:
    static bool IsEmptyValue(const T& value)
    {
        if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T>)
            return value == nullptr;
        else if constexpr (std::is_constructible_v<bool, const T&>)
            return !static_cast<bool>(value);
        else if constexpr (requires { value.IsEmpty(); })
            return value.IsEmpty();
        else
            return false;
    }

    mutable std::mutex m_mutex;
    const T m_empty;
    T m_value;
    bool m_installed = false;
};

} // namespace QV
