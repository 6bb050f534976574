// The shipped template sets, where the program finds them in the build tree.
#pragma once

#include <string>

#include "platform/text.h"

namespace QV::Test {

inline const std::wstring kTemplates = Platform::Utf8ToWide(QV_WEB_TEMPLATES);

} // namespace QV::Test
