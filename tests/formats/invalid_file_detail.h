// What a loader throws for a damaged file, for tables of such files.
#pragma once

#include <string>

#include "base/exceptions.h"

namespace QV::Test {

// The detail of the QV::invalid_file the call throws; "no exception" when it
// returns.
template <typename Call>
std::string InvalidFileDetail(Call&& call)
{
    try {
        call();
    } catch (const QV::invalid_file& error) {
        return error.detail();
    }
    return "no exception";
}

} // namespace QV::Test
