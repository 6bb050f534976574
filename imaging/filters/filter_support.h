// What the filters' Apply bodies share: the counted row buffer, the carrying
// of page attributes, the status that stands in for none, and the title
// lookup. Internal to the filters; nothing outside imaging/filters includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/status.h"
#include "imaging/page.h"

namespace QV::Filters {

// A row of 32-bit values on the heap, counted in QV::TempBufferBytes while it
// lives. Throws std::bad_alloc when it cannot be had.
class RowBuffer {
public:
    explicit RowBuffer(std::size_t count);
    ~RowBuffer();
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;
    uint32_t* get() const { return m_values; }

private:
    uint32_t* m_values;
};

// The source page's frame delay, background and transparent colours and flags.
void CopyPageAttributes(const Page& from, const Page& to);

inline IStatus& StatusOrNull(IStatus* status) { return status != nullptr ? *status : g_NullStatus; }

// A filter title from the string table.
std::wstring GetFilterTitle(unsigned id);

} // namespace QV::Filters
