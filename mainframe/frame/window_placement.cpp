/*
 * Turns a window placement into its stored bytes and back, and fits a stored one to the display.
 * Writing and reading walk the fields in the same order with a running offset, so a field moved in
 * one must move in the other. Reading checks the size alone: field values come back as stored.
 */
#include "mainframe/frame/window_placement.h"

#include <algorithm>

namespace {

// Writes the low byte first and moves the offset on by four: 44 becomes 2C 00 00 00. There is no
// bounds check here; the eleven values of ToRecord fill the record exactly.
void Put(WindowPlacement::Record& record, std::size_t& at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        record[at++] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get(const uint8_t* data, std::size_t& at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(data[at++]) << (8 * i);
    return value;
}

// The step through int32_t keeps the sign where LONG is wider than 32 bits: FF FF FF FF gives -1,
// not 4294967295.
LONG GetSigned(const uint8_t* data, std::size_t& at) { return static_cast<LONG>(static_cast<int32_t>(Get(data, at))); }

} // namespace

WindowPlacement::Record WindowPlacement::ToRecord() const
{
    Record record{};
    std::size_t at = 0;
    for (uint32_t value : {static_cast<uint32_t>(length), static_cast<uint32_t>(flags), static_cast<uint32_t>(showCmd),
                           static_cast<uint32_t>(minPosition.x), static_cast<uint32_t>(minPosition.y),
                           static_cast<uint32_t>(maxPosition.x), static_cast<uint32_t>(maxPosition.y),
                           static_cast<uint32_t>(normalPosition.left), static_cast<uint32_t>(normalPosition.top),
                           static_cast<uint32_t>(normalPosition.right), static_cast<uint32_t>(normalPosition.bottom)})
        Put(record, at, value);
    return record;
}

std::optional<WindowPlacement> WindowPlacement::FromRecord(const uint8_t* data, std::size_t size)
{
    if (data == nullptr || size != kRecordSize)
        return std::nullopt;
    WindowPlacement placement;
    std::size_t at = 0;
    placement.length = Get(data, at);
    placement.flags = Get(data, at);
    placement.showCmd = Get(data, at);
    placement.minPosition.x = GetSigned(data, at);
    placement.minPosition.y = GetSigned(data, at);
    placement.maxPosition.x = GetSigned(data, at);
    placement.maxPosition.y = GetSigned(data, at);
    placement.normalPosition.left = GetSigned(data, at);
    placement.normalPosition.top = GetSigned(data, at);
    placement.normalPosition.right = GetSigned(data, at);
    placement.normalPosition.bottom = GetSigned(data, at);
    return placement;
}

void WindowPlacement::AdjustForStart(int displayWidth, int displayHeight)
{
    if (showCmd == kShowMinimized)
        showCmd = kShowDefault;
    RECT& r = normalPosition;
    const RECT cut{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, displayWidth),
                   std::min<LONG>(r.bottom, displayHeight)};
    // On a 1920 x 1080 display, (-100, 50)-(800, 600) becomes (0, 50)-(800, 600). A rectangle from
    // x = 2000 to 2500 would be cut to right 1920 before left 2000, which is empty, so it stays as
    // it was.
    if (cut.right > cut.left && cut.bottom > cut.top)
        r = cut;
}
