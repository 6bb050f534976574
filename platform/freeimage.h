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

#include <memory>

namespace QV::Platform {

// Owns one FreeImage bitmap; unloads it when it goes.
struct FreeImageUnload {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using FreeImageBitmap = std::unique_ptr<FIBITMAP, FreeImageUnload>;

} // namespace QV::Platform
