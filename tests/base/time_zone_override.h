// Sets the process's time zone (TZ) until the scope ends.
#pragma once

#include <ctime>
#include <optional>
#include <utility>

#include "base/scoped_env.h"

namespace QV::Test {

class TimeZoneOverride {
public:
    explicit TimeZoneOverride(const char* zone) : m_env(std::in_place, "TZ", zone) { ::tzset(); }
    ~TimeZoneOverride()
    {
        m_env.reset();
        ::tzset();
    }
    TimeZoneOverride(const TimeZoneOverride&) = delete;
    TimeZoneOverride& operator=(const TimeZoneOverride&) = delete;

private:
    std::optional<ScopedEnv> m_env;
};

} // namespace QV::Test
