/*
 * Converts the capture dialog's settings to and from a binary record with fixed byte offsets and
 * little-endian numbers, so the stored form does not depend on how the compiler lays out the
 * class.
 */
#include "ui/capture_dlg_persist.h"

namespace QV {
namespace {

void PutInt32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetInt32(const uint8_t* at)
{
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

} // namespace

std::array<uint8_t, CCaptureDlgPersist::kRecordSize> CCaptureDlgPersist::ToBytes() const
{
    // Zeroed first, so the gaps between fields, such as bytes 5 to 7, are the same in every save.
    std::array<uint8_t, kRecordSize> bytes{};
    PutInt32(&bytes[0], VirtualKey);
    bytes[4] = Alt ? 1 : 0;
    PutInt32(&bytes[8], static_cast<uint32_t>(Reserved));
    PutInt32(&bytes[12], static_cast<uint32_t>(WhatToCapture));
    bytes[16] = IncludeCursor ? 1 : 0;
    return bytes;
}

// A field is taken only when the data reaches its last byte; the others keep their current values.
// With 12 bytes, WhatToCapture and IncludeCursor stay unchanged.
void CCaptureDlgPersist::FromBytes(const uint8_t* data, DWORD size)
{
    if (size >= 4)
        VirtualKey = GetInt32(&data[0]);
    if (size >= 5)
        Alt = data[4] != 0;
    if (size >= 12)
        Reserved = static_cast<int32_t>(GetInt32(&data[8]));
    if (size >= 16)
        WhatToCapture = static_cast<int32_t>(GetInt32(&data[12]));
    if (size >= 17)
        IncludeCursor = data[16] != 0;
}

void CCaptureDlgPersist::Read(IPropertyArchive& archive)
{
    std::array<uint8_t, kRecordSize> bytes{};
    DWORD size = kRecordSize;
    if (archive.ReadBinary(kValueName, bytes.data(), size))
        FromBytes(bytes.data(), size);
}

bool CCaptureDlgPersist::Write(IPropertyArchive& archive) const
{
    const auto bytes = ToBytes();
    return archive.WriteBinary(kValueName, bytes.data(), kRecordSize);
}

} // namespace QV
