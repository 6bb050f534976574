// Recognises Windows metafiles by their headers and checks them record by
// record before anything plays them: libwmf and libemf2svg trust the sizes a
// file states, so bytes whose records overrun the data, or that are no
// metafile at all, are refused here. Also reads what sizes a drawing: the
// enhanced header's frame, the placeable header's box and the window that a
// plain metafile sets. Used by the metafile loader and the metafile player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/win_types.h"

namespace QV {

enum class MetaFileKind {
    None,       // not a metafile
    Enhanced,   // EMF
    Placeable,  // the Aldus header, then a Windows metafile
    Windows,    // a plain Windows metafile (WMF)
};

constexpr uint32_t kEnhancedMetaFileSignature = 0x464D4520;  // " EMF", at offset 40
constexpr std::size_t kEnhancedMetaFileBounds = 8;            // offset of the bounds in the header record
constexpr uint32_t kPlaceableMetaFileKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeaderSize = 22;

// The kind by the header test: more than 108 bytes with the enhanced
// signature; else more than 40 bytes beginning with the placeable key; else
// 19 bytes or more. The bytes are not checked further.
MetaFileKind TestMetaFileKind(std::span<const uint8_t> bytes);

// The kind by the header test, None where the bytes of that kind do not
// check (see the Prepare functions) or a placeable header gives 0 units per
// inch.
MetaFileKind GetMetaFileKind(std::span<const uint8_t> bytes);

struct EnhancedMetaFileHeader {
    RECT Bounds;             // the drawing's extent on the reference device, in pixels, inclusive
    RECT Frame;              // the picture's frame in hundredths of a millimetre, inclusive
    SIZE DevicePixels;       // the reference device
    SIZE DeviceMillimetres;
};

// The header record of an enhanced metafile (at least 88 bytes); nothing when
// the bytes are too short or lack the signature.
std::optional<EnhancedMetaFileHeader> ReadEnhancedMetaFileHeader(std::span<const uint8_t> bytes);

struct PlaceableMetaFileHeader {
    int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // the bounding box in metafile units
    uint16_t UnitsPerInch = 0;
};

// The 22-byte placeable header; nothing without the key. The checksum is not
// examined (writers get it wrong and the system ignores it).
std::optional<PlaceableMetaFileHeader> ReadPlaceableHeader(std::span<const uint8_t> bytes);

// An enhanced metafile ready for playback: the header record (type 1, 88 bytes
// or more, the signature), then records of 8 bytes or more in whole 32-bit
// words, each inside the size the header states (which must lie inside the
// data), up to the end record. In the copy the header record has all its 108
// bytes and keeps its description and pixel format only where they lie inside
// it; the copy ends with the end record (one is added where the records stop
// without it), and its header states the copy's size and record count. Empty
// when the bytes do not check.
std::vector<uint8_t> PrepareEnhancedMetaFile(std::span<const uint8_t> bytes);

// A plain Windows metafile ready for playback: the 18-byte header (type 1 or
// 2, 9 header words), then records of 3 words or more, each inside the data,
// up to the end record; a record that carries a bitmap holds its header and
// (uncompressed) its colour table and rows, and no bitmap has more than 2^26
// pixels. The copy ends with the end record (one is added where
// the data stops after a whole record without it), and its header states the
// copy's size and its largest record. Empty when the bytes do not check.
std::vector<uint8_t> PrepareWindowsMetaFile(std::span<const uint8_t> bytes);

// The window a plain metafile sets first (SetWindowOrg, SetWindowExt), in its
// logical units; what it does not set is missing. The bytes must have been
// prepared.
struct MetaFileWindow {
    std::optional<POINT> Origin;
    std::optional<SIZE> Extent;
};
MetaFileWindow FindMetaFileWindow(std::span<const uint8_t> prepared);

} // namespace QV
