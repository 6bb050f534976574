// The running system's version record and the version questions the program asks
// to choose defaults and leave out features that old systems lack. Here the record
// is the platform's fixed answer (see platform/os_version.h).
#pragma once

#include "platform/os_version.h"

namespace QV {

// Read once, on the first call, and kept for the life of the process.
const OSVERSIONINFOW& GetVersionInfo();

// Each asks about the cached record; the overloads ask about a given one.
bool IsWinNT4();
bool IsWinXPOrLater();
bool IsWinVista();
bool IsWin95();
bool IsWin98();
bool IsWin9x();
// 95, 98 and NT 4 (and any system whose version cannot be read).
bool IsOldWindows();

bool IsWinNT4(const OSVERSIONINFOW& info);
bool IsWinXPOrLater(const OSVERSIONINFOW& info);
bool IsWinVista(const OSVERSIONINFOW& info);
bool IsWin95(const OSVERSIONINFOW& info);
bool IsWin98(const OSVERSIONINFOW& info);
bool IsWin9x(const OSVERSIONINFOW& info);
bool IsOldWindows(const OSVERSIONINFOW& info);

} // namespace QV
