/*
 * Backs the filters' shared helpers: counted row memory tied to scope, page attribute copying and
 * title lookup.
 */
#include "imaging/filters/filter_support.h"

#include <algorithm>

#include "base/process_globals.h"
#include "base/referenced.h"
#include "imaging/image.h"

namespace QV::Filters {

// Zero values still allocate one, so a page of zero width gets a block too.
RowBuffer::RowBuffer(std::size_t count) : m_values(AllocDwordBuffer(std::max<std::size_t>(count, 1))) {}

RowBuffer::~RowBuffer() { FreeCounted(m_values); }

void CopyPageAttributes(const Page& from, const Page& to)
{
    to->FrameDelay = from->FrameDelay;
    to->BackgroundColor = from->BackgroundColor;
    to->TransparentColor = from->TransparentColor;
    to->Flags = from->Flags;
}

std::wstring GetFilterTitle(unsigned id) { return g_Application.GetString(id); }

} // namespace QV::Filters
