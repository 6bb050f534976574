// What GTK knows of printing before anything is printed: whether it lists a
// printer at all, and the sheet a new print job starts on. Toolkit thread,
// after GTK has started.
#pragma once

#include "platform/win_types.h"

namespace QV::Platform {

// GTK lists at least one printer; its "Print to File" counts, so with GTK's
// file backend installed there always is one. Waits until every print
// backend has answered (CUPS's included), so it is asked when the user
// prints, never at start-up.
bool HasPrinter();

// GTK's default paper (the locale's: A4 or US Letter) upright, in tenths of a
// millimetre.
SIZE DefaultPaperSize();

} // namespace QV::Platform
