// The conversions the GIO-based parts of the platform layer share: GIO errors as
// Win32 codes, on-disk names as wide text, files from text. Brings the scoped
// owners of platform/glib_holders.h. Included only by platform/*.cpp.
#pragma once

#include <string>

#include "platform/glib_holders.h"
#include "platform/win_types.h"

namespace QV::Platform {

// The Win32 error code closest to a GIO error (ERROR_GEN_FAILURE when none fits).
DWORD Win32ErrorFromGError(const GError* error);
HRESULT HresultFromGError(const GError* error);
// The same of an error number (errno).
DWORD Win32ErrorFromErrno(int error);

// On-disk names and paths as text (FileNameToWide of text.h); null gives empty text.
std::wstring FileNameToWide(const char* name);

// An absolute path or a URI; null for anything else.
GObjectPtr<GFile> FileFromText(const std::string& text);

// The path of a native file, else its URI.
std::wstring FileParseName(GFile* file);

} // namespace QV::Platform
