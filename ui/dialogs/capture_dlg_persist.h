// The screen capture's remembered choices: the hot key that starts a capture,
// what is captured, and whether the mouse cursor is drawn into it. Kept as one
// 20-byte little-endian record, the binary value "Window Capture Defaults"
// directly in the program's settings key:
//   0  4  virtual-key code of the hot key (0-255)
//   4  1  1 when the hot key includes Alt
//   8  4  reserved, signed; kept as read
//  12  4  what to capture: position in the sorted list, -1 for none
//  16  1  1 when the cursor is drawn into the capture
// Bytes 5-7 and 17-19 are padding, written as 0 and never read.
#pragma once

#include <array>
#include <cstdint>

#include "base/property_archive.h"
#include "platform/win_types.h"

namespace QV {

// The string ids of what the capture can take, in the order the list shows
// them (sorted by text); the stored value is the position in this list.
constexpr UINT kCaptureTargetStrings[] = {
    109,  // "Active Window"
    116,  // "Active Window Client Area"
    113,  // "Area Around Cursor"
    168,  // "Desktop"
    226,  // "Window Under Cursor"
};

class CCaptureDlgPersist {
public:
    static constexpr DWORD kRecordSize = 20;
    static constexpr const wchar_t* kValueName = L"Window Capture Defaults";

    // Alt+F11, "Active Window Client Area", no cursor.
    DWORD VirtualKey = 122;
    bool Alt = true;
    int32_t Reserved = 3;
    int32_t WhatToCapture = 1;
    bool IncludeCursor = false;

    std::array<uint8_t, kRecordSize> ToBytes() const;
    // Takes the fields that `size` bytes cover in full; the others keep their values.
    void FromBytes(const uint8_t* data, DWORD size);

    // From the archive's current key; a missing value, or one longer than the
    // record, leaves every field as it is.
    void Read(IPropertyArchive& archive);
    // False when the value cannot be written.
    bool Write(IPropertyArchive& archive) const;
};

} // namespace QV
