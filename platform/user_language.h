// The user's languages from the locale settings (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), most wanted first, as "ll_CC" or "ll" names without
// code set or modifier; the "C" and "POSIX" locales are left out. This is
// what stands in for the user's default locale identifier.
#pragma once

#include <string>
#include <vector>

namespace QV::Platform {

std::vector<std::wstring> GetUserLanguageNames();

} // namespace QV::Platform
