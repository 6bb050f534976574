// Sets (or unsets) an environment variable for one test and puts the old value
// back after it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>

namespace QV::Test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, nullptr) { setenv(name, value.c_str(), 1); }
    // Unsets the variable for the scope.
    ScopedEnv(const char* name, std::nullptr_t) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace QV::Test
