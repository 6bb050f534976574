// Printing into a PDF file without the print dialog: wxGTK's printer cannot
// print to a file without it (it waits on CUPS or cancels), and wx's
// PostScript DC loses text beyond ASCII. The same printout that a printer
// drives draws into a cairo PDF surface here, through a graphics-context DC
// that reports the sheet's size and resolution as a printer's DC does. For
// tests and for any print that asks no questions. UI thread.
#pragma once

#include <string>

#include <wx/cmndata.h>
#include <wx/print.h>

#include "base/status.h"

namespace QV {

// Prints the pages `from` to `to` of the printout (the pages its page info
// chooses when both are 0) into a PDF file at the path, on the sheet of the
// print data (tools/wx/print_job.h GetPaperSize) in its orientation, at
// `resolution` device units per inch. False when the printout stops or the
// file cannot be written, with the reason as the status's item error when
// there is one; the path is then left as it was.
bool PrintToPdf(wxPrintout& printout, const wxPrintData& data, const std::wstring& path, IStatus& status,
                int from = 0, int to = 0, int resolution = 360);

} // namespace QV
