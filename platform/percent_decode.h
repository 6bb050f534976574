// Text written with "%XX" escapes read back, as the settings key file keeps
// its names and as addresses carry their path segments.
#pragma once

#include <string>
#include <string_view>

namespace QV::Platform {

// Each '%' followed by two hexadecimal digits becomes that byte, and the bytes
// are read as UTF-8; a '%' without two digits after it stands as it is.
std::wstring PercentDecode(std::string_view text);

} // namespace QV::Platform
