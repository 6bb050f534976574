// The text of a COM result (an HRESULT), as the program's boxes show it when a
// COM-style call fails.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace QV::Platform {

// The text of an HRESULT: a known code's description, "IDispatch error #%d" for an
// interface's own codes (0x80040200 onwards), else "Unknown error 0x%0lX".
std::wstring ComErrorText(HRESULT result);

} // namespace QV::Platform
