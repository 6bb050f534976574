// The desktop's file manager as other programs reach it on the session bus
// (org.freedesktop.FileManager1): what stands in for the shell's "properties"
// verb.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

namespace QV::Platform {

// Asks the file manager to show the properties of the files or folders
// (absolute paths or URIs), without waiting for it. E_FAIL when the session
// bus cannot be reached; HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION) when no file
// manager runs or can be started on it; E_INVALIDARG when no name is a path or URI.
HRESULT ShowItemProperties(const std::vector<std::wstring>& names);

} // namespace QV::Platform
