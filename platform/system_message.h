// The system's own text for an error, in place of FormatMessageW: error numbers
// here are errno values; COM results get the texts their codes stand for.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace QV::Platform {

// The C library's text for an errno value in the user's language; empty for 0 and
// negative values, which carry no error.
std::wstring SystemErrorText(int error);

// The text of an HRESULT: a known code's description, "IDispatch error #%d" for an
// interface's own codes (0x80040200 onwards), else "Unknown error 0x%0lX".
std::wstring ComErrorText(HRESULT result);

} // namespace QV::Platform
