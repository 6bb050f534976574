// FreeImage's header, included with the program's own Windows value types.
// FreeImage.h uses them when _WINDOWS_ is defined before it; the guard is undone
// afterwards because wxWidgets' headers take _WINDOWS_ to mean <windows.h>.
// Include this instead of <FreeImage.h>.
#pragma once

#include "platform/win_types.h"

#ifdef _WINDOWS_
#include <FreeImage.h>
#else
#define _WINDOWS_
#include <FreeImage.h>
#undef _WINDOWS_
#endif
