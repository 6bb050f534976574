/*
 * Packs the capture choices into a fixed little-endian record, unpacks them, and moves the record
 * through a settings archive. The fields are placed by hand at fixed offsets, so the stored layout
 * does not depend on how the compiler lays out the class.
 */
#include "ui/dialogs/capture_dlg_persist.h"

#include "platform/byte_order.h"

namespace QV {

std::array<uint8_t, CCaptureDlgPersist::kRecordSize> CCaptureDlgPersist::ToBytes() const
{
    std::array<uint8_t, kRecordSize> bytes{};
    StoreLE32(&bytes[0], VirtualKey);
    bytes[4] = Alt ? 1 : 0;
    StoreLE32(&bytes[8], static_cast<uint32_t>(Reserved));
    StoreLE32(&bytes[12], static_cast<uint32_t>(WhatToCapture));
    bytes[16] = IncludeCursor ? 1 : 0;
    return bytes;
}

void CCaptureDlgPersist::FromBytes(const uint8_t* data, DWORD size)
{
    // Each test asks for the field's last byte: a 12-byte record sets VirtualKey, Alt and Reserved
    // and leaves the other two alone.
    if (size >= 4)
        VirtualKey = LoadLE32(&data[0]);
    if (size >= 5)
        Alt = data[4] != 0;
    if (size >= 12)
        Reserved = static_cast<int32_t>(LoadLE32(&data[8]));
    if (size >= 16)
        WhatToCapture = static_cast<int32_t>(LoadLE32(&data[12]));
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
