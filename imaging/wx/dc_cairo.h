// The cairo context under a wx device context, for drawing that goes past
// wx's own calls (the print job's pages: platform/cairo_dc.h). On GTK 3 every
// window, memory and graphics-context DC draws through cairo, and so does
// the printer's DC of a print job.
#pragma once

class wxDC;

namespace QV {

// The DC's cairo_t, in the DC's present coordinates (a printer's: GTK's
// page, in points); null for a DC that has none.
void* GetCairoContext(const wxDC& dc);

} // namespace QV
