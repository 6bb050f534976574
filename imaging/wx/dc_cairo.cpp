#include "imaging/wx/dc_cairo.h"

#include <wx/dc.h>
#include <wx/graphics.h>

namespace QV {

void* GetCairoContext(const wxDC& dc)
{
    if (wxGraphicsContext* context = dc.GetGraphicsContext())
        return context->GetNativeContext();
    // The printer's DC draws with cairo but is no graphics-context DC.
    return dc.GetImpl() != nullptr ? dc.GetImpl()->GetCairoContext() : nullptr;
}

} // namespace QV
